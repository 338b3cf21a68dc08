// The menu program as the host starts it: the disks put in the drives, the screen and the
// keyboard bound to the terminal or to pipes, then the menu.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "image/formats.h"
#include "image/open_image.h"
#include "platform/dos/host_files.h"
#include "platform/host_signals.h"
#include "platform/screen/terminal.h"
#include "platform/screen/terminal_restore.h"
#include "platform/screen/wrapped_lines.h"
#include "psconv_version.h"
#include "volume/emulated_run.h"
#include "volume/open_volume.h"

namespace dialogue {

namespace {

constexpr const char* Usage =
    "usage: psconv [-a IMAGE] [-b IMAGE] [--format FORMAT] [--order ORDER] [--member NAME]\n"
    "              [-h|--help] [--version]\n";

constexpr const char* Help_Start =
    "Converts files of UCSD p-System floppy disks into DOS files in the current directory.\n"
    "\n"
    "  -a IMAGE         the disk image (or device) in drive A\n"
    "  -b IMAGE         the disk image (or device) in drive B\n"
    "  --format FORMAT  the format of the images: auto (the default: told by the file),\n";
// Then the other formats' names, from the table of formats, and the orders, from theirs.
constexpr std::string_view Order_Option =
    "  --order ORDER    how a raw image lays out the volume's blocks (the default: found "
    "from what it holds): ";
constexpr const char* Help_End =
    "  --member NAME    the file to read in an archive (zip, tar and the like) given as\n"
    "                   an image (the default: the archive's one disk image)\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n"
    "\n"
    "A drive given no image is empty. The menu reads volumes of up to 640 blocks; the\n"
    "commands read every size. The screen needs a terminal of at least 80 x 25.\n"
    "\n"
    "Without the menu: psconv list|get|get-all ...; see psconv help.\n";

constexpr std::size_t Help_Width = 83;  // as the help's longest line
constexpr std::size_t Help_Indent = 19;

// The names of the formats after auto, as a list under the option's text.
std::string Format_Names_Help() {
    const std::vector<std::string_view> names = image::Offered_Names();
    std::string list(Help_Indent, ' ');
    for (std::size_t i = 1; i < names.size(); ++i)
        list += std::string(names[i]) + (i + 1 < names.size() ? ", " : "");
    return platform::Wrapped(list, Help_Width, Help_Indent) + "\n";
}

std::string Order_Help() {
    return platform::Wrapped(std::string(Order_Option) + image::Order_Media_Text() +
                                 "; --sides is another name for it",
                             Help_Width, Help_Indent) +
           "\n";
}

// After the licence's name, in --version.
constexpr const char* Licence_Words =
    ", with no warranty. Its text, and the licences of what psconv is\n"
    "built with, are in share/doc/psconv/copyright.\n";

int Bad_Arguments(const std::string& why) {
    if (!why.empty())
        std::fprintf(stderr, "psconv: %s\n", why.c_str());
    std::fputs(Usage, stderr);
    return 2;
}

struct Arguments {
    std::string Image[2];
    image::Image_Options Options;
};

// 0 to go on; otherwise the exit status (help and version give 0 through Done).
int Parse(int argc, char** argv, Arguments& args, bool& done) {
    done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool has_value = false;
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::fputs(Help_Start, stdout);
            std::fputs(Format_Names_Help().c_str(), stdout);
            std::fputs(Order_Help().c_str(), stdout);
            std::fputs(Help_End, stdout);
            done = true;
            return 0;
        }
        if (arg == "--version") {
            std::printf("psconv %s\nCopyright (c) %s\nLicence: %s%s", build_info::Version,
                        build_info::Copyright, build_info::Licence, Licence_Words);
            done = true;
            return 0;
        }
        std::string_view option = arg;
        if (arg.starts_with("--")) {
            auto equals = arg.find('=');
            if (equals != std::string_view::npos) {
                option = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                has_value = true;
            }
        }
        const bool order = option == "--order" || option == "--sides";
        if (option != "-a" && option != "-b" && option != "--format" && option != "--member" &&
            !order) {
            return Bad_Arguments("unknown option " + std::string(arg));
        }
        if (!has_value) {
            if (i + 1 >= argc)
                return Bad_Arguments(std::string(option) + " needs a value");
            value = argv[++i];
        }
        if ((option == "-a" || option == "-b") && value.empty())
            return Bad_Arguments(std::string(option) + " needs an image file, not an empty name");
        if (option == "-a" || option == "-b") {
            std::string& image = args.Image[option == "-a" ? 0 : 1];
            if (!image.empty())
                return Bad_Arguments(std::string(option) + " given twice: one image a drive");
            image = value;
        } else if (option == "--member") {
            if (args.Options.Member)
                return Bad_Arguments("--member given twice");
            if (value.empty())
                return Bad_Arguments("--member needs the name of a file in the archive");
            args.Options.Member = std::string(value);
        } else if (option == "--format") {
            auto format = image::Parse_Image_Format(value);
            if (!format)
                return Bad_Arguments("unknown image format " + std::string(value));
            args.Options.Format = *format;
        } else {
            auto parsed = image::Parse_Block_Order(value);
            if (!parsed) {
                return Bad_Arguments("unknown block order " + std::string(value) +
                                     " (known: " + image::Order_Names_Text() + ")");
            }
            args.Options.Order = *parsed;
        }
    }
    return 0;
}

// Without a disk every listing is empty and every conversion finds nothing, which the menu
// does not explain; a user at the terminal is told once, before the screen is drawn.
void Say_The_Drives_Are_Empty(platform::Fd_Line_Source& input) {
    std::fputs("psconv: no disk image given; drives A and B are empty (psconv -a IMAGE)", stdout);
    std::fflush(stdout);
    std::string line;
    input.Read_Line(line);  // the return key; at end of input the menu ends at once
}

}  // namespace

int Menu_Program_Main(int argc, char** argv) {
    Arguments args;
    bool done = false;
    if (int status = Parse(argc, argv, args, done); status != 0 || done)
        return status;

    // Every disk is opened before the screen is touched, so a refusal or a notice stays
    // readable.
    volume::Opened_Volume disks[2];
    for (int drive = 0; drive < 2; ++drive) {
        if (args.Image[drive].empty())
            continue;
        disks[drive] = volume::Open_Volume(args.Image[drive], args.Options);
        const volume::Opened_Volume& opened = disks[drive];
        if (!opened.Disk()) {
            std::fprintf(stderr, "psconv: %s\n", opened.Error.c_str());
            return 2;
        }
        if (opened.Shape.Blocks > image::Floppy_Blocks) {
            std::fprintf(stderr,
                         "psconv: %s: a volume of %d blocks; the menu program reads volumes of "
                         "up to 640 blocks (a floppy's), psconv list and psconv get-all read "
                         "every size\n",
                         args.Image[drive].c_str(), static_cast<int>(opened.Shape.Blocks));
            return 2;
        }
        for (const std::string& note : opened.Notes)
            std::fprintf(stderr, "psconv: %s\n", note.c_str());
        if (!opened.Notice.empty())
            std::fprintf(stderr, "psconv: %s\n", opened.Notice.c_str());
    }

    bool output_is_terminal = isatty(1) != 0;
    std::unique_ptr<platform::Renderer> renderer;
    if (output_is_terminal) {
        int columns = 0, rows = 0;
        if (platform::Terminal_Size(1, columns, rows) && (columns < 80 || rows < 25)) {
            std::fprintf(stderr, "psconv: terminal is %d x %d; psconv needs at least 80 x 25\n",
                         columns, rows);
            return 2;
        }
        renderer = std::make_unique<platform::Terminal_Renderer>(stdout);
        platform::On_Signal_Restore_Terminal(platform::Leave_Terminal_After_Signal);
    } else {
        // The screen model echoes the answers itself.
        renderer = std::make_unique<platform::Frame_Renderer>(stdout);
    }
    bool terminal_echoes = output_is_terminal && isatty(0) != 0;

    platform::Fd_Line_Source input(0);
    if (terminal_echoes && disks[0].Disk() == nullptr && disks[1].Disk() == nullptr)
        Say_The_Drives_Are_Empty(input);
    platform::Posix_Host_Files files;
    volume::Emulated_Run run({.Files = files,
                              .Input = input,
                              .Renderer = renderer.get(),
                              .Terminal_Echoes = terminal_echoes,
                              .Drive_A = disks[0].Disk(),
                              .Drive_B = disks[1].Disk()});
    for (int drive = 0; drive < 2; ++drive)
        run.Volume.Directory_Copy[drive] = disks[drive].Shape.Directory_Copy;
    if (output_is_terminal) {
        auto& terminal = static_cast<platform::Terminal_Renderer&>(*renderer);
        input.On_Resize([&terminal, &run] {
            int columns = 0, rows = 0;
            if (platform::Terminal_Size(1, columns, rows))
                terminal.Resize(run.Machine.Screen, columns, rows);
        });
    }

    std::string stop_note;
    int status = Run_Menu_Program(run.Volume, &stop_note);

    run.Machine.Con.Flush();
    std::fflush(stdout);
    run.Machine.DOS_Services.Close_All();
    // Below the screen's last words, where the terminal's cursor is.
    if (!stop_note.empty())
        std::fprintf(stderr, "%s\n", stop_note.c_str());
    return status;
}

}  // namespace dialogue

// The menu program as the host starts it: the disks put in the drives, the screen and the
// keyboard bound to the terminal or to pipes, then the menu.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "dialogue/dialogue.h"
#include "platform/disk/disk_images.h"
#include "platform/dos/host_files.h"
#include "platform/host_signals.h"
#include "platform/screen/terminal.h"
#include "psconv_version.h"
#include "platform/screen/terminal_restore.h"
#include "volume/emulated_run.h"

namespace dialogue {

namespace {

constexpr const char* Usage =
    "usage: psconv [-a IMAGE] [-b IMAGE] [--format FORMAT] [--sides ORDER] [-h|--help] "
    "[--version]\n";

constexpr const char* Help =
    "Converts files of UCSD p-System floppy disks into DOS files in the current directory.\n"
    "\n"
    "  -a IMAGE         the disk image (or device) in drive A\n"
    "  -b IMAGE         the disk image (or device) in drive B\n"
    "  --format FORMAT  the format of the images: auto (the default: told by the file),\n"
    "                   raw, imd, tele, dsk, edsk, copyqm, ldbs, qrst, ydsk, floppy\n"
    "  --sides ORDER    how a raw image orders the two sides: alternating (the default),\n"
    "                   sequential, out-and-back (other images keep their own order)\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n"
    "\n"
    "A drive given no image is empty. The screen needs a terminal of at least 80 x 25.\n"
    "\n"
    "Without the menu: psconv list|get|get-all ...; see psconv help.\n";

int Bad_Arguments(const std::string& why) {
    if (!why.empty())
        std::fprintf(stderr, "psconv: %s\n", why.c_str());
    std::fputs(Usage, stderr);
    return 2;
}

struct Arguments {
    std::string Image[2];
    platform::Image_Options Options;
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
            std::fputs(Help, stdout);
            done = true;
            return 0;
        }
        if (arg == "--version") {
            std::printf("psconv %s\n", build_info::Version);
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
        if (option != "-a" && option != "-b" && option != "--format" && option != "--sides") {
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
        } else if (option == "--format") {
            auto format = platform::Parse_Image_Format(value);
            if (!format)
                return Bad_Arguments("unknown image format " + std::string(value));
            args.Options.Format = *format;
        } else {
            auto sides = platform::Parse_Side_Order(value);
            if (!sides)
                return Bad_Arguments("unknown side order " + std::string(value));
            args.Options.Sides = *sides;
            args.Options.Sides_Given = true;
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

    // Every disk is opened before the screen is touched, so a refusal stays readable.
    std::unique_ptr<platform::Disk_Source> disks[2];
    for (int drive = 0; drive < 2; ++drive) {
        if (args.Image[drive].empty())
            continue;
        platform::Open_Result opened = platform::Open_Image(args.Image[drive], args.Options);
        if (!opened.Source || !opened.Error.empty()) {
            std::fprintf(stderr, "psconv: %s\n",
                         opened.Error.empty() ? args.Image[drive].c_str() : opened.Error.c_str());
            return 2;
        }
        disks[drive] = std::move(opened.Source);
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
    if (terminal_echoes && disks[0] == nullptr && disks[1] == nullptr)
        Say_The_Drives_Are_Empty(input);
    platform::Posix_Host_Files files;
    volume::Emulated_Run run({.Files = files,
                              .Input = input,
                              .Renderer = renderer.get(),
                              .Terminal_Echoes = terminal_echoes,
                              .Drive_A = disks[0].get(),
                              .Drive_B = disks[1].get()});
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

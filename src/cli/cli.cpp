// The scripted front end: list, get and get-all over the same converters and the same
// emulated machine as the menu, so that every output byte is the one the menu writes.
#include "cli/cli.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "convert/data_file.h"
#include "convert/text.h"
#include "platform/disk/disk_images.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_files.h"
#include "platform/machine.h"
#include "units/units.h"
#include "volume/directory.h"
#include "volume/volume.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr int Exit_Done = 0;
constexpr int Exit_Failed = 1;
constexpr int Exit_Usage = 2;

constexpr std::string_view Overview_Help =
    "Usage: psconv [-a IMAGE] [-b IMAGE] [--format F] [--sides ORDER]   (the menu program)\n"
    "       psconv list [--json] IMAGE...\n"
    "       psconv get IMAGE NAME [-o OUT] [--force | --skip-existing]\n"
    "       psconv get-all IMAGE... [-C DIR] [--text] [--force | --skip-existing]\n"
    "       psconv help [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  list     list the files of p-System volumes\n"
    "  get      convert one file of a volume into a DOS file\n"
    "  get-all  convert every data and setup file (and with --text every TEXT file)\n"
    "\n"
    "Every command takes --format F and --sides ORDER for the images, as the menu\n"
    "program does, and --help. Exit status: 0 all done, 1 something failed (named on\n"
    "standard error), 2 unusable arguments.\n";

constexpr std::string_view List_Help =
    "Usage: psconv list [--json] [--format F] [--sides ORDER] IMAGE...\n"
    "\n"
    "Lists the volume name and every file of each image: name, class (TEXT, SASU, SADA,\n"
    "TASU, TADA, STSU, STDA, OTHER), kind, first and end block, bytes in the last block,\n"
    "size in bytes and date.\n"
    "\n"
    "  --json    one JSON array with an object per image\n";

constexpr std::string_view Get_Help =
    "Usage: psconv get [options] IMAGE NAME\n"
    "\n"
    "Converts the file NAME (matched as the menu does: upper-cased, then compared with the\n"
    "stored name) into a DOS file: a TEXT file by the text conversion, a data or setup file\n"
    "by the data conversion. Other files are refused.\n"
    "\n"
    "  -o, --output OUT   the file to write; an existing directory takes the derived name\n"
    "                     (default: the derived name in the current directory)\n"
    "  --force            overwrite an existing output file\n"
    "  --skip-existing    leave an existing output file alone and count it as done\n"
    "  --format F, --sides ORDER   how to read the image\n"
    "\n"
    "Derived names: RUN1.SASU gives RUN1.SAS, A.B.SADA gives AB.SAD, NOTES.TEXT gives\n"
    "NOTES.TXT.\n";

constexpr std::string_view Get_All_Help =
    "Usage: psconv get-all [options] IMAGE...\n"
    "\n"
    "Converts every data and setup file of each image under its derived name. With\n"
    "several images each gets a subdirectory named after the image file.\n"
    "\n"
    "  -C, --directory DIR   write into DIR (created when missing; default: the current\n"
    "                        directory)\n"
    "  --text                convert the TEXT files too\n"
    "  --force               overwrite existing output files\n"
    "  --skip-existing       leave existing output files alone and count them as done\n"
    "  --format F, --sides ORDER   how to read the images\n";

enum class Command { List, Get, Get_All };

struct Options {
    Command Which = Command::List;
    std::vector<std::string> Operands;
    bool Help = false;
    bool Json = false;
    bool Text = false;
    bool Force = false;
    bool Skip_Existing = false;
    std::optional<std::string> Output;
    std::optional<std::string> Directory;
    platform::Image_Options Image;
};

struct Usage_Error {
    std::string Message;
};

std::string_view Command_Name(Command c) {
    switch (c) {
        case Command::List:
            return "list";
        case Command::Get:
            return "get";
        case Command::Get_All:
            return "get-all";
    }
    return "";
}

std::string_view Help_Of(Command c) {
    switch (c) {
        case Command::List:
            return List_Help;
        case Command::Get:
            return Get_Help;
        case Command::Get_All:
            return Get_All_Help;
    }
    return Overview_Help;
}

std::optional<Command> Parse_Command(std::string_view name) {
    if (name == "list")
        return Command::List;
    if (name == "get")
        return Command::Get;
    if (name == "get-all")
        return Command::Get_All;
    return std::nullopt;
}

// Options may stand anywhere among the operands; "--" ends them.
Options Parse_Arguments(Command which, const std::vector<std::string>& args) {
    Options o;
    o.Which = which;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
            o.Operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::optional<std::string> inline_value;
        if (arg.starts_with("--")) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&]() -> std::string {
            if (inline_value)
                return *inline_value;
            if (i + 1 >= args.size())
                throw Usage_Error{"option " + arg + " needs a value"};
            return args[++i];
        };
        auto flag = [&](bool& target) {
            if (inline_value)
                throw Usage_Error{"option " + arg + " takes no value"};
            target = true;
        };
        if (arg == "--help" || arg == "-h") {
            flag(o.Help);
        } else if (arg == "--format") {
            auto v = value();
            auto f = platform::Parse_Image_Format(v);
            if (!f)
                throw Usage_Error{"unknown image format '" + v + "'"};
            o.Image.Format = *f;
        } else if (arg == "--sides") {
            auto v = value();
            auto s = platform::Parse_Side_Order(v);
            if (!s)
                throw Usage_Error{"unknown side order '" + v + "'"};
            o.Image.Sides = *s;
        } else if (which == Command::List && arg == "--json") {
            flag(o.Json);
        } else if (which != Command::List && arg == "--force") {
            flag(o.Force);
        } else if (which != Command::List && arg == "--skip-existing") {
            flag(o.Skip_Existing);
        } else if (which == Command::Get && (arg == "-o" || arg == "--output")) {
            if (o.Output)
                throw Usage_Error{"-o given twice"};
            o.Output = value();
            if (o.Output->empty())
                throw Usage_Error{"-o needs a file name"};
        } else if (which == Command::Get_All && (arg == "-C" || arg == "--directory")) {
            if (o.Directory)
                throw Usage_Error{"-C given twice"};
            o.Directory = value();
            if (o.Directory->empty())
                throw Usage_Error{"-C needs a directory"};
        } else if (which == Command::Get_All && arg == "--text") {
            flag(o.Text);
        } else {
            throw Usage_Error{"unknown option " + arg};
        }
    }
    if (o.Help)
        return o;
    if (o.Force && o.Skip_Existing)
        throw Usage_Error{"--force and --skip-existing exclude each other"};
    switch (which) {
        case Command::List:
        case Command::Get_All:
            if (o.Operands.empty())
                throw Usage_Error{"no image given"};
            break;
        case Command::Get:
            if (o.Operands.size() != 2)
                throw Usage_Error{"give one image and one file name"};
            break;
    }
    return o;
}

// --- Names and texts --------------------------------------------------------------------

// A name from the disk as the menu's screen shows it: each byte its code page 437
// character, so no byte of a crafted name reaches the terminal as a control.
std::string Shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c == 0) {
            out += "\\0";
        } else {
            out += platform::Cp437_To_Utf8(c);
        }
    }
    return out;
}

// Host paths are the user's own; only their control bytes are made visible.
std::string Shown_Path(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

uint32_t First_Code_Point(const std::string& utf8) {
    if (utf8.empty())
        return 0xFFFD;
    auto b = [&](std::size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(utf8[i]));
    };
    uint32_t c0 = b(0);
    if (c0 < 0x80)
        return c0;
    if ((c0 & 0xE0) == 0xC0 && utf8.size() >= 2)
        return ((c0 & 0x1F) << 6) | (b(1) & 0x3F);
    if ((c0 & 0xF0) == 0xE0 && utf8.size() >= 3)
        return ((c0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return 0xFFFD;
}

void Json_Escape_Code(std::string& out, uint32_t code) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(code));
    out += hex;
}

// A JSON string of bytes from a disk, in pure ASCII: control bytes (below 32, and 127) as
// \u00XX of their own value, bytes above 127 as \uXXXX of their code page 437 character.
std::string Json_Disk_String(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            Json_Escape_Code(out, c);
        } else if (c >= 0x80) {
            Json_Escape_Code(out, First_Code_Point(platform::Cp437_To_Utf8(c)));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A JSON string of a host path or message: control bytes escaped, the rest passed on as it
// is (host names and messages are UTF-8).
std::string Json_Host_String(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            Json_Escape_Code(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string_view Class_Name(volume::File_Class c) {
    switch (c) {
        case volume::File_Class::TEXT:
            return "TEXT";
        case volume::File_Class::SASU:
            return "SASU";
        case volume::File_Class::SADA:
            return "SADA";
        case volume::File_Class::TASU:
            return "TASU";
        case volume::File_Class::TADA:
            return "TADA";
        case volume::File_Class::STSU:
            return "STSU";
        case volume::File_Class::STDA:
            return "STDA";
        case volume::File_Class::OTHER:
            return "OTHER";
    }
    return "OTHER";
}

bool Is_Data_Class(volume::File_Class c) {
    return c != volume::File_Class::TEXT && c != volume::File_Class::OTHER;
}

std::string Kind_Name(int16_t kind) {
    static constexpr std::string_view Names[] = {"UNTYPED", "BAD",  "CODE", "TEXT",  "INFO",
                                                 "DATA",    "GRAF", "FOTO", "SECURE"};
    if (kind >= 0 && kind <= 8)
        return std::string(Names[kind]);
    return std::to_string(kind);
}

// Size in bytes of a sane entry: end after first, 1 to 512 bytes in the last block.
std::optional<long> Entry_Size(const volume::Directory_Entry& e) {
    if (e.End_Block <= e.First_Block || e.Last_Block_Bytes < 1 || e.Last_Block_Bytes > 512)
        return std::nullopt;
    return (long{e.End_Block} - e.First_Block - 1) * 512 + e.Last_Block_Bytes;
}

// The p-System date word: month in bits 0-3, day in bits 4-8, year - 1900 in bits 9-15.
// A zero word is no date; a month or day out of range is no date either.
std::optional<std::string> Entry_Date(uint16_t word) {
    if (word == 0)
        return std::nullopt;
    unsigned month = word & 0x0F, day = (word >> 4) & 0x1F, year = 1900u + (word >> 9);
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
    return std::string(text);
}

// Removes every dot among the first length - 4 characters, as the menu does with a DOS
// name, so the dot of the extension stays.
std::string Strip_Dots(std::string s) {
    if (s.size() <= 4)
        return s;
    for (std::size_t i = s.size() - 4; i-- > 0;) {
        if (s[i] == '.')
            s.erase(i, 1);
    }
    return s;
}

// The DOS name the batch derives: the stored name without its last character (RUN1.SASU
// gives RUN1.SAS), or for a TEXT file ".TEXT" made ".TXT"; then the surplus dots go. The
// case is kept as stored.
std::string Derived_Name(const volume::Directory_Entry& e, volume::File_Class c) {
    std::string name(e.File_Name.View());
    if (c == volume::File_Class::TEXT) {
        name = name.substr(0, name.size() - 5) + ".TXT";
    } else if (!name.empty()) {
        name.pop_back();
    }
    return Strip_Dots(name);
}

// Why a name taken from the disk may not be used as a file name in the output directory,
// or an empty view when it may.
std::string_view Unsafe_Name(std::string_view name) {
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a directory";
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c == ':')
            return "it holds a path separator or drive";
        if (c < 0x20 || c == 0x7F)
            return "it holds a control character";
    }
    return {};
}

// A name the user gave with -o: the characters that the DOS layer refuses in a name, or a
// separator that it would take as a directory.
std::string_view Refused_Output_Name(std::string_view name) {
    if (name.size() > 80)
        return "it is longer than the 80 characters of a DOS name";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return "it holds a control character";
        if (std::string_view("\"+,;<=>[]|*?\\:").find(static_cast<char>(c)) !=
            std::string_view::npos)
            return "it holds a character that DOS refuses in a name";
    }
    if (name == "." || name == "..")
        return "it names a directory";
    return {};
}

// A subdirectory name for an image: its base name without the extension, made of safe
// characters only.
std::string Image_Directory_Name(const std::string& image) {
    std::string base = fs::path(image).filename().string();
    auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    std::string out;
    for (unsigned char c : base) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
        out += safe ? static_cast<char>(c) : '_';
    }
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    if (out.empty())
        out = "image";
    return out;
}

std::string Lower(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return s;
}

// --- The machine ------------------------------------------------------------------------

// The converters ask nothing; a read would mean end of input.
class No_Input : public platform::Line_Source {
  public:
    bool Read_Line(std::string&) override { return false; }
};

struct Outcome_Counts {
    int Done = 0;
    int Skipped = 0;
    int Failed = 0;
    int Images_Failed = 0;
};

class Session {
  public:
    Session(std::ostream& out, std::ostream& err, bool err_is_terminal)
        : Out(out),
          Err(err),
          Err_Is_Terminal(err_is_terminal),
          Machine(Files, Input),
          Units(Machine),
          Volume(Units) {
        Units.Initialise();
        std::error_code ec;
        Start_Directory = fs::current_path(ec).string();
    }
    ~Session() {
        Machine.Disk.Bind(0, nullptr);
        Return_Home();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One message line: psconv: IMAGE: FILE: text.
    void Say(std::string_view image, std::string_view file, std::string_view text) {
        std::string line = "psconv: ";
        if (!image.empty())
            line += Shown_Path(image) + ": ";
        if (!file.empty())
            line += Shown(file) + ": ";
        line += text;
        Err << line << '\n';
        Err.flush();
    }

    // Opens the image and reads its directory; false (reported) when either fails.
    bool Load(const std::string& image, const platform::Image_Options& options,
              std::string& error) {
        Machine.Disk.Bind(0, nullptr);
        Source.reset();
        auto result = platform::Open_Image(image, options);
        if (!result.Source) {
            error = result.Error.empty() ? "cannot open the image" : result.Error;
            return false;
        }
        Source = std::move(result.Source);
        Machine.Disk.Bind(0, Source.get());
        Volume.Disk.Source_Drive = 0;
        volume::Read_Directory(Volume);
        if (Volume.Io_Error != 0) {
            char text[80];
            std::snprintf(text, sizeof text, "the directory cannot be read (BIOS status %02X)",
                          Volume.Disk.Disk_Status & 0xFF);
            error = text;
            return false;
        }
        return true;
    }

    // The output directory is made current while converting, so that the converters' DOS
    // names are plain file names in it.
    bool Enter(const std::string& directory, std::string& error) {
        if (::chdir(directory.c_str()) != 0) {
            error = "cannot enter " + Shown_Path(directory) + ": " +
                    std::generic_category().message(errno);
            return false;
        }
        return true;
    }
    void Return_Home() {
        if (!Start_Directory.empty())
            (void)::chdir(Start_Directory.c_str());
    }

    std::ostream& Out;
    std::ostream& Err;
    bool Err_Is_Terminal;
    std::string Start_Directory;
    platform::Posix_Host_Files Files;
    No_Input Input;
    platform::Machine Machine;
    units::Units Units;
    volume::Volume Volume;
    std::unique_ptr<platform::Disk_Source> Source;
    Outcome_Counts Counts;
};

// An image message when the platform's own text does not name the file already.
void Say_Image_Error(Session& s, const std::string& image, const std::string& error) {
    if (error.starts_with(image + ":"))
        s.Say("", "", Shown_Path(error));
    else
        s.Say(image, "", Shown_Path(error));
}

enum class Existing { Fail, Force, Skip };

Existing Existing_Policy(const Options& o) {
    if (o.Force)
        return Existing::Force;
    if (o.Skip_Existing)
        return Existing::Skip;
    return Existing::Fail;
}

enum class Outcome { Done, Skipped, Failed };

void Count(Session& s, Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            ++s.Counts.Done;
            break;
        case Outcome::Skipped:
            ++s.Counts.Skipped;
            break;
        case Outcome::Failed:
            ++s.Counts.Failed;
            break;
    }
}

// Converts entry index of the loaded volume into dos_name in the current directory.
// dos_name has been checked against the disk's tricks already; here it is resolved as the
// DOS services will resolve it, so that an existing file is found whatever its case.
Outcome Convert_Entry(Session& s, const std::string& image, uint16_t index, bool as_text,
                      const std::string& dos_name, Existing policy) {
    const auto entry = volume::Entry(s.Volume, index);
    const std::string file(entry.File_Name.View());
    auto resolved = platform::Resolve_DOS_Name(s.Files, dos_name, false);
    if (resolved.DOS_Error != 0) {
        s.Say(image, file,
              "output name " + Shown(dos_name) + " is not a name DOS accepts (DOS error " +
                  std::to_string(resolved.DOS_Error) + ")");
        return Outcome::Failed;
    }
    std::error_code ec;
    fs::path host_path(resolved.Host_Path);
    const fs::path here = fs::current_path(ec);
    if (host_path.parent_path().lexically_normal() != here.lexically_normal()) {
        s.Say(image, file,
              "output name " + Shown(dos_name) + " leaves the output directory; not used");
        return Outcome::Failed;
    }
    std::string shown_out = Shown(host_path.filename().string());
    auto status = fs::symlink_status(host_path, ec);
    if (fs::exists(status)) {
        switch (policy) {
            case Existing::Skip:
                s.Say(image, file, shown_out + " exists, skipped");
                return Outcome::Skipped;
            case Existing::Fail:
                s.Say(image, file,
                      shown_out + " exists (--force overwrites it, --skip-existing keeps it)");
                return Outcome::Failed;
            case Existing::Force:
                // Removed rather than written through, so that a link never leads the
                // output elsewhere; the menu deletes the old file before converting too.
                if (fs::is_directory(status)) {
                    s.Say(image, file, shown_out + " is a directory; not overwritten");
                    return Outcome::Failed;
                }
                if (!fs::remove(host_path, ec) || ec) {
                    s.Say(image, file,
                          "cannot remove the existing " + shown_out + ": " + ec.message());
                    return Outcome::Failed;
                }
                // The new file may be spelt otherwise than the old one was.
                resolved = platform::Resolve_DOS_Name(s.Files, dos_name, false);
                host_path = resolved.Host_Path;
                shown_out = Shown(host_path.filename().string());
                break;
        }
    }

    auto& screen = s.Machine.Screen;
    screen.Scroll_Up(0, platform::Screen_Model::Normal_Attribute, 0, 0,
                     platform::Screen_Model::Rows - 1, platform::Screen_Model::Columns - 1);
    screen.Set_Cursor(0, 0);
    const units::LString<80> name(dos_name);
    try {
        if (as_text)
            convert::Convert_Text_File(s.Volume, name, index);
        else
            convert::Convert_Data_File(s.Volume, name, index);
    } catch (const volume::Fatal_Stop&) {
        s.Machine.DOS_Services.Close_All();
        bool kept = fs::exists(fs::symlink_status(host_path, ec));
        s.Say(image, file,
              std::string("the file is shorter than its record layout needs; ") +
                  (kept ? "the incomplete " + shown_out + " is kept" : "nothing written"));
        return Outcome::Failed;
    }

    bool reported = false;
    for (int row = 0; row < platform::Screen_Model::Rows; ++row) {
        std::string bytes = screen.Row_Bytes(row);
        if (bytes.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos)
            continue;
        std::string text = screen.Row_Text(row);
        auto first = text.find_first_not_of(' ');
        s.Say(image, file, first == std::string::npos ? text : text.substr(first));
        reported = true;
    }
    const bool written = fs::exists(fs::symlink_status(host_path, ec));
    if (s.Volume.Conversion.Write_Failed()) {
        s.Say(image, file, "writing " + shown_out + " failed; the file is incomplete");
        reported = true;
    }
    if (!written) {
        if (!reported)
            s.Say(image, file, shown_out + " could not be created");
        return Outcome::Failed;
    }
    if (reported || s.Volume.Conversion.Problem_Reported()) {
        if (!reported)
            s.Say(image, file, "the conversion reported a problem");
        s.Say(image, file, shown_out + " was written, but may be damaged");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// --- list -------------------------------------------------------------------------------

void List_Text(Session& s, const std::string& image) {
    auto& v = s.Volume;
    const uint16_t count = volume::File_Count(v);
    s.Out << Shown_Path(image) << ": volume " << Shown(volume::Volume_Name(v).View()) << ", "
          << count << (count == 1 ? " file\n" : " files\n");
    if (count == 0)
        return;
    char line[160];
    std::snprintf(line, sizeof line, "  %-15s %-5s %-7s %6s %6s %5s %8s  %s\n", "NAME", "CLASS",
                  "KIND", "FIRST", "END", "LAST", "BYTES", "DATE");
    s.Out << line;
    for (uint16_t i = 1; i <= count; ++i) {
        const auto e = volume::Entry(v, i);
        const auto name = e.File_Name.View();
        std::string shown = Shown(name);
        // Pad by characters shown, not bytes of UTF-8.
        std::size_t width = 0;
        for (unsigned char c : name)
            width += (c == 0) ? 2 : 1;
        if (width < 15)
            shown.append(15 - width, ' ');
        auto size = Entry_Size(e);
        auto date = Entry_Date(e.Date);
        std::snprintf(line, sizeof line, " %-5s %-7s %6d %6d %5d %8s  %s\n",
                      std::string(Class_Name(volume::Classify_Name(e.File_Name))).c_str(),
                      Kind_Name(e.File_Kind).c_str(), e.First_Block, e.End_Block,
                      e.Last_Block_Bytes, size ? std::to_string(*size).c_str() : "?",
                      date ? date->c_str() : "-");
        s.Out << "  " << shown << line;
    }
}

std::string List_Json(Session& s, const std::string& image) {
    auto& v = s.Volume;
    const uint16_t count = volume::File_Count(v);
    std::string out = "  {\"image\": " + Json_Host_String(image) +
                      ", \"volume\": " + Json_Disk_String(volume::Volume_Name(v).View()) +
                      ", \"files\": [";
    for (uint16_t i = 1; i <= count; ++i) {
        const auto e = volume::Entry(v, i);
        auto size = Entry_Size(e);
        auto date = Entry_Date(e.Date);
        out += i == 1 ? "\n" : ",\n";
        out += "    {\"name\": " + Json_Disk_String(e.File_Name.View());
        out +=
            ", \"class\": \"" + std::string(Class_Name(volume::Classify_Name(e.File_Name))) + "\"";
        out += ", \"kind\": " + std::to_string(e.File_Kind);
        out += ", \"first_block\": " + std::to_string(e.First_Block);
        out += ", \"end_block\": " + std::to_string(e.End_Block);
        out += ", \"last_block_bytes\": " + std::to_string(e.Last_Block_Bytes);
        out += ", \"size\": " + (size ? std::to_string(*size) : std::string("null"));
        out += ", \"date\": " + (date ? "\"" + *date + "\"" : std::string("null"));
        out += "}";
    }
    out += count ? "\n  ]}" : "]}";
    return out;
}

int Run_List(Session& s, const Options& o) {
    std::vector<std::string> json;
    for (const auto& image : o.Operands) {
        std::string error;
        if (!s.Load(image, o.Image, error)) {
            Say_Image_Error(s, image, error);
            ++s.Counts.Images_Failed;
            if (o.Json)
                json.push_back("  {\"image\": " + Json_Host_String(image) +
                               ", \"error\": " + Json_Host_String(error) + "}");
            continue;
        }
        if (o.Json)
            json.push_back(List_Json(s, image));
        else
            List_Text(s, image);
    }
    if (o.Json) {
        s.Out << "[";
        for (std::size_t i = 0; i < json.size(); ++i)
            s.Out << (i ? ",\n" : "\n") << json[i];
        s.Out << "\n]\n";
    }
    s.Out.flush();
    return s.Counts.Images_Failed ? Exit_Failed : Exit_Done;
}

// --- get --------------------------------------------------------------------------------

int Run_Get(Session& s, const Options& o) {
    const std::string& image = o.Operands[0];
    // The name as the menu takes it: its first 15 characters, a to z upper-cased.
    std::string wanted = o.Operands[1].substr(0, 15);
    for (auto& c : wanted) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }

    // Where the output goes: -o names a file, or an existing directory for the derived name.
    std::string out_directory = s.Start_Directory;
    std::string out_name;
    if (o.Output) {
        std::error_code ec;
        fs::path out(*o.Output);
        if (fs::is_directory(out, ec) || o.Output->ends_with('/')) {
            out_directory = fs::absolute(out, ec).string();
        } else {
            out_name = out.filename().string();
            if (auto why = Refused_Output_Name(out_name); !why.empty())
                throw Usage_Error{"cannot write " + Shown_Path(*o.Output) + ": " +
                                  std::string(why)};
            out_directory = fs::absolute(out, ec).parent_path().string();
        }
    }

    std::string error;
    if (!s.Load(image, o.Image, error)) {
        Say_Image_Error(s, image, error);
        return Exit_Failed;
    }
    const uint16_t count = volume::File_Count(s.Volume);
    uint16_t index = 0;
    for (uint16_t i = 1; i <= count && index == 0; ++i) {
        if (volume::Entry(s.Volume, i).File_Name.View() == wanted)
            index = i;
    }
    if (index == 0) {
        s.Say(image, wanted, "no such file on the volume");
        return Exit_Failed;
    }
    const auto entry = volume::Entry(s.Volume, index);
    const auto file_class = volume::Classify_Name(entry.File_Name);
    if (file_class == volume::File_Class::OTHER) {
        s.Say(image, wanted, "neither a TEXT file nor a data or setup file; not converted");
        return Exit_Failed;
    }
    if (out_name.empty()) {
        out_name = Derived_Name(entry, file_class);
        if (auto why = Unsafe_Name(out_name); !why.empty()) {
            s.Say(image, wanted,
                  "the name derived from the disk, " + Shown(out_name) +
                      ", is not used: " + std::string(why) + " (give -o)");
            return Exit_Failed;
        }
    }
    if (!s.Enter(out_directory, error)) {
        s.Say(image, wanted, error);
        return Exit_Failed;
    }
    auto outcome = Convert_Entry(s, image, index, file_class == volume::File_Class::TEXT, out_name,
                                 Existing_Policy(o));
    s.Return_Home();
    return outcome == Outcome::Failed ? Exit_Failed : Exit_Done;
}

// --- get-all ----------------------------------------------------------------------------

void Convert_Volume(Session& s, const std::string& image, const Options& o) {
    const uint16_t count = volume::File_Count(s.Volume);
    int taken = 0;
    for (uint16_t i = 1; i <= count; ++i) {
        const auto entry = volume::Entry(s.Volume, i);
        const auto file_class = volume::Classify_Name(entry.File_Name);
        const bool as_text = file_class == volume::File_Class::TEXT;
        if (!Is_Data_Class(file_class) && !(as_text && o.Text))
            continue;
        ++taken;
        const std::string name = Derived_Name(entry, file_class);
        if (auto why = Unsafe_Name(name); !why.empty()) {
            s.Say(image, entry.File_Name.View(),
                  "the name derived from the disk, " + Shown(name) +
                      ", is not used: " + std::string(why));
            Count(s, Outcome::Failed);
            continue;
        }
        Count(s, Convert_Entry(s, image, i, as_text, name, Existing_Policy(o)));
    }
    if (taken == 0)
        s.Say(image, "", o.Text ? "no TEXT, setup or data files" : "no setup or data files");
}

int Run_Get_All(Session& s, const Options& o) {
    std::error_code ec;
    const fs::path base =
        o.Directory ? fs::absolute(*o.Directory, ec) : fs::path(s.Start_Directory);
    fs::create_directories(base, ec);
    if (!fs::is_directory(base, ec)) {
        s.Say(Shown_Path(base.string()), "", "not a directory that can be written into");
        return Exit_Failed;
    }
    const bool several = o.Operands.size() > 1;
    std::set<std::string> used;
    const std::size_t total = o.Operands.size();
    for (std::size_t n = 0; n < total; ++n) {
        const std::string& image = o.Operands[n];
        if (several && s.Err_Is_Terminal) {
            s.Err << '[' << (n + 1) << '/' << total << "] " << Shown_Path(image) << '\n';
            s.Err.flush();
        }
        std::string error;
        if (!s.Load(image, o.Image, error)) {
            Say_Image_Error(s, image, error);
            ++s.Counts.Images_Failed;
            continue;
        }
        fs::path directory = base;
        if (several) {
            std::string name = Image_Directory_Name(image);
            std::string unique = name;
            for (int k = 2; used.count(Lower(unique)); ++k)
                unique = name + "-" + std::to_string(k);
            used.insert(Lower(unique));
            directory = base / unique;
            fs::create_directory(directory, ec);
            if (!fs::is_directory(fs::symlink_status(directory, ec))) {
                s.Say(image, "", "cannot make the directory " + Shown_Path(directory.string()));
                ++s.Counts.Images_Failed;
                continue;
            }
        }
        if (!s.Enter(directory.string(), error)) {
            s.Say(image, "", error);
            ++s.Counts.Images_Failed;
            continue;
        }
        Convert_Volume(s, image, o);
        s.Return_Home();
    }
    const auto& c = s.Counts;
    if (c.Failed || c.Images_Failed) {
        std::string line = std::to_string(c.Done) + " converted, " + std::to_string(c.Skipped) +
                           " skipped, " + std::to_string(c.Failed) + " failed";
        if (c.Images_Failed)
            line += ", " + std::to_string(c.Images_Failed) + " image(s) unusable";
        s.Say("", "", line);
        return Exit_Failed;
    }
    return Exit_Done;
}

}  // namespace

bool Is_Command(std::string_view first_argument) {
    return first_argument == "help" || Parse_Command(first_argument).has_value();
}

int Run_Command(int argc, char** argv) {
    return Run_Command(argc, argv, std::cout, std::cerr, ::isatty(2) == 1);
}

int Run_Command(int argc, char** argv, std::ostream& out, std::ostream& err, bool err_is_terminal) {
    if (argc < 2) {
        err << Overview_Help;
        return Exit_Usage;
    }
    std::string_view first = argv[1];
    if (first == "help") {
        if (argc == 2) {
            out << Overview_Help;
            return Exit_Done;
        }
        auto c = Parse_Command(argv[2]);
        if (!c || argc > 3) {
            err << "psconv: help: unknown command " << Shown_Path(argv[2]) << '\n' << Overview_Help;
            return Exit_Usage;
        }
        out << Help_Of(*c);
        return Exit_Done;
    }
    auto which = Parse_Command(first);
    if (!which) {
        err << "psconv: unknown command " << Shown_Path(first) << '\n';
        return Exit_Usage;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        Options o = Parse_Arguments(*which, args);
        if (o.Help) {
            out << Help_Of(*which);
            return Exit_Done;
        }
        Session s(out, err, err_is_terminal);
        switch (*which) {
            case Command::List:
                return Run_List(s, o);
            case Command::Get:
                return Run_Get(s, o);
            case Command::Get_All:
                return Run_Get_All(s, o);
        }
    } catch (const Usage_Error& e) {
        err << "psconv: " << Command_Name(*which) << ": " << e.Message << '\n'
            << "Try 'psconv " << Command_Name(*which) << " --help'.\n";
        return Exit_Usage;
    }
    return Exit_Usage;
}

}  // namespace cli

#pragma once

// The scripted commands' arguments: which command, its options and operands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/open_image.h"

namespace cli {

inline constexpr int Exit_Done = 0;
inline constexpr int Exit_Failed = 1;
inline constexpr int Exit_Usage = 2;
// Nothing failed, but a file was converted with damage (kept apart as a damaged copy).
inline constexpr int Exit_Damaged = 3;

// The commands (command_table.h has a row for each): help shows the others' help.
enum class Command { List, Get, Get_All, Check, Image, Mount, Help };

// The orders of a listing: as the directory holds the entries, or by one of its columns.
enum class Sort_Key { Directory, Name, Block, Date, Size, Kind };

// Blocks First to Last of a volume, both included (get --blocks).
struct Block_Span {
    int32_t First = 0;
    int32_t Last = 0;
};

struct Options {
    Command Which = Command::List;
    std::vector<std::string> Operands;
    bool Help = false;
    bool Json = false;
    bool Text = false;
    bool Force = false;
    bool Skip_Existing = false;
    bool Raw = false;                  // get, get-all: every file's bytes as stored
    bool No_Dates = false;             // get, get-all: files keep the time they were written
    bool Lf_Line_Ends = false;         // get, get-all, mount: --eol lf
    bool Long = false;                 // list -l: the volume's size, free blocks and unused regions
    bool Names = false;                // list --names: the stored names alone, as get takes them
    bool Map = false;                  // check: the volume drawn block by block
    bool Recover = false;              // get-all: what the volume holds outside its directory too
    bool Foreground = false;           // mount: the command serves the mount until it is unmounted
    int Jobs = 0;                      // get-all: images converted side by side; 0 when not given
    std::optional<Block_Span> Blocks;  // get: these blocks as they are, not a file
    std::optional<Sort_Key> Sort;
    std::optional<std::string> Output;
    std::optional<std::string> Directory;
    std::optional<std::string> Mapfile;  // image: the ddrescue mapfile of what did not read
    std::optional<image::Block_Order> Output_Order;  // image: the order of the image written
    std::optional<std::string> Svg;                  // check: the picture of the medium
    image::Image_Options Image;
};

// Arguments that cannot be used: the message, for exit status 2.
struct Usage_Error {
    std::string Message;
};

// By the table of commands (command_table.cpp).
std::string_view Command_Name(Command c);
std::optional<Command> Parse_Command(std::string_view name);
std::optional<Sort_Key> Parse_Sort_Key(std::string_view name);
// "10-13": blocks 10 to 13; none for anything else, or a first block above the last.
std::optional<Block_Span> Parse_Block_Span(std::string_view text);

// The arguments after the command's name. Options may stand anywhere among the operands;
// "--" ends them. Throws Usage_Error.
Options Parse_Arguments(Command which, const std::vector<std::string>& args);

}  // namespace cli

#include "cli/help.h"

#include <algorithm>

#include "cli/command_table.h"
#include "image/block_orders.h"
#include "platform/screen/wrapped_lines.h"

namespace cli {

namespace {

constexpr std::size_t Width = 80;
constexpr char Held_Blank = '\x01';

constexpr std::string_view Menu_Usage =
    "Usage: psconv [-a IMAGE] [-b IMAGE] [--format F] [--order ORDER]   (the menu)\n";

constexpr std::string_view Containers =
    "An image may be compressed (gzip, xz, bzip2 and the like) or in an archive (zip, tar, "
    "7-Zip): the archive's one disk image is read, or the file --member NAME names.";

constexpr std::string_view Image_Options =
    "Every command takes --format F and --order ORDER (or --sides ORDER) for the images, as "
    "the menu program does, and --help. Without --order, each raw image's block order is "
    "found from what it holds; the orders:";

constexpr std::string_view Exit_Statuses =
    "Exit status: 0 all done (check: every volume sound), 1 something failed (named on "
    "standard error; check: something damaged or suspect), 2 unusable arguments, or an image "
    "whose block order is ambiguous (give --order), 3 nothing failed, but a file is damaged "
    "(blocks that did not read: kept apart as NAME.damaged, its map beside it).";

// A command's forms after lead ("Usage: psconv ", then as many blanks), each wrapped under
// its own operands.
std::string Usage_Lines(std::string_view usage, std::size_t lead_width, std::string_view lead) {
    std::string text;
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = std::min(usage.find('\n', start), usage.size());
        const std::string_view form = usage.substr(start, end - start);
        std::string line = text.empty() ? std::string(lead) : std::string(lead_width, ' ');
        line.append("psconv ").append(form);
        // A bracket is never broken: its blanks are held apart while the line is wrapped.
        int depth = 0;
        for (char& c : line) {
            depth += c == '[' ? 1 : c == ']' ? -1 : 0;
            if (c == ' ' && depth > 0)
                c = Held_Blank;
        }
        const std::size_t operands = lead_width + 7 + form.find(' ') + 1;
        std::string wrapped = platform::Wrapped(line, Width, operands);
        std::replace(wrapped.begin(), wrapped.end(), Held_Blank, ' ');
        text += wrapped + "\n";
        start = end + 1;
    }
    return text;
}

// Name and text in two columns, the text wrapped under itself.
std::string Two_Columns(std::string_view name, std::string_view text, std::size_t column) {
    std::string line(2, ' ');
    line.append(name).append(column - 2 - name.size(), ' ').append(text);
    return platform::Wrapped(line, Width, column) + "\n";
}

// A line of a command's own help, wrapped: an option's (or an item's) text under its start,
// the one after the blanks that follow its name.
std::string Help_Line(std::string_view line) {
    std::size_t indent = 0;
    if (line.starts_with("  ")) {
        const std::size_t gap = line.find("  ", 2);
        if (gap != std::string_view::npos)
            indent = line.find_first_not_of(' ', gap);
    }
    return platform::Wrapped(line, Width, indent == std::string_view::npos ? 0 : indent) + "\n";
}

}  // namespace

std::string Overview_Help() {
    std::string text(Menu_Usage);
    std::size_t names = 0;
    for (const Command_Row& row : Command_Rows()) {
        text += Usage_Lines(row.Usage, 7, "       ");
        names = std::max(names, row.Name.size());
    }
    text += "\nCommands:\n";
    for (const Command_Row& row : Command_Rows())
        text += Two_Columns(row.Name, row.Summary, names + 4);
    text.append("\n").append(platform::Wrapped(Image_Options, Width, 0)).append("\n");
    std::size_t orders = 0;
    for (const image::Order_Name_Row& row : image::Order_Name_Rows())
        orders = std::max(orders, row.Name.size());
    for (const image::Order_Name_Row& row : image::Order_Name_Rows())
        text += Two_Columns(row.Name, row.Layout, orders + 4);
    text.append(platform::Wrapped(Containers, Width, 0)).append("\n");
    return text.append(platform::Wrapped(Exit_Statuses, Width, 0)).append("\n");
}

std::string Help_Of(Command c) {
    const Command_Row& row = Row_Of(c);
    if (c == Command::Help)
        return Overview_Help();
    std::string text = Usage_Lines(row.Usage, 7, "Usage: ") + "\n";
    std::size_t start = 0;
    while (start < row.Details.size()) {
        const std::size_t end = std::min(row.Details.find('\n', start), row.Details.size());
        text += Help_Line(row.Details.substr(start, end - start));
        start = end + 1;
    }
    return text;
}

}  // namespace cli

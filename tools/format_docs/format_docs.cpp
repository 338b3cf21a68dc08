// Writes the manual page and the bash completion from their templates, with the lists of
// the program's own tables where the template says so: the formats at %FORMATS%, the block
// orders at %ORDERS%, the commands at %COMMANDS% (the manual page's synopsis of them), and,
// in the page alone, the containers at %CONTAINERS%. So neither can lack a format, order or
// command the program knows, nor name one it does not.
//   format_docs man|completion TEMPLATE OUT

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "image/block_orders.h"
#include "image/containers.h"
#include "image/formats.h"

namespace {

bool Called_Differently(const image::Format_Row& row) {
    if (row.Called.size() != row.Name.size())
        return !row.Called.empty();
    for (std::size_t i = 0; i < row.Name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(row.Called[i])) != row.Name[i])
            return true;
    }
    return false;
}

// "a, b and c".
std::string Joined(const std::vector<std::string_view>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// The formats after auto as the --format entry lists them, then those only refused.
std::string Man_Page_List() {
    std::vector<const image::Format_Row*> offered;
    std::vector<std::string_view> refused;
    for (const image::Format_Row& row : image::Format_Rows()) {
        if (row.Format == image::Image_Format::Automatic)
            continue;
        if (row.Offered)
            offered.push_back(&row);
        else
            refused.push_back(row.Called);
    }
    std::string roff;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const image::Format_Row& row = *offered[i];
        const bool last = i + 1 == offered.size();
        const bool before_last = i + 2 == offered.size();
        // ".B name" and "(what it is)," or ".BR name ,"; "or" before the last, "." after it.
        if (Called_Differently(row)) {
            roff += ".B ";
            roff += row.Name;
            roff += "\n(";
            roff += row.Called;
            roff += last ? ")." : before_last ? ")\nor" : "),";
        } else if (before_last) {
            roff += ".B ";
            roff += row.Name;
            roff += "\nor";
        } else {
            roff += ".BR ";
            roff += row.Name;
            roff += last ? " ." : " ,";
        }
        roff += "\n";
    }
    if (!refused.empty())
        roff += Joined(refused) + " images cannot hold this disk and are refused with the reason.";
    else
        roff.pop_back();
    return roff;
}

// "gzip, ... or compress (.Z) files, or zip, ... or tar archives", in roff.
std::string Man_Page_Containers() {
    std::vector<std::string_view> kinds[2];
    for (const image::Container_Row& row : image::Container_Rows())
        kinds[row.Reading == platform::Archive_Reading::Members].push_back(row.Called);
    std::string text;
    for (int k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < kinds[k].size(); ++i) {
            text += i == 0 ? "" : i + 1 == kinds[k].size() ? " or " : ", ";
            for (const char c : kinds[k][i])
                text += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        text += k == 0 ? " files, or " : " archives";
    }
    return text;
}

std::string Completion_List() {
    std::string names;
    for (const std::string_view name : image::Offered_Names()) {
        if (!names.empty())
            names += ' ';
        names += name;
    }
    return names;
}

// Text as roff prints it as it is: its dashes, quotes and backslashes escaped.
std::string Roff_Text(std::string_view text) {
    std::string roff;
    for (const char c : text) {
        if (c == '-')
            roff += "\\-";
        else if (c == '"')
            roff += "\\(dq";
        else if (c == '\\')
            roff += "\\e";
        else
            roff += c;
    }
    return roff;
}

// The orders for the --order entry: ".B name" and "(how it lays out the blocks)," each,
// "or" before the last.
std::string Man_Page_Orders() {
    const auto rows = image::Order_Name_Rows();
    std::string roff;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool last = i + 1 == rows.size();
        roff.append(".B ").append(rows[i].Name).append("\n(").append(Roff_Text(rows[i].Layout));
        roff += last ? ")." : i + 2 == rows.size() ? ")\nor" : "),";
        if (!last)
            roff += "\n";
    }
    return roff;
}

std::string Completion_Orders() {
    std::string names;
    for (const image::Order_Name_Row& row : image::Order_Name_Rows())
        names.append(names.empty() ? "" : " ").append(row.Name);
    return names;
}

// One form of a command's usage as the synopsis shows it: the command and options bold,
// the operands italic and in lower case, a bracket never broken across lines; the image
// options after all but help's.
std::string Synopsis_Form(std::string_view form, bool image_options) {
    std::string roff = ".SY psconv\n";
    int depth = 0;
    std::size_t i = 0;
    while (i < form.size()) {
        const char c = form[i];
        if (c == '[' || c == ']' || c == '|') {
            depth += c == '[' ? 1 : c == ']' ? -1 : 0;
            roff += c;
            ++i;
            continue;
        }
        if (c == ' ') {
            roff += depth > 0 ? "\\~" : " ";
            ++i;
            continue;
        }
        std::size_t end = form.find_first_of(" []|", i);
        if (end == std::string_view::npos)
            end = form.size();
        std::string_view word = form.substr(i, end - i);
        const bool more = word.ends_with("...");
        if (more)
            word.remove_suffix(3);
        const bool operand = !word.empty() && std::isupper(static_cast<unsigned char>(word[0]));
        std::string text(word);
        if (operand) {
            for (char& letter : text)
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        roff.append(operand ? "\\fI" : "\\fB").append(Roff_Text(text)).append("\\fR");
        if (more)
            roff += "\\~.\\|.\\|.";
        i = end;
    }
    if (image_options)
        roff += " [\\fIimage\\-options\\fR]";
    return roff + "\n.YS";
}

std::string Man_Page_Synopsis() {
    std::string roff;
    for (const cli::Command_Row& row : cli::Command_Rows()) {
        std::size_t start = 0;
        while (start < row.Usage.size()) {
            const std::size_t end = std::min(row.Usage.find('\n', start), row.Usage.size());
            roff.append(roff.empty() ? "" : "\n")
                .append(Synopsis_Form(row.Usage.substr(start, end - start),
                                      row.Which != cli::Command::Help));
            start = end + 1;
        }
    }
    return roff;
}

std::string Completion_Commands() {
    std::string names;
    for (const cli::Command_Row& row : cli::Command_Rows())
        names.append(names.empty() ? "" : " ").append(row.Name);
    return names;
}

struct Marker {
    std::string_view Name;
    std::string (*Man)();
    std::string (*Completion)();  // none: the page's alone
};
constexpr Marker Markers[] = {
    {"%FORMATS%", Man_Page_List, Completion_List},
    {"%ORDERS%", Man_Page_Orders, Completion_Orders},
    {"%COMMANDS%", Man_Page_Synopsis, Completion_Commands},
    {"%CONTAINERS%", Man_Page_Containers, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: format_docs man|completion TEMPLATE OUT\n";
        return 2;
    }
    const std::string mode = argv[1];
    if (mode != "man" && mode != "completion") {
        std::cerr << "format_docs: no such document: " << mode << "\n";
        return 2;
    }
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    if (!in) {
        std::cerr << "format_docs: cannot read " << argv[2] << "\n";
        return 1;
    }
    // Every list goes where its marker stands, and a template that lacks one is wrong.
    for (const Marker& marker : Markers) {
        if (mode != "man" && marker.Completion == nullptr)
            continue;
        std::size_t at = document.find(marker.Name);
        if (at == std::string::npos) {
            std::cerr << "format_docs: " << argv[2] << " holds no " << marker.Name << "\n";
            return 1;
        }
        const std::string list = mode == "man" ? marker.Man() : marker.Completion();
        for (; at != std::string::npos; at = document.find(marker.Name, at + list.size()))
            document.replace(at, marker.Name.size(), list);
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << document;
    out.close();
    if (!out) {
        std::cerr << "format_docs: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}

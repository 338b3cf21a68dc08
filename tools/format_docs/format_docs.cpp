// Writes the manual page and the bash completion from their templates, with the formats of
// the program's own table where the template says %FORMATS% (and the page, its containers
// where it says %CONTAINERS%): so that neither can lack a format the program knows, nor
// name one it does not.
//   format_docs man|completion TEMPLATE OUT

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "image/containers.h"
#include "image/formats.h"

namespace {

constexpr std::string_view Formats_Marker = "%FORMATS%";
constexpr std::string_view Containers_Marker = "%CONTAINERS%";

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
    struct Filled {
        std::string_view Marker;
        std::string Text;
    };
    std::vector<Filled> fills = {
        {Formats_Marker, mode == "man" ? Man_Page_List() : Completion_List()}};
    if (mode == "man")
        fills.push_back({Containers_Marker, Man_Page_Containers()});
    for (const Filled& fill : fills) {
        const std::size_t at = document.find(fill.Marker);
        if (!in || at == std::string::npos) {
            std::cerr << "format_docs: " << argv[2] << " holds no " << fill.Marker << "\n";
            return 1;
        }
        document.replace(at, fill.Marker.size(), fill.Text);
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

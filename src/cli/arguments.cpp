#include "cli/arguments.h"

#include "platform/host_signals.h"

namespace cli {

std::optional<Sort_Key> Parse_Sort_Key(std::string_view name) {
    struct Named_Key {
        std::string_view Name;
        Sort_Key Key;
    };
    static constexpr Named_Key Keys[] = {
        {"directory", Sort_Key::Directory}, {"name", Sort_Key::Name}, {"block", Sort_Key::Block},
        {"date", Sort_Key::Date},           {"size", Sort_Key::Size}, {"kind", Sort_Key::Kind}};
    for (const Named_Key& k : Keys) {
        if (k.Name == name)
            return k.Key;
    }
    return std::nullopt;
}

std::optional<Block_Span> Parse_Block_Span(std::string_view text) {
    auto number = [](std::string_view digits, int32_t& value) {
        if (digits.empty() || digits.size() > 5)
            return false;
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    const std::size_t dash = text.find('-');
    Block_Span span;
    if (dash == std::string_view::npos || !number(text.substr(0, dash), span.First) ||
        !number(text.substr(dash + 1), span.Last) || span.Last < span.First)
        return std::nullopt;
    return span;
}

Options Parse_Arguments(Command which, const std::vector<std::string>& args) {
    Options o;
    o.Which = which;
    const bool writes = which == Command::Get || which == Command::Get_All;
    // --force replaces what has the name of a file written: a conversion's, an image's, a
    // picture's.
    const bool replaces = writes || which == Command::Image || which == Command::Check;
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
            auto f = image::Parse_Image_Format(v);
            if (!f)
                throw Usage_Error{"unknown image format '" + v + "'"};
            o.Image.Format = *f;
        } else if (arg == "--order" || arg == "--sides" ||
                   (which == Command::Image && arg == "--read-order")) {
            auto v = value();
            auto order = image::Parse_Block_Order(v);
            if (!order) {
                throw Usage_Error{"unknown block order '" + v +
                                  "' (known: " + image::Order_Names_Text() + ")"};
            }
            // The image command writes an image: its --order is the written one's, and
            // --read-order says how the one read lays out its blocks.
            (which == Command::Image && arg != "--read-order" ? o.Output_Order : o.Image.Order) =
                *order;
        } else if (arg == "--member") {
            if (o.Image.Member)
                throw Usage_Error{"--member given twice"};
            o.Image.Member = value();
            if (o.Image.Member->empty())
                throw Usage_Error{"--member needs the name of a file in the archive"};
        } else if ((which == Command::List || which == Command::Check) && arg == "--json") {
            flag(o.Json);
        } else if (replaces && arg == "--force") {
            flag(o.Force);
        } else if (writes && arg == "--skip-existing") {
            flag(o.Skip_Existing);
        } else if (writes && arg == "--raw") {
            flag(o.Raw);
        } else if (writes && arg == "--no-dates") {
            flag(o.No_Dates);
        } else if ((writes || which == Command::Mount) && arg == "--eol") {
            const std::string v = value();
            if (v != "crlf" && v != "lf")
                throw Usage_Error{"unknown line end '" + v + "' (crlf, lf)"};
            o.Lf_Line_Ends = v == "lf";
        } else if (which == Command::List && (arg == "-l" || arg == "--long")) {
            flag(o.Long);
        } else if (which == Command::List && arg == "--names") {
            flag(o.Names);
        } else if (which == Command::List && arg == "--sort") {
            auto v = value();
            o.Sort = Parse_Sort_Key(v);
            if (!o.Sort)
                throw Usage_Error{"unknown sort key '" + v + "' (name, block, date, size, kind)"};
        } else if (which == Command::Get_All && arg == "--recover") {
            flag(o.Recover);
        } else if (which == Command::Get && arg == "--blocks") {
            auto v = value();
            o.Blocks = Parse_Block_Span(v);
            if (!o.Blocks)
                throw Usage_Error{
                    "--blocks takes FIRST-LAST, two block numbers, the first not "
                    "above the last (--blocks 10-13), not '" +
                    v + "'"};
        } else if (which == Command::Check && arg == "--map") {
            flag(o.Map);
        } else if (which == Command::Mount && (arg == "-f" || arg == "--foreground")) {
            flag(o.Foreground);
        } else if (which == Command::Image && arg == "--mapfile") {
            if (o.Mapfile)
                throw Usage_Error{"--mapfile given twice"};
            o.Mapfile = value();
            if (o.Mapfile->empty())
                throw Usage_Error{"--mapfile needs a file name"};
        } else if (which == Command::Check && arg == "--svg") {
            if (o.Svg)
                throw Usage_Error{"--svg given twice"};
            o.Svg = value();
            if (o.Svg->empty())
                throw Usage_Error{"--svg needs a file name"};
        } else if ((which == Command::Get || which == Command::Image) &&
                   (arg == "-o" || arg == "--output")) {
            if (o.Output)
                throw Usage_Error{"-o given twice"};
            o.Output = value();
            if (o.Output->empty())
                throw Usage_Error{"-o needs a file name"};
        } else if (writes && (arg == "-C" || arg == "--directory")) {
            if (o.Directory)
                throw Usage_Error{"-C given twice"};
            o.Directory = value();
            if (o.Directory->empty())
                throw Usage_Error{"-C needs a directory"};
            if (*o.Directory == "-")
                throw Usage_Error{"-C - : " + std::string(Command_Name(which)) +
                                  " -C writes files that standard output cannot hold apart "
                                  "(get -o - writes one file there)"};
        } else if (which == Command::Get_All && arg == "--text") {
            flag(o.Text);
        } else if (which == Command::Get_All && (arg == "-j" || arg == "--jobs")) {
            const std::string v = value();
            int jobs = v.empty() ? -1 : 0;
            for (std::size_t k = 0; k < v.size() && jobs >= 0; ++k) {
                const bool digit = v[k] >= '0' && v[k] <= '9';
                jobs = digit && jobs <= platform::Most_Workers ? jobs * 10 + (v[k] - '0') : -1;
            }
            if (jobs < 1 || jobs > platform::Most_Workers) {
                throw Usage_Error{"--jobs takes how many images are converted side by side, 1 to " +
                                  std::to_string(platform::Most_Workers) + ", not '" + v + "'"};
            }
            o.Jobs = jobs;
        } else {
            throw Usage_Error{"unknown option " + arg};
        }
    }
    if (o.Help)
        return o;
    if (o.Force && o.Skip_Existing)
        throw Usage_Error{"--force and --skip-existing exclude each other"};
    if (o.Raw && o.Text)
        throw Usage_Error{"--raw and --text exclude each other (--raw copies every file)"};
    if (o.Map && o.Json)
        throw Usage_Error{"--map and --json exclude each other (the JSON holds the map)"};
    if (o.Names && (o.Json || o.Long))
        throw Usage_Error{"--names lists the names alone, without -l or --json"};
    switch (which) {
        case Command::List:
        case Command::Get_All:
        case Command::Check:
            if (o.Operands.empty())
                throw Usage_Error{"no image given"};
            break;
        case Command::Get:
            if (o.Blocks && o.Operands.size() != 1)
                throw Usage_Error{"with --blocks, give one image and no file name"};
            if (!o.Blocks && o.Operands.size() < 2)
                throw Usage_Error{"give one image and the names of its files"};
            if (o.Output && o.Directory)
                throw Usage_Error{
                    "-o and -C exclude each other (-o names one file, -C a "
                    "directory for them)"};
            if (o.Output && o.Operands.size() > 2)
                throw Usage_Error{"-o writes one file: give one name (-C DIR writes several)"};
            if (o.Blocks && o.Directory)
                throw Usage_Error{"--blocks writes one file: give -o, not -C"};
            break;
        case Command::Image:
            if (o.Operands.size() != 1)
                throw Usage_Error{"give one image"};
            if (!o.Output)
                throw Usage_Error{"give the image to write with -o OUT"};
            if (!o.Output_Order && !image::Order_Of_Image_Name(*o.Output))
                throw Usage_Error{"the name " + *o.Output + " gives no order (" +
                                  image::Image_Names_Text() + "): give --order"};
            break;
        case Command::Mount:
            if (o.Operands.size() != 2)
                throw Usage_Error{"give one image and one mount point"};
            break;
        case Command::Help:
            break;
    }
    if (o.Which == Command::Check && o.Svg && o.Operands.size() != 1)
        throw Usage_Error{"--svg draws one image: give one"};
    if (o.Which == Command::Check && o.Force && !o.Svg)
        throw Usage_Error{"--force replaces the picture of --svg; give --svg FILE"};
    return o;
}

}  // namespace cli

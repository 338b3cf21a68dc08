#include "cli/arguments.h"

namespace cli {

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

std::optional<Command> Parse_Command(std::string_view name) {
    if (name == "list")
        return Command::List;
    if (name == "get")
        return Command::Get;
    if (name == "get-all")
        return Command::Get_All;
    return std::nullopt;
}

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
        } else if (arg == "--order" || arg == "--sides") {
            auto v = value();
            auto order = platform::Parse_Block_Order(v);
            if (!order) {
                throw Usage_Error{"unknown block order '" + v +
                                  "' (known: " + std::string(platform::Order_Names_Text()) + ")"};
            }
            o.Image.Order = *order;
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

}  // namespace cli

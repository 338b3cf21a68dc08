// psconv list: the volume name and every file of each image, as text or JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/entry_facts.h"
#include "cli/text_out.h"
#include "volume/directory.h"
#include "volume/shape.h"

namespace cli {

namespace {

// The volume's size, the reading it was read in and the verdict on it:
// "640 blocks, alternating order, verified by the contents of 3 files".
std::string Shape_Line(const volume::Opened_Volume& opened) {
    const volume::Volume_Shape& shape = opened.Shape;
    std::string line = std::to_string(shape.Blocks) + " blocks";
    if (shape.Image_Blocks < shape.Blocks)
        line += " (the image holds " + std::to_string(shape.Image_Blocks) + ")";
    return line + ", " + volume::Reading_Text(opened.Image, shape.Reading) + ", " +
           volume::Verdict_Text(shape);
}

void List_Text(Session& s, const std::string& image) {
    auto& v = s.Volume;
    const uint16_t count = volume::File_Count(v);
    s.Out << Shown_Path(image) << ": volume " << Shown(volume::Volume_Name(v).View()) << ", "
          << count << (count == 1 ? " file\n" : " files\n");
    s.Out << "  " << Shown_Path(Shape_Line(s.Loaded())) << '\n';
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
    const volume::Volume_Shape& shape = s.Loaded().Shape;
    std::string out = "  {\"image\": " + Json_Host_String(image) +
                      ", \"volume\": " + Json_Disk_String(volume::Volume_Name(v).View()) +
                      ", \"blocks\": " + std::to_string(shape.Blocks) +
                      ", \"image_blocks\": " + std::to_string(shape.Image_Blocks) +
                      ", \"order\": \"" + volume::Reading_Name(shape.Reading) + "\"" +
                      ", \"verified\": " + (shape.Verified ? "true" : "false") +
                      ", \"verdict\": " + Json_Host_String(volume::Verdict_Text(shape)) +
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

}  // namespace

int Run_List(Session& s, const Options& o) {
    std::vector<std::string> json;
    for (const auto& image : o.Operands) {
        if (!s.Out)
            break;  // standard output fails: the command says so at its end
        std::string error;
        if (!s.Load(image, o.Image, error)) {
            s.Say_Image_Error(image, error);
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

}  // namespace cli

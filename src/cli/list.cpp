// psconv list: the volume name and every file of each image, as text or JSON; with -l the
// volume's size, its free blocks and the unused regions between the files too; with --names
// the names alone.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/entry_facts.h"
#include "cli/listing_order.h"
#include "cli/text_out.h"
#include "cli/volume_json.h"
#include "volume/directory.h"
#include "volume/usage.h"

namespace cli {

namespace {

constexpr const char* Row_Format = " %-5s %-7s %6d %6d %5s %8s  %s\n";

void Entry_Row(Session& s, const volume::Directory_Entry& e) {
    auto size = Entry_Size(e);
    auto date = Entry_Date(e.Date);
    char line[160];
    std::snprintf(line, sizeof line, Row_Format,
                  std::string(Class_Name(volume::Classify_Name(e.File_Name))).c_str(),
                  Kind_Name(e.File_Kind).c_str(), e.First_Block, e.End_Block - 1,
                  std::to_string(e.Last_Block_Bytes).c_str(),
                  size ? std::to_string(*size).c_str() : "?", date ? date->c_str() : "-");
    s.Out << "  " << Shown_Padded(e.File_Name.View(), 15) << line;
}

// An unused region as the filer's extended listing shows one, in the FIRST and LAST columns.
void Unused_Row(Session& s, const volume::Block_Range& gap) {
    char line[160];
    std::snprintf(
        line, sizeof line, Row_Format, "", "", gap.First, gap.Last, "", "",
        (std::to_string(gap.Count()) + (gap.Count() == 1 ? " block" : " blocks")).c_str());
    s.Out << "  " << Shown_Padded("< UNUSED >", 15) << line;
}

void List_Text(Session& s, const std::string& image, const Options& o) {
    auto& v = s.Volume;
    const uint16_t count = volume::File_Count(v);
    const volume::Volume_Usage usage = volume::Usage_Of(v);
    s.Out << Shown_Path(image) << ": " << Volume_Title(v) << ", " << count
          << (count == 1 ? " file\n" : " files\n");
    s.Out << "  " << Shown_Path(Shape_Line(s.Loaded())) << '\n';
    if (const std::string header = Header_Line(s.Loaded()); !header.empty())
        s.Out << "  " << header << '\n';
    // The extended listing goes through the volume in block order, its gaps among its files.
    const Sort_Key key = o.Sort.value_or(o.Long ? Sort_Key::Block : Sort_Key::Directory);
    const bool gaps_among_files = o.Long && key == Sort_Key::Block;
    if (count == 0 && !o.Long)
        return;
    char line[160];
    // A file's blocks are FIRST to LAST, both included, as get --blocks takes them; USED is
    // the bytes of its last block that it holds.
    std::snprintf(line, sizeof line, "  %-15s %-5s %-7s %6s %6s %5s %8s  %s\n", "NAME", "CLASS",
                  "KIND", "FIRST", "LAST", "USED", "BYTES", "DATE");
    s.Out << line;
    std::size_t next_gap = 0;
    for (const uint16_t i : Listing_Order(v, key)) {
        const auto e = volume::Entry(v, i);
        while (gaps_among_files && next_gap < usage.Unused.size() &&
               usage.Unused[next_gap].First < e.First_Block)
            Unused_Row(s, usage.Unused[next_gap++]);
        Entry_Row(s, e);
    }
    if (!o.Long)
        return;
    while (next_gap < usage.Unused.size())
        Unused_Row(s, usage.Unused[next_gap++]);
    int largest = 0;
    for (const auto& gap : usage.Unused)
        largest = std::max(largest, gap.Count());
    const int in_files = usage.Layout.Blocks - usage.Layout.First_File_Block - usage.Free_Blocks;
    s.Out << "  " << usage.Layout.Blocks << " blocks: " << usage.Layout.First_File_Block
          << " boot and directory, " << in_files << " in files, " << usage.Free_Blocks
          << " unused (" << largest << " in the largest region)\n";
}

// The stored names alone, a line each, as words that get takes back (for the completion).
void List_Names(Session& s, const Options& o) {
    for (const uint16_t i : Listing_Order(s.Volume, o.Sort.value_or(Sort_Key::Directory)))
        s.Out << Shell_Word(volume::Entry(s.Volume, i).File_Name.View()) << '\n';
}

std::string List_Json(Session& s, const std::string& image, const Options& o) {
    auto& v = s.Volume;
    std::string out = "  " + Json_Image_Start(image) + ",\n   \"volume\": " +
                      Volume_Json(v, true, Shape_Json(s.Loaded()), volume::Usage_Of(v)) +
                      ",\n   \"files\": [";
    bool first = true;
    for (const uint16_t i : Listing_Order(v, o.Sort.value_or(Sort_Key::Directory))) {
        out += first ? "\n    {" : ",\n    {";
        first = false;
        out += File_Json_Fields(v, i) + "}";
    }
    out += first ? "]}" : "\n  ]}";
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
                json.push_back(Json_Image_Error(image, error));
            continue;
        }
        if (o.Json)
            json.push_back(List_Json(s, image, o));
        else if (o.Names)
            List_Names(s, o);
        else
            List_Text(s, image, o);
    }
    if (o.Json)
        Write_Json_Array(s.Out, json);
    s.Out.flush();
    return s.Counts.Images_Failed ? Exit_Failed : Exit_Done;
}

}  // namespace cli

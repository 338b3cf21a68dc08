// psconv check's report of the directory's two copies and of the files that can be
// recovered, as text and as JSON.
#include <cstdio>
#include <string>

#include "cli/check_report.h"
#include "cli/entry_facts.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

using volume::Directory_Field;

constexpr const char* Primary_Blocks = "blocks 2 to 5";
constexpr const char* Copy_Blocks = "blocks 6 to 9";

std::string Status_Text(uint8_t status) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", status);
    return text;
}

// What is wrong with one copy, or empty when it is a sound directory.
std::string Copy_Fault(const volume::Directory_Copy_State& state, const char* blocks) {
    if (!state.Read)
        return std::string(blocks) + " do not read (BIOS status " + Status_Text(state.BIOS_Status) +
               ")";
    if (!state.Sound)
        return std::string(blocks) + " hold no sound directory (" + state.Fault + ")";
    return {};
}

std::string Read_From(const volume::Directory_Copies& c) {
    return std::string("read from ") + (c.Copy_Used ? Copy_Blocks : Primary_Blocks);
}

// A field's value in one copy, as the listing shows it.
std::string Value_Text(const volume::Directory_Difference& d, bool copy) {
    if (d.Field == Directory_Field::Name)
        return Shown(copy ? d.Copy_Name : d.Primary_Name);
    const int32_t value = copy ? d.Copy : d.Primary;
    // The stored end is the block after the last, which no listing shows.
    if (d.Field == Directory_Field::End_Block)
        return std::to_string(value - 1);
    if (d.Field == Directory_Field::Date)
        return Entry_Date(static_cast<uint16_t>(value)).value_or("no date");
    return std::to_string(value);
}

std::string_view Confidence_Word(volume::Confidence c) {
    switch (c) {
        case volume::Confidence::High:
            return "high";
        case volume::Confidence::Medium:
            return "medium";
        case volume::Confidence::Low:
            return "low";
        case volume::Confidence::None:
            return "not recoverable";
    }
    return "";
}

// How the file was found: "stale entry 5", "found by its contents".
std::string Found_Text(const volume::Volume& v, const volume::Recoverable_File& f) {
    if (f.How == volume::Found_By::Contents)
        return "found by its contents";
    std::string text = "stale entry " + std::to_string(f.Slot);
    if (f.Renamed)
        text += " (" + Shown(volume::Entry(v, f.Slot).File_Name.View()) + ", its name taken)";
    return text;
}

std::string Extent_Of(const volume::Recoverable_File& f) {
    return std::to_string(f.First_Block()) + " to " + std::to_string(f.Entry.End_Block - 1);
}

}  // namespace

std::string_view Field_Name(Directory_Field field) {
    switch (field) {
        case Directory_Field::First_Block:
            return "first block";
        case Directory_Field::End_Block:
            return "last block";
        case Directory_Field::Kind:
            return "kind";
        case Directory_Field::Name:
            return "name";
        case Directory_Field::Blocks:
            return "blocks";
        case Directory_Field::File_Count:
            return "file count";
        case Directory_Field::Access_Time:
            return "access time";
        case Directory_Field::Date:
            return "date";
        case Directory_Field::Last_Block_Bytes:
            return "last-block count";
        case Directory_Field::Entry:
            return "entry";
        case Directory_Field::Other_Bytes:
            return "other bytes";
    }
    return "";
}

std::string Difference_Text(const volume::Directory_Difference& d) {
    if (d.Field == Directory_Field::Other_Bytes) {
        return "other bytes: " + std::to_string(d.Primary) +
               (d.Primary == 1 ? " differs" : " differ") + " (past the entries in use)";
    }
    if (d.Field == Directory_Field::Entry) {
        return "entry " + std::to_string(d.Entry) + ", " + Shown(d.Primary_Name) + ": in " +
               (d.Primary ? Primary_Blocks : Copy_Blocks) + " only (past the other's file count)";
    }
    return (d.Entry == 0 ? std::string("volume header") : "entry " + std::to_string(d.Entry)) +
           ", " + std::string(Field_Name(d.Field)) + ": " + Value_Text(d, false) + " in " +
           Primary_Blocks + ", " + Value_Text(d, true) + " in " + Copy_Blocks;
}

void Write_Copies_Text(std::ostream& out, const volume::Health_Report& r) {
    const volume::Directory_Copies& c = r.Copies;
    if (!c.Kept)
        return;
    std::string faults = Copy_Fault(c.Primary, Primary_Blocks);
    if (const std::string copy = Copy_Fault(c.Copy, Copy_Blocks); !copy.empty())
        faults += (faults.empty() ? "" : ", ") + copy;
    if (!faults.empty()) {
        out << "  directory copies: " << Shown_Path(faults) << "; " << Read_From(c) << '\n';
        return;
    }
    if (c.Differences.empty()) {
        out << "  directory copies: " << Primary_Blocks << " and 6 to 9 alike; " << Read_From(c)
            << '\n';
        return;
    }
    const std::size_t n = c.Differences.size();
    out << "  directory copies (" << n << (n == 1 ? " difference" : " differences") << "; "
        << Read_From(c) << "):\n";
    for (const auto& d : c.Differences)
        out << "    " << Difference_Text(d) << '\n';
}

void Write_Recoverable_Text(std::ostream& out, const volume::Volume& v,
                            const volume::Health_Report& r) {
    const volume::Recovery_Scan& scan = r.Recovery;
    const std::size_t n = scan.Files.size();
    if (n == 0 && !scan.Whole_Volume)
        return;
    const char* where =
        scan.Whole_Volume ? ", found in the whole volume, as no directory is sound" : "";
    if (n == 0) {
        out << "  recoverable files: none" << where << '\n';
        return;
    }
    out << "  recoverable files (" << n << ")" << where << ":\n";
    for (const auto& f : scan.Files) {
        char extent[40];
        std::snprintf(extent, sizeof extent, "%-16s", Extent_Of(f).c_str());
        out << "    " << Shown_Padded(f.Entry.File_Name.View(), 15) << "  " << extent
            << Kind_Name(f.Entry.File_Kind) << ", " << Found_Text(v, f) << ": "
            << Confidence_Word(f.Sure) << '\n'
            << "      " << Shown_Path(f.Why) << '\n';
    }
}

std::string Copies_Json(const volume::Health_Report& r) {
    const volume::Directory_Copies& c = r.Copies;
    if (!c.Kept)
        return "null";
    auto state = [](const volume::Directory_Copy_State& s) {
        return std::string("{\"read\": ") + (s.Read ? "true" : "false") +
               ", \"bios_status\": " + std::to_string(s.BIOS_Status) +
               ", \"sound\": " + (s.Sound ? "true" : "false") +
               ", \"fault\": " + (s.Fault.empty() ? "null" : Json_Shown_String(s.Fault)) + "}";
    };
    std::string out = std::string("{\"read_from_block\": ") + (c.Copy_Used ? "6" : "2") +
                      ", \"alike\": " + (c.Alike() ? "true" : "false") +
                      ", \"primary\": " + state(c.Primary) + ", \"copy\": " + state(c.Copy) +
                      ", \"differences\": [";
    for (std::size_t i = 0; i < c.Differences.size(); ++i) {
        const auto& d = c.Differences[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"entry\": " + std::to_string(d.Entry) + ", \"field\": \"" +
               std::string(Field_Name(d.Field)) +
               "\", \"text\": " + Json_Shown_String(Difference_Text(d)) + "}";
    }
    return out + (c.Differences.empty() ? "]}" : "\n  ]}");
}

std::string Recoverable_Json(const volume::Volume& v, const volume::Health_Report& r) {
    const volume::Recovery_Scan& scan = r.Recovery;
    std::string out = "[";
    for (std::size_t i = 0; i < scan.Files.size(); ++i) {
        const auto& f = scan.Files[i];
        const auto& e = f.Entry;
        out += i ? ",\n    " : "\n    ";
        out += "{\"name\": " + Json_Disk_String(e.File_Name.View());
        if (f.How == volume::Found_By::Stale_Entry) {
            out += ", \"found_by\": \"stale entry\", \"entry\": " + std::to_string(f.Slot) +
                   ", \"stored_name\": " +
                   Json_Disk_String(volume::Entry(v, f.Slot).File_Name.View()) +
                   ", \"claimed_last_block\": " + std::to_string(f.Claimed_End - 1);
        } else {
            out += ", \"found_by\": \"contents\"";
        }
        out += ", \"kind\": " + std::to_string(e.File_Kind) + ", \"kind_name\": \"" +
               Kind_Name(e.File_Kind) + "\", \"first_block\": " + std::to_string(f.First_Block()) +
               ", \"last_block\": " + std::to_string(e.End_Block - 1) +
               ", \"last_block_bytes\": " + std::to_string(e.Last_Block_Bytes) +
               ", \"confidence\": \"" +
               std::string(f.Recoverable() ? Confidence_Word(f.Sure) : "none") +
               "\", \"recoverable\": " + (f.Recoverable() ? "true" : "false") +
               ", \"reason\": " + Json_Shown_String(f.Why) +
               ", \"unreadable\": " + Json_Block_Ranges(f.Unreadable) + "}";
    }
    return out + (scan.Files.empty() ? "]" : "\n  ]");
}

}  // namespace cli

// psconv check --json: the whole report of one image as a JSON object, its volume and files
// as list writes them (volume_json.h), the report's own fields after them.
#include <string>

#include "cli/check_report.h"
#include "cli/text_out.h"
#include "cli/volume_json.h"
#include "volume/directory.h"

namespace cli {

namespace {

// Appended, not put in front: GCC 12 warns falsely of "x" + std::string (-Wrestrict).
std::string Quoted(std::string_view ascii) {
    std::string out = "\"";
    out += ascii;
    out += '"';
    return out;
}

std::string Problems_Json(const volume::Volume& v, const volume::Health_Report& r) {
    std::string out = "[";
    for (std::size_t i = 0; i < r.Problems.size(); ++i) {
        const auto& p = r.Problems[i];
        out += i ? ",\n    " : "\n    ";
        out +=
            "{\"kind\": " + Quoted(Problem_Key(p.Kind)) + ", \"entry\": " + std::to_string(p.Entry);
        if (p.Entry != 0)
            out += ", \"name\": " + Json_Disk_String(volume::Entry(v, p.Entry).File_Name.View());
        if (p.Other != 0)
            out += ", \"other_entry\": " + std::to_string(p.Other);
        out += ", \"text\": " + Json_Shown_String(Problem_Text(v, p)) + "}";
    }
    return out + (r.Problems.empty() ? "]" : "\n  ]");
}

// The place on the medium, as the fields of its kind.
std::string Place_Json(const volume::Medium_Place& p) {
    switch (p.Kind) {
        case volume::Layout_Kind::Pc_Floppy:
            return ", \"cylinder\": " + std::to_string(p.Cylinder) +
                   ", \"head\": " + std::to_string(p.Head) +
                   ", \"sector\": " + std::to_string(p.Sector);
        case volume::Layout_Kind::Apple_Disk:
            return ", \"track\": " + std::to_string(p.Track) + ", \"sectors\": [" +
                   std::to_string(p.Sectors[0]) + ", " + std::to_string(p.Sectors[1]) + "]";
        case volume::Layout_Kind::Block_File:
            return ", \"offset\": " + std::to_string(p.Offset);
    }
    return {};
}

std::string Unreadable_Json(const volume::Health_Report& r) {
    std::string out = "[";
    for (std::size_t i = 0; i < r.Unreadable.size(); ++i) {
        const auto& s = r.Unreadable[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"block\": " + std::to_string(s.Block) + Place_Json(s.Place) +
               ", \"bios_status\": " + std::to_string(s.BIOS_Status) +
               (s.Beyond_Image ? ", \"beyond_image\": true" : "") +
               ", \"in\": " + Quoted(Location_Key(r, s.Entries, s.Block)) + ", \"entries\": [";
        for (std::size_t k = 0; k < s.Entries.size(); ++k)
            out += (k ? ", " : "") + std::to_string(s.Entries[k]);
        out += "]}";
    }
    return out + (r.Unreadable.empty() ? "]" : "\n  ]");
}

// Each file's fields as list gives them, then its verdict.
std::string Files_Json(const volume::Volume& v, const volume::Health_Report& r) {
    std::string out = "[";
    for (std::size_t i = 0; i < r.Files.size(); ++i) {
        const auto& f = r.Files[i];
        out += i ? ",\n    {" : "\n    {";
        out += File_Json_Fields(v, f.Entry) + ", \"verdict\": " +
               Quoted(f.Sound()     ? "sound"
                      : f.Damaged() ? "damaged"
                                    : "suspect") +
               ", \"damaged\": " + (f.Damaged() ? "true" : "false") +
               ", \"suspect\": " + (f.Suspect ? "true" : "false") +
               ", \"unreadable\": " + Json_Block_Ranges(f.Unreadable) + "}";
    }
    return out + (r.Files.empty() ? "]" : "\n  ]");
}

}  // namespace

std::string Check_Json(const std::string& image, const volume::Volume& v,
                       const volume::Health_Report& r, std::string_view shape_json,
                       const image::Opened_Image* opened) {
    std::string out = "  " + Json_Image_Start(image);
    out += ",\n   \"volume\": " + Volume_Json(v, r.Directory_Read, shape_json, r.Usage);
    out += ",\n   \"files\": " + Files_Json(v, r);
    out += ",\n   \"sound\": " + std::string(r.Sound() ? "true" : "false");
    out += ", \"directory_read\": " + std::string(r.Directory_Read ? "true" : "false");
    out +=
        ", \"directory_bios_status\": " + std::to_string(r.Directory_Read ? 0 : r.Directory_Status);
    out += ",\n   \"problems\": " + Problems_Json(v, r);
    out += ",\n   \"unreadable\": " + Unreadable_Json(r);
    out += Sector_Readings_Json(v, r);
    out += ",\n   \"directory_copies\": " + Copies_Json(r);
    out += ",\n   \"whole_volume_scanned\": " +
           std::string(r.Recovery.Whole_Volume ? "true" : "false") +
           ", \"recoverable\": " + Recoverable_Json(v, r);
    if (const std::string tracks = opened && opened->Sectors ? Tracks_Json(*opened->Sectors) : "";
        !tracks.empty()) {
        out += ",\n   \"image_notes\": [";
        for (std::size_t i = 0; i < opened->Notes.size(); ++i)
            out += (i ? ", " : "") + Json_Host_String(opened->Notes[i]);
        out += "],\n   \"tracks\": " + tracks;
    }
    out += ",\n   \"map\": " + Quoted(Map_Cells(r)) + "}";
    return out;
}

}  // namespace cli

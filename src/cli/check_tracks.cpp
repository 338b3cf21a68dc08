// psconv check of a flux or bitstream image: what each track told beyond its sectors (its
// revolutions, the drive's speed, the data rate, where the flux intervals gather, what the
// track holds that the medium's layout does not expect, what the image said amiss of it), as
// text and as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/text_out.h"

namespace cli {

namespace {

using decode::Finding;

bool Apple(const image::Sector_Map& map) {
    return map.Geometry().Layout == image::Block_Layout::Apple_16;
}

// The facts of every track made, in the medium's order.
std::vector<const image::Track_Facts*> Tracks_Made(const image::Sector_Map& map) {
    std::vector<const image::Track_Facts*> tracks;
    const image::Medium_Geometry g = map.Geometry();
    for (int c = 0; c < g.Cylinders; ++c) {
        for (int h = 0; h < g.Heads; ++h) {
            if (const image::Track_Facts* facts = map.Facts_Of_Track(c, h))
                tracks.push_back(facts);
        }
    }
    return tracks;
}

std::string_view Oddity_Key(Finding kind) {
    switch (kind) {
        case Finding::Missing_Sector:
            return "missing sector";
        case Finding::Unexpected_Sector:
            return "extra sector";
        case Finding::Unexpected_Size:
            return "other size";
        case Finding::Other_Track:
            return "other track";
        case Finding::Duplicate_Id:
            return "duplicate id";
        case Finding::Orphan_Data:
            return "data without id";
        case Finding::Bad_Id:
            return "bad id";
        case Finding::Thirteen_Sector:
            return "13-sector";
    }
    return "";
}

std::string Oddity_Text(const decode::Track_Finding& f, bool apple) {
    const std::string sector = "sector " + std::to_string(f.Address.Sector);
    const char* id = apple ? "an address field" : "an id";
    switch (f.Kind) {
        case Finding::Missing_Sector:
            return "no " + sector;
        case Finding::Unexpected_Sector:
            return "an extra " + sector;
        case Finding::Unexpected_Size:
            return sector + " of " + std::to_string(decode::Sector_Bytes(f.Address.Size_Code)) +
                   " bytes";
        case Finding::Other_Track:
            return std::string(id) + " of " +
                   (apple ? "track " + std::to_string(f.Address.Cylinder)
                          : "cylinder " + std::to_string(f.Address.Cylinder) + " head " +
                                std::to_string(f.Address.Head)) +
                   " (" + sector + ")";
        case Finding::Duplicate_Id:
            return sector + " twice on one revolution";
        case Finding::Orphan_Data:
            return "a data field without " + std::string(id);
        case Finding::Bad_Id:
            return std::string(id) + (apple ? " whose checksum is wrong" : " whose CRC is wrong");
        case Finding::Thirteen_Sector:
            return "a 13-sector disk's address fields";
    }
    return "";
}

// The track's oddities as the text says them: each once, with the revolutions it was seen on
// when more than one.
std::string Oddities_Text(const image::Track_Facts& facts, bool apple) {
    std::vector<std::pair<std::string, int>> said;
    for (const decode::Track_Finding& f : facts.Oddities) {
        const std::string text = Oddity_Text(f, apple);
        bool found = false;
        for (auto& [t, count] : said) {
            if (t == text) {
                ++count;
                found = true;
            }
        }
        if (!found)
            said.push_back({text, 1});
    }
    std::string out;
    for (const auto& [text, count] : said) {
        out += (out.empty() ? "" : "; ") + text;
        if (count > 1)
            out += " (" + std::to_string(count) + " times)";
    }
    if (facts.Oddities_Lost > 0)
        out += "; " + std::to_string(facts.Oddities_Lost) + " more";
    return out;
}

std::string Place_Of(const image::Track_Facts& facts, bool apple) {
    char text[40];
    if (apple)
        std::snprintf(text, sizeof text, "track %2d", facts.Cylinder);
    else
        std::snprintf(text, sizeof text, "cylinder %2d head %d", facts.Cylinder, facts.Head);
    return text;
}

std::string Number(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

void Write_Tracks_Text(std::ostream& out, const image::Sector_Map& map) {
    const std::vector<const image::Track_Facts*> tracks = Tracks_Made(map);
    if (tracks.empty())
        return;
    const bool apple = Apple(map);
    out << "  tracks (" << tracks.size() << " read):\n";
    for (const image::Track_Facts* t : tracks) {
        out << "    " << Place_Of(*t, apple);
        if (t->Revolutions == 0) {
            out << "  not in the image\n";
        } else {
            out << "  " << t->Revolutions << (t->Revolutions == 1 ? " revolution" : " revolutions");
            if (t->Rpm > 0)
                out << "  " << Number(t->Rpm, "%.1f") << " rpm";
            if (t->Data_Rate_Kbps > 0)
                out << "  " << Number(t->Data_Rate_Kbps, "%.1f") << " kbit/s";
            if (!t->Peaks.empty()) {
                out << "  peaks";
                for (const image::Flux_Peak& p : t->Peaks)
                    out << ' ' << Number(p.Microseconds, "%.2f");
                out << " us";
            }
            out << '\n';
        }
        if (!t->Oddities.empty())
            out << "      oddities: " << Oddities_Text(*t, apple) << '\n';
        if (!t->Deleted.empty()) {
            out << "      deleted data:";
            for (std::size_t i = 0; i < t->Deleted.size(); ++i)
                out << (i == 0 ? " sector " : ", ") << int{t->Deleted[i].Sector};
            out << '\n';
        }
        for (const std::string& fault : t->Faults)
            out << "      " << Shown_Path(fault) << '\n';
    }
}

std::string Tracks_Json(const image::Sector_Map& map) {
    const std::vector<const image::Track_Facts*> tracks = Tracks_Made(map);
    if (tracks.empty())
        return {};
    const bool apple = Apple(map);
    std::string out = "[";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const image::Track_Facts& t = *tracks[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"cylinder\": " + std::to_string(t.Cylinder) +
               ", \"head\": " + std::to_string(t.Head) +
               ", \"image_track\": " + std::to_string(t.Image_Track) +
               ", \"revolutions\": " + std::to_string(t.Revolutions) +
               ", \"rpm\": " + (t.Rpm > 0 ? Number(t.Rpm, "%.1f") : "null") +
               ", \"data_rate_kbps\": " +
               (t.Data_Rate_Kbps > 0 ? Number(t.Data_Rate_Kbps, "%.1f") : "null") +
               ", \"peaks\": [";
        for (std::size_t k = 0; k < t.Peaks.size(); ++k) {
            out += (k ? ", " : "") + std::string("{\"us\": ") +
                   Number(t.Peaks[k].Microseconds, "%.2f") +
                   ", \"intervals\": " + std::to_string(t.Peaks[k].Intervals) + "}";
        }
        out += "], \"oddities\": [";
        for (std::size_t k = 0; k < t.Oddities.size(); ++k) {
            const decode::Track_Finding& f = t.Oddities[k];
            out += (k ? ", " : "") + std::string("{\"kind\": \"") +
                   std::string(Oddity_Key(f.Kind)) + "\"";
            if (f.Kind != Finding::Orphan_Data && f.Kind != Finding::Thirteen_Sector) {
                out += ", \"cylinder\": " + std::to_string(f.Address.Cylinder) +
                       ", \"head\": " + std::to_string(f.Address.Head) +
                       ", \"sector\": " + std::to_string(f.Address.Sector) +
                       ", \"size_code\": " + std::to_string(f.Address.Size_Code);
            }
            out += ", \"revolution\": " + std::to_string(f.Read + 1) +
                   ", \"cell\": " + std::to_string(f.Cell) +
                   ", \"text\": " + Json_Shown_String(Oddity_Text(f, apple)) + "}";
        }
        out += "], \"oddities_lost\": " + std::to_string(t.Oddities_Lost) + ", \"deleted\": [";
        for (std::size_t k = 0; k < t.Deleted.size(); ++k)
            out += (k ? ", " : "") + std::to_string(t.Deleted[k].Sector);
        out += "], \"faults\": [";
        for (std::size_t k = 0; k < t.Faults.size(); ++k)
            out += (k ? ", " : "") + Json_Host_String(t.Faults[k]);
        out += "]}";
    }
    return out + "\n  ]";
}

}  // namespace cli

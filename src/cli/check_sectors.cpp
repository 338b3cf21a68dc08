// psconv check's report of how each sector of the medium was read, where that says more
// than the list of unreadable sectors: a sector recovered on a later revolution, good
// copies that disagree, deleted data, and the revolutions that found a sector bad or did not
// find it. Nothing is added for a medium whose every sector read on the first try.
#include <cstdio>
#include <string>

#include "cli/check_report.h"
#include "cli/text_out.h"
#include "image/block_orders.h"
#include "volume/medium_health.h"

namespace cli {

namespace {

using image::Sector_State;

// The sector as DOS 3.3 order numbers it, as the lines of unreadable blocks do.
int Dos_Sector_Of(const image::Sector_Address& at) {
    const int64_t offset = image::Offset_In_Image(image::Block_Order::Dos_33, {0, 0, at.Sector});
    return offset < 0 ? at.Sector : static_cast<int>(offset / image::Half_Block_Bytes);
}

std::string Revolutions(int n) {
    return std::to_string(n) + (n == 1 ? " revolution" : " revolutions");
}

std::string_view State_Key(Sector_State state) {
    switch (state) {
        case Sector_State::Read:
            return "read";
        case Sector_State::Recovered:
            return "recovered";
        case Sector_State::Conflict:
            return "conflict";
        case Sector_State::Bad:
            return "bad";
        case Sector_State::Missing:
            return "missing";
    }
    return "";
}

int Told(const image::Sector_Survey& survey) {
    int told = 0;
    for (const auto& sector : survey.Sectors)
        told += volume::Worth_Telling(sector.Record);
    return told;
}

}  // namespace

std::string Sector_Place_Text(const image::Sector_Survey& survey,
                              const image::Surveyed_Sector& sector) {
    char text[64];
    if (survey.Layout == image::Block_Layout::Apple_16) {
        std::snprintf(text, sizeof text, "track %2d sector %2d", sector.At.Cylinder,
                      Dos_Sector_Of(sector.At));
    } else {
        std::snprintf(text, sizeof text, "cylinder %2d head %d sector %2d", sector.At.Cylinder,
                      sector.At.Head, sector.At.Sector);
    }
    return text;
}

std::string Reading_Text(const image::Sector_Record& r) {
    std::string text;
    switch (r.State) {
        case Sector_State::Read:
            text = r.Reads > 1 ? "read on the first of " + Revolutions(r.Reads)
                               : "read on the first revolution";
            break;
        case Sector_State::Recovered:
            text = "recovered on revolution " + std::to_string(r.Good_Read) + " of " +
                   std::to_string(r.Reads);
            break;
        case Sector_State::Conflict:
            text = "good copies that disagree: revolution " + std::to_string(r.Good_Read) +
                   "'s of " + std::to_string(r.Reads) + " is used";
            break;
        case Sector_State::Bad:
            text = r.Seen >= r.Reads ? "bad in all " + Revolutions(r.Reads)
                                     : "bad in the " + std::to_string(r.Seen) + " of " +
                                           Revolutions(r.Reads) + " that found it";
            break;
        case Sector_State::Missing:
            text = r.Seen > 0 ? "missing: its ID on " + std::to_string(r.Seen) + " of " +
                                    Revolutions(r.Reads) + ", no data"
                              : "missing on all " + Revolutions(r.Reads);
            break;
    }
    return r.Deleted ? text + ", deleted data" : text;
}

void Write_Sector_Readings_Text(std::ostream& out, const volume::Volume& v,
                                const volume::Health_Report& r) {
    const int told = Told(r.Sectors);
    if (told == 0)
        return;
    out << "  sectors not simply read on the first revolution (" << told << " of "
        << r.Sectors.Sectors.size() << "):\n";
    const bool halves = r.Sectors.Layout == image::Block_Layout::Apple_16;
    for (const auto& sector : r.Sectors.Sectors) {
        if (!volume::Worth_Telling(sector.Record))
            continue;
        char block[32];
        std::snprintf(block, sizeof block, "block %4d%s", sector.Of.Block,
                      !halves               ? ""
                      : sector.Of.Part == 0 ? " (first half)"
                                            : " (second half)");
        out << "    " << Sector_Place_Text(r.Sectors, sector) << "  " << block << "  "
            << Reading_Text(sector.Record) << "  in " << Block_Location_Text(v, r, sector.Of.Block)
            << '\n';
    }
}

std::string Sector_Summary_Text(const volume::Health_Report& r) {
    const int recovered = r.Sectors.Count(Sector_State::Recovered);
    const int conflict = r.Sectors.Count(Sector_State::Conflict);
    if (recovered == 0 && conflict == 0)
        return {};
    std::string text = "; sectors: ";
    if (recovered > 0)
        text += std::to_string(recovered) + " recovered on a later revolution";
    if (conflict > 0) {
        text += (recovered > 0 ? ", " : "") + std::to_string(conflict) +
                " with good copies that disagree";
    }
    return text;
}

std::string Sector_Readings_Json(const volume::Volume& v, const volume::Health_Report& r) {
    const image::Sector_Survey& survey = r.Sectors;
    if (Told(survey) == 0)
        return {};
    int deleted = 0;
    for (const auto& sector : survey.Sectors)
        deleted += sector.Record.Deleted;
    std::string out = ",\n   \"sectors\": {\"count\": " + std::to_string(survey.Sectors.size());
    for (const Sector_State state :
         {Sector_State::Read, Sector_State::Recovered, Sector_State::Conflict, Sector_State::Bad,
          Sector_State::Missing}) {
        out += ", \"";
        out += State_Key(state);
        out += "\": " + std::to_string(survey.Count(state));
    }
    out += ", \"deleted\": " + std::to_string(deleted) + ", \"told\": [";
    bool first = true;
    for (const auto& sector : survey.Sectors) {
        const image::Sector_Record& record = sector.Record;
        if (!volume::Worth_Telling(record))
            continue;
        out += first ? "\n    " : ",\n    ";
        first = false;
        if (survey.Layout == image::Block_Layout::Apple_16) {
            out += "{\"track\": " + std::to_string(sector.At.Cylinder) +
                   ", \"sector\": " + std::to_string(Dos_Sector_Of(sector.At)) +
                   ", \"physical_sector\": " + std::to_string(sector.At.Sector) +
                   ", \"block\": " + std::to_string(sector.Of.Block) +
                   ", \"half\": " + std::to_string(sector.Of.Part);
        } else {
            out += "{\"cylinder\": " + std::to_string(sector.At.Cylinder) +
                   ", \"head\": " + std::to_string(sector.At.Head) +
                   ", \"sector\": " + std::to_string(sector.At.Sector) +
                   ", \"block\": " + std::to_string(sector.Of.Block);
        }
        const std::vector<uint16_t> entries = Entries_Holding(v, r, sector.Of.Block);
        out += ", \"state\": \"";
        out += State_Key(record.State);
        out += "\", \"bios_status\": " + std::to_string(record.Status) +
               ", \"deleted\": " + (record.Deleted ? "true" : "false") +
               ", \"reads\": " + std::to_string(record.Reads) +
               ", \"seen\": " + std::to_string(record.Seen) +
               ", \"good_read\": " + std::to_string(record.Good_Read) +
               ", \"text\": " + Json_Shown_String(Reading_Text(record)) + ", \"in\": \"" +
               std::string(Location_Key(r, entries, sector.Of.Block)) + "\", \"entries\": [";
        for (std::size_t k = 0; k < entries.size(); ++k)
            out += (k ? ", " : "") + std::to_string(entries[k]);
        out += "]}";
    }
    return out + "\n  ]}";
}

}  // namespace cli

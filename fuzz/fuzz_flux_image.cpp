// A flux or bitstream image's reader (FLUX_FORMAT: SCP, a KryoFlux stream, HFE or WOZ) over
// a file of any content, opened as Open_Image opens it, then every sector of the medium read
// (so every track the image holds decoded) and every track's facts looked over.
//   the input   the file, whole
//
// Promises checked: an image that does not open gives one line naming the file; a sector
// reads (status 0) exactly when a good copy of it was found, at the size asked for, after
// no more reads than a track merges; a track's facts hold no more revolutions, oddities and
// peaks than the decoding keeps, and finite measures.

#include <cmath>
#include <string>
#include <vector>

#include "fail.h"
#include "image/flux_peaks.h"
#include "image/image_readers.h"

namespace {

using image::Sector_State;

void Check_Sector(const image::Sector_Record& r, std::size_t size) {
    const bool good = r.State == Sector_State::Read || r.State == Sector_State::Recovered ||
                      r.State == Sector_State::Conflict;
    if (good != (r.Status == 0))
        fuzz::Fail("a sector's status and its state disagree");
    if (good && static_cast<std::size_t>(r.Bytes) != size)
        fuzz::Fail("a sector read at another size than asked for");
    if (r.Reads > decode::Max_Merged_Reads || r.Seen > r.Reads || r.Good_Read > r.Reads)
        fuzz::Fail("a sector read on more revolutions than were merged");
    if (good != (r.Good_Read != 0))
        fuzz::Fail("a good sector without the revolution it was read on");
}

void Check_Facts(const image::Track_Facts& f) {
    if (f.Revolutions > decode::Max_Merged_Reads ||
        f.Oddities.size() > static_cast<std::size_t>(decode::Max_Findings) ||
        f.Peaks.size() > static_cast<std::size_t>(image::Flux_Histogram::Max_Peaks))
        fuzz::Fail("a track's facts hold more than the decoding keeps");
    if (!std::isfinite(f.Rpm) || f.Rpm < 0 || !std::isfinite(f.Data_Rate_Kbps) ||
        f.Data_Rate_Kbps < 0)
        fuzz::Fail("a track's measures are not numbers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A name that is no KryoFlux track's: the stream is a set of its own, no directory read.
    static const std::string name = "fuzz.image";
    std::vector<uint8_t> content(data, data + size);
    const image::Format_Row& row = image::Row_Of(image::Image_Format::FLUX_FORMAT);
    const image::Image_Host host;
    const image::Format_File file{name, content, size, true, host};
    const image::Sectors_Result opened = row.Open(row, file);
    if (!opened.Map) {
        if (opened.Error.empty() || opened.Error.find('\n') != std::string::npos ||
            opened.Error.rfind(name + ": ", 0) != 0)
            fuzz::Fail("a refusal that is not one line naming the image: " + opened.Error);
        return 0;
    }
    image::Sector_Map& map = *opened.Map;
    const image::Medium_Geometry g = map.Geometry();
    std::vector<uint8_t> sector(static_cast<std::size_t>(g.Sector_Bytes));
    for (int c = 0; c < g.Cylinders; ++c) {
        for (int h = 0; h < g.Heads; ++h) {
            for (int s = g.First_Sector; s < g.First_Sector + g.Sectors; ++s)
                Check_Sector(map.Read({c, h, s}, sector), sector.size());
            const image::Track_Facts* facts = map.Facts_Of_Track(c, h);
            if (facts == nullptr)
                fuzz::Fail("a track read, but no facts of it");
            Check_Facts(*facts);
        }
    }
    return 0;
}

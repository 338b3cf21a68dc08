#include "image/sector_survey.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace image {

int Sector_Survey::Count(Sector_State state) const {
    return static_cast<int>(std::count_if(Sectors.begin(), Sectors.end(),
                                          [&](const auto& s) { return s.Record.State == state; }));
}

Sector_Survey Survey_Sectors(Sector_Map& map, Block_Layout layout, int tries, bool keep_bytes) {
    Sector_Survey survey;
    survey.Geometry = map.Geometry();
    survey.Layout = layout;
    const Medium_Geometry& g = survey.Geometry;
    const auto size = static_cast<std::size_t>(std::max(0, g.Sector_Bytes));
    const auto count = static_cast<std::size_t>(std::max(0, g.Cylinders)) *
                       static_cast<std::size_t>(std::max(0, g.Heads)) *
                       static_cast<std::size_t>(std::max(0, g.Sectors));
    survey.Sectors.reserve(count);
    if (keep_bytes)
        survey.Bytes.assign(count * size, 0);
    std::vector<uint8_t> buffer(size);
    for (int c = 0; c < g.Cylinders; ++c) {
        for (int h = 0; h < g.Heads; ++h) {
            for (int id = g.First_Sector; id < g.First_Sector + g.Sectors; ++id) {
                const Sector_Address at{c, h, id};
                Sector_Record record;
                for (int t = 0; t < std::max(tries, 1); ++t) {
                    record = map.Read(at, buffer);
                    if (!Sector_Survey::Unread(record))
                        break;
                }
                if (keep_bytes && !Sector_Survey::Unread(record))
                    std::memcpy(survey.Bytes.data() + survey.Sectors.size() * size, buffer.data(),
                                size);
                survey.Sectors.push_back({at, record, Block_Of_Sector(layout, at)});
            }
        }
    }
    return survey;
}

}  // namespace image

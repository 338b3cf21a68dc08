#include "image/sector_survey.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace image {

int Sector_Survey::Count(Sector_State state) const {
    return static_cast<int>(std::count_if(Sectors.begin(), Sectors.end(),
                                          [&](const auto& s) { return s.Record.State == state; }));
}

Sector_Survey Sectors_Of(const Medium_Geometry& g, Block_Layout layout) {
    Sector_Survey survey;
    survey.Geometry = g;
    survey.Layout = layout;
    survey.Sectors.reserve(static_cast<std::size_t>(std::max(0, g.Cylinders)) *
                           static_cast<std::size_t>(std::max(0, g.Heads)) *
                           static_cast<std::size_t>(std::max(0, g.Sectors)));
    Sector_Record first;
    first.Bytes = g.Sector_Bytes;
    for (int c = 0; c < g.Cylinders; ++c) {
        for (int h = 0; h < g.Heads; ++h) {
            for (int id = g.First_Sector; id < g.First_Sector + g.Sectors; ++id) {
                const Sector_Address at{c, h, id};
                survey.Sectors.push_back({at, first, Block_Of_Sector(layout, at)});
            }
        }
    }
    return survey;
}

Sector_Survey Survey_Sectors(Sector_Map& map, Block_Layout layout, int tries, bool keep_bytes) {
    Sector_Survey survey = Sectors_Of(map.Geometry(), layout);
    const auto size = static_cast<std::size_t>(std::max(0, survey.Geometry.Sector_Bytes));
    if (keep_bytes)
        survey.Bytes.assign(survey.Sectors.size() * size, 0);
    std::vector<uint8_t> buffer(size);
    for (std::size_t i = 0; i < survey.Sectors.size(); ++i) {
        Surveyed_Sector& sector = survey.Sectors[i];
        for (int t = 0; t < std::max(tries, 1); ++t) {
            sector.Record = map.Read(sector.At, buffer);
            if (!Sector_Survey::Unread(sector.Record))
                break;
        }
        if (keep_bytes && !Sector_Survey::Unread(sector.Record))
            std::memcpy(survey.Bytes.data() + i * size, buffer.data(), size);
    }
    return survey;
}

}  // namespace image

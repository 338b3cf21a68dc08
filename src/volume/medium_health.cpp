#include "volume/medium_health.h"

#include "image/reading_sectors.h"
#include "volume/health_check.h"
#include "volume/open_volume.h"

namespace volume {

namespace {

// The survey a drive's blocks gave: each sector read, or failed with its block's status.
image::Sector_Survey Survey_Of_Blocks(const image::Medium_Geometry& geometry,
                                      image::Block_Layout layout,
                                      const std::vector<Unreadable_Sector>& unreadable) {
    image::Sector_Survey survey = image::Sectors_Of(geometry, layout);
    for (image::Surveyed_Sector& sector : survey.Sectors) {
        for (const Unreadable_Sector& bad : unreadable) {
            if (bad.Block == sector.Of.Block)
                sector.Record = image::Record_Of_Read(bad.BIOS_Status, geometry.Sector_Bytes);
        }
    }
    return survey;
}

}  // namespace

image::Sector_Survey Survey_Medium(const Opened_Volume& opened,
                                   const std::vector<Unreadable_Sector>& unreadable) {
    image::Reading_Sectors sectors(opened.Image, opened.Shape.Reading);
    if (sectors.Map() == nullptr || sectors.Layout() == image::Block_Layout::Linear)
        return {};
    // Reading a drive again would cost as long as the check did, and find the same.
    if (opened.Image.Device)
        return Survey_Of_Blocks(sectors.Map()->Geometry(), sectors.Layout(), unreadable);
    return image::Survey_Sectors(*sectors.Map(), sectors.Layout(), 1, false);
}

bool Worth_Telling(const image::Sector_Record& record) {
    using image::Sector_State;
    switch (record.State) {
        case Sector_State::Read:
            return record.Deleted;
        case Sector_State::Recovered:
        case Sector_State::Conflict:
            return true;
        case Sector_State::Bad:
            return record.Deleted || record.Reads > 1;
        case Sector_State::Missing:
            return record.Reads > 1 || record.Seen > 0;
    }
    return false;
}

}  // namespace volume

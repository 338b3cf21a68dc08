#include "platform/address_space.h"

#include <stdexcept>

namespace platform {

uint16_t Address_Space::New_Segment() {
    if (Segment_Count_ == Max_Segments) {
        throw std::logic_error("Address_Space: too many segments");
    }
    // Segments of a real PC start at paragraph boundaries; the values only need to differ.
    const auto segment = static_cast<uint16_t>(0x1000 * (Segment_Count_ + 1));
    Segments_[Segment_Count_++] = {segment, 0};
    return segment;
}

uint16_t Address_Space::Place(uint16_t segment, void* object, std::size_t size) {
    auto* bytes = static_cast<uint8_t*>(object);
    for (int i = 0; i < Placement_Count_; ++i) {
        if (Placements_[i].Object == bytes && Placements_[i].Segment == segment) {
            return Placements_[i].Offset;
        }
    }
    Segment_Fill* fill = nullptr;
    for (int i = 0; i < Segment_Count_; ++i) {
        if (Segments_[i].Segment == segment)
            fill = &Segments_[i];
    }
    if (fill == nullptr)
        throw std::logic_error("Address_Space: unknown segment");
    // Offset 0 stays unused, so that a zero offset never names a buffer by accident.
    const uint32_t offset = fill->Next_Offset == 0 ? 16 : fill->Next_Offset;
    if (offset + size > 0x10000 || Placement_Count_ == Max_Placements) {
        throw std::logic_error("Address_Space: segment full");
    }
    Placements_[Placement_Count_++] = {segment, static_cast<uint16_t>(offset), size, bytes};
    // Keep every object on a paragraph boundary, as a linker would align it.
    fill->Next_Offset = (offset + static_cast<uint32_t>(size) + 15) & ~uint32_t{15};
    return static_cast<uint16_t>(offset);
}

uint8_t* Address_Space::Resolve(uint16_t segment, uint16_t offset, std::size_t length) const {
    for (int i = 0; i < Placement_Count_; ++i) {
        const Placement& p = Placements_[i];
        if (p.Segment != segment || offset < p.Offset)
            continue;
        const std::size_t start = offset - p.Offset;
        if (start < p.Size && length <= p.Size - start)
            return p.Object + start;
        if (start == p.Size && length == 0)
            return p.Object + start;
    }
    return nullptr;
}

uint8_t* Address_Space::Resolve_Rest(uint16_t segment, uint16_t offset,
                                     std::size_t& available) const {
    for (int i = 0; i < Placement_Count_; ++i) {
        const Placement& p = Placements_[i];
        if (p.Segment != segment || offset < p.Offset)
            continue;
        const std::size_t start = offset - p.Offset;
        if (start < p.Size) {
            available = p.Size - start;
            return p.Object + start;
        }
    }
    available = 0;
    return nullptr;
}

}  // namespace platform

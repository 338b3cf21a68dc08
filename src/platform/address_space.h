#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The real-mode memory of the emulated PC, as far as the services see it. The program's
// buffers stay ordinary C++ objects; "linking" one places it in a segment at an offset, so
// that a segment:offset pair in a register record reaches it. The services resolve every
// address they are handed and refuse one that does not lie wholly inside one placed object,
// so no service ever reads or writes outside a buffer.
class Address_Space {
  public:
    static constexpr int Max_Segments = 8;
    static constexpr int Max_Placements = 32;

    // A new, empty segment. Segment numbers are arbitrary non-zero values.
    uint16_t New_Segment();

    // Places size bytes of object in segment after what is there already, and gives the
    // offset. Placing the same object again gives its first offset.
    uint16_t Place(uint16_t segment, void* object, std::size_t size);

    // The host address of length bytes at segment:offset, or nullptr when they do not lie
    // wholly inside one placed object.
    uint8_t* Resolve(uint16_t segment, uint16_t offset, std::size_t length) const;
    // The host address of the byte at segment:offset and, in available, how many bytes from
    // there the placed object that holds it has; nullptr when none holds it.
    uint8_t* Resolve_Rest(uint16_t segment, uint16_t offset, std::size_t& available) const;

  private:
    struct Placement {
        uint16_t Segment;
        uint16_t Offset;
        std::size_t Size;
        uint8_t* Object;
    };
    struct Segment_Fill {
        uint16_t Segment;
        uint32_t Next_Offset;
    };
    Segment_Fill Segments_[Max_Segments] = {};
    int Segment_Count_ = 0;
    Placement Placements_[Max_Placements] = {};
    int Placement_Count_ = 0;
};

}  // namespace platform

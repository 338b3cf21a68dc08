#include <algorithm>

#include "convert/layouts.h"
#include "convert/steps.h"
#include "volume/streams.h"

// The SA side of the product. Every table below is one section of a record as the p-System
// version stores it, read front to back; the DOS version reads the converted bytes at
// fixed offsets, so a step moved or left out shifts every field after it. The offset
// totals of each section and the version quirks are in data-file-notes.md.

namespace convert {

namespace {

// Version 7 files lack the setup's field at source offset 232 and its sections F and G,
// and the data file's fields after the record word count: defaults go out in their place.
constexpr uint16_t First_Release = 7;
// Version 8 files hold a two-byte word where later versions hold a ten-byte field.
constexpr uint16_t Placeholder_Release = 8;

// Setup, section A, up to the field that version 7 lacks. Source -> output offsets count
// from the start of each section.
constexpr Step Sa_Setup_A_Head[] = {
    Copy(10),        // 0 -> 0
    Narrow(10),      // 10 -> 10
    Put(0),          // 20 -> 15
    Narrow(4),       // 20 -> 16
    Narrow(2),       // 24 -> 18
    Unpack_Six(10),  // 26 -> 19
    Table(168),      // 36 -> 49: 167 bytes, the 168th is the next step's
    Copy_Byte(),     // 203 -> 240
    Narrow(24),      // 204 -> 241
    Narrow(2),       // 228 -> 253
    Copy(2),         // 230 -> 254
};
// Setup, section A, source offset 232: the field, or for version 7 its default.
constexpr Step Sa_Setup_A_Field_232[] = {
    Copy(2),  // 232 -> 256
};
constexpr Step Sa_Setup_A_Field_232_Default[] = {
    Put(255),  // 232 -> 256
    Put(0),    // 232 -> 257
};
// Setup, section A, the rest.
constexpr Step Sa_Setup_A_Tail[] = {
    Narrow(4),  // 234 (232 in version 7) -> 258; ends at 238 (236) -> 260
};

// Setup, section B: one group of the list. Its word, when not 0, says another follows.
constexpr Step Sa_Setup_Group[] = {
    Word(),      // 0 -> 0
    Narrow(10),  // 2 -> 2
    Put(0),      // 12 -> 7
    Copy(30),    // 12 -> 8; ends at 42 -> 38
};

// Setup, section C.
constexpr Step Sa_Setup_C[] = {
    Copy(20),    // 0 -> 0
    Narrow(2),   // 20 -> 20
    Copy(2),     // 22 -> 21
    Narrow(28),  // 24 -> 23
    Copy(10),    // 52 -> 37; ends at 62 -> 47
};

// Setup, section D: one of its 15 repetitions.
constexpr int Sa_Setup_D_Repeats = 15;
constexpr Step Sa_Setup_D[] = {
    Narrow(4),       // 0 -> 0
    Copy(2),         // 4 -> 2
    Low_Bit(),       // 6 -> 4
    Skip(1),         // 7 -> 5: the high byte of the same word...
    Put(0),          // 8 -> 5: ...goes out as 0
    Copy(2),         // 8 -> 6
    Narrow(4),       // 10 -> 8
    Unpack_Four(2),  // 14 -> 10
    Copy(2),         // 16 -> 14
    Narrow(4),       // 18 -> 16
    Unpack_Four(2),  // 22 -> 18
    Copy(4),         // 24 -> 22
    Narrow(6),       // 28 -> 26
    Put(0),          // 34 -> 29
    Copy(6),         // 34 -> 30
    Copy(40),        // 40 -> 36; ends at 80 -> 76
};

// Setup, section E.
constexpr Step Sa_Setup_E[] = {
    Copy(4),     // 0 -> 0
    Narrow(2),   // 4 -> 4
    Copy(2),     // 6 -> 5
    Narrow(12),  // 8 -> 7
    Copy(4),     // 20 -> 13
    Narrow(2),   // 24 -> 17
    Copy(2),     // 26 -> 18
    Narrow(2),   // 28 -> 20
    Put(0, 6),   // 30 -> 21
    Copy(34),    // 30 -> 27
    Copy(40),    // 64 -> 61; ends at 104 -> 101
};

// Setup, section F: a ten-byte field; version 7 has none and ends here, version 8 has its
// two-byte placeholder.
constexpr Step Sa_Setup_F_First_Release[] = {
    Put(0, 10),  // 0 -> 0
};
constexpr Step Sa_Setup_F_Placeholder[] = {
    Skip(2),              // 0 -> 0
    String("Any Value"),  // 2 -> 0; ends at 2 -> 10
};
constexpr Step Sa_Setup_F[] = {
    Copy(10),  // 0 -> 0
};

// Setup, section G, with the DOS version's new fields at its end.
constexpr Step Sa_Setup_G[] = {
    Narrow(2),            // 0 -> 0
    Copy(340),            // 2 -> 1
    Narrow(8),            // 342 -> 341
    Put(0, 2),            // 350 -> 345
    String("100.0"),      // 350 -> 347
    Put(1),               // 350 -> 353
    Put(0),               // 350 -> 354
    Put(9),               // 350 -> 355
    String("Any Value"),  // 350 -> 356
    String("Any Value"),  // 350 -> 366; ends at 350 -> 376
};

// Data, section A: the record range F to L and the record word count N, then the fields
// that version 7 lacks.
constexpr Step Sa_Data_A_Head[] = {
    Word(),     // 0 -> 0: F
    Word(),     // 2 -> 2: L
    Narrow(2),  // 4 -> 4
    Word(),     // 6 -> 5: N
    Put(0, 5),  // 8 -> 7
    Put(2),     // 8 -> 12
    Put(0),     // 8 -> 13
};
constexpr Step Sa_Data_A_Tail[] = {
    Narrow(2),  // 8 -> 14
    Copy(90),   // 10 -> 15; ends at 100 -> 105
};
constexpr Step Sa_Data_A_Tail_Default[] = {
    Put(255),  // 8 -> 14; ends at 8 -> 15
};

}  // namespace

void Convert_SA_Setup(volume::Volume& v) {
    const uint16_t version = v.Conversion.File_Version;
    if (!Run_Steps(v, Sa_Setup_A_Head))
        return;
    if (!Run_Steps(v, version == First_Release ? std::span<const Step>(Sa_Setup_A_Field_232_Default)
                                               : std::span<const Step>(Sa_Setup_A_Field_232))) {
        return;
    }
    if (!Run_Steps(v, Sa_Setup_A_Tail))
        return;

    int16_t group_word = 0;
    do {
        if (!Run_Steps(v, Sa_Setup_Group, &group_word))
            return;
    } while (group_word != 0);

    if (!Run_Steps(v, Sa_Setup_C))
        return;
    for (int i = 0; i < Sa_Setup_D_Repeats; ++i) {
        if (!Run_Steps(v, Sa_Setup_D))
            return;
    }
    if (!Run_Steps(v, Sa_Setup_E))
        return;

    if (version == First_Release) {
        Run_Steps(v, Sa_Setup_F_First_Release);
        return;
    }
    if (!Run_Steps(v, version == Placeholder_Release ? std::span<const Step>(Sa_Setup_F_Placeholder)
                                                     : std::span<const Step>(Sa_Setup_F))) {
        return;
    }
    Run_Steps(v, Sa_Setup_G);
}

void Convert_SA_Data(volume::Volume& v) {
    int16_t words[3] = {};
    if (!Run_Steps(v, Sa_Data_A_Head, words))
        return;
    const int16_t first = words[0], last = words[1], n = words[2];
    if (!Run_Steps(v, v.Conversion.File_Version == First_Release
                          ? std::span<const Step>(Sa_Data_A_Tail_Default)
                          : std::span<const Step>(Sa_Data_A_Tail))) {
        return;
    }

    // Section B: records F to L of N words and a flag byte each, copied as they are. A
    // block write that fails stops the copy after its record; only the record that fills
    // the output block can make one, so the records up to it go in one run.
    const int16_t record_size = static_cast<int16_t>(2 * n + 1);
    if (record_size < 1)
        return;
    for (int32_t left = int32_t{last} - first + 1; left > 0;) {
        const uint16_t at = v.Conversion.Out_Index;
        const int32_t room = at >= 1 && at <= 512 ? 513 - at : 512;
        const int32_t records = std::min(left, (room + record_size - 1) / record_size);
        volume::Copy_Bytes(v, records * record_size);
        if (v.Conversion.Write_Failed())
            return;
        left -= records;
    }
}

}  // namespace convert

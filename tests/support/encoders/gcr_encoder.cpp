#include "gcr_encoder.h"

#include "decode/gcr.h"

namespace encoders {

namespace {

// A sync nibble: FF and two zero bits, which the reader's shift register drops.
void Syncs(Cells& cells, int count) {
    for (int i = 0; i < count; ++i)
        cells.Put(0xFF << 2, 10);
}

void Nibble(Cells& cells, uint8_t nibble) {
    cells.Put(nibble, 8);
}

void Four_And_Four(Cells& cells, uint8_t value) {
    Nibble(cells, static_cast<uint8_t>((value >> 1) | 0xAA));
    Nibble(cells, static_cast<uint8_t>(value | 0xAA));
}

void Epilogue(Cells& cells) {
    Nibble(cells, 0xDE);
    Nibble(cells, 0xAA);
    Nibble(cells, 0xEB);
}

void Data_Field(Cells& cells, const Gcr_Sector& s) {
    uint8_t values[decode::Gcr_Data_Values] = {};
    for (int i = 0; i < 256; ++i) {
        const int two = s.Bytes[i] & 3;
        const int swapped = ((two & 1) << 1) | (two >> 1);
        values[i % decode::Gcr_Two_Bit_Values] |=
            static_cast<uint8_t>(swapped << (2 * (i / decode::Gcr_Two_Bit_Values)));
        values[decode::Gcr_Two_Bit_Values + i] = static_cast<uint8_t>(s.Bytes[i] >> 2);
    }
    Nibble(cells, 0xD5);
    Nibble(cells, 0xAA);
    Nibble(cells, 0xAD);
    uint8_t last = 0;
    for (uint8_t v : values) {
        Nibble(cells, decode::Gcr_62_Nibbles[v ^ last]);
        last = v;
    }
    Nibble(cells, decode::Gcr_62_Nibbles[(last ^ (s.Bad_Data_Checksum ? 1 : 0)) & 0x3F]);
    Epilogue(cells);
}

}  // namespace

Cells Encode_Gcr_Track(const Gcr_Track& track) {
    Cells cells;
    Syncs(cells, track.Gap1_Syncs);
    for (const Gcr_Sector& s : track.Sectors) {
        if (!s.No_Address) {
            const uint8_t t = s.Track.value_or(track.Track);
            Nibble(cells, 0xD5);
            Nibble(cells, 0xAA);
            Nibble(cells, track.Thirteen_Sector ? 0xB5 : 0x96);
            Four_And_Four(cells, track.Volume);
            Four_And_Four(cells, t);
            Four_And_Four(cells, s.Physical);
            Four_And_Four(cells, static_cast<uint8_t>(track.Volume ^ t ^ s.Physical ^
                                                      (s.Bad_Address_Checksum ? 1 : 0)));
            Epilogue(cells);
        }
        Syncs(cells, track.Gap2_Syncs);
        if (!s.No_Data)
            Data_Field(cells, s);
        Syncs(cells, track.Gap3_Syncs);
    }
    return cells;
}

}  // namespace encoders

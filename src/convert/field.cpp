#include "convert/field.h"

#include <algorithm>

#include "convert/text.h"
#include "volume/streams.h"

namespace convert {

namespace {

// Each pass takes the whole words that the source block still holds, as far as the output
// block takes their low bytes; a word split between two blocks goes a byte at a time.
void Narrow(volume::Volume& v, int16_t len) {
    int words = len / 2;
    while (words > 0) {
        uint16_t have = 0, room = 0;
        const uint8_t* from = volume::Source_Run(v, have);
        uint8_t* to = volume::Output_Room(v, room);
        if (have < 2) {
            volume::Put_Byte(v, volume::Get_Byte(v));
            volume::Get_Byte(v);
            --words;
            continue;
        }
        const int n = std::min({words, have / 2, int{room}});
        for (int i = 0; i < n; ++i)
            to[i] = from[2 * i];
        volume::Take_Source(v, static_cast<uint16_t>(2 * n));
        volume::Fill_Output(v, static_cast<uint16_t>(n));
        words -= n;
    }
}

void Copy(volume::Volume& v, int16_t len) {
    volume::Copy_Bytes(v, len);
}

void Unpack_Six(volume::Volume& v, int16_t len) {
    // Versions before 10 had no use for bit 4; their files may hold anything there.
    const bool Has_Bit_4 = static_cast<int16_t>(v.Conversion.File_Version) >= 10;
    for (int i = 0; i < len / 2; ++i) {
        const uint8_t b = volume::Get_Byte(v);
        volume::Get_Byte(v);
        const uint8_t t = (b / 4) & 3;
        volume::Put_Byte(v, b & 1);
        volume::Put_Byte(v, (b / 2) & 1);
        volume::Put_Byte(v, t);
        volume::Put_Byte(v, (t == 0 || !Has_Bit_4) ? 0 : (b / 16) & 1);
        volume::Put_Byte(v, (b / 32) & 1);
        volume::Put_Byte(v, 0);
    }
}

// Twelve entries; the byte between two entries is copied, the one after the last is the
// layout's. The entry word is taken as signed and divided as such, so a word with bit 15
// set does not give its plain bits: the DOS product was written against exactly these
// values.
void Table(volume::Volume& v) {
    for (int r = 1; r <= 12; ++r) {
        if (r > 1)
            volume::Put_Byte(v, volume::Get_Byte(v));
        const uint8_t lo = volume::Get_Byte(v);
        const uint8_t hi = volume::Get_Byte(v);
        const int16_t w = static_cast<int16_t>(lo | (hi << 8));
        volume::Put_Byte(v, static_cast<uint8_t>(w & 1));
        volume::Put_Byte(v, static_cast<uint8_t>((w / 2) & 3));
        volume::Put_Byte(v, static_cast<uint8_t>((w / 8) & 127));
        volume::Put_Byte(v, static_cast<uint8_t>((w / 1024) & 31));
        volume::Put_Byte(v, volume::Get_Byte(v) & 63);
        Copy(v, 10);
    }
}

void Unpack_Four(volume::Volume& v) {
    const uint8_t b = volume::Get_Byte(v);
    volume::Get_Byte(v);
    volume::Put_Byte(v, b & 1);
    volume::Put_Byte(v, (b / 2) & 1);
    volume::Put_Byte(v, (b / 4) & 3);
    volume::Put_Byte(v, (b / 16) & 15);
}

// 512 stands for "the block has just been written": the zero fill adds nothing then.
void Zero(volume::Volume& v, int16_t len) {
    if (len != 512)
        volume::Put_Repeated(v, 0, len);
}

}  // namespace

void Convert_Field(volume::Volume& v, int16_t len, Field_Kind kind) {
    switch (kind) {
        case Field_Kind::Field_Narrow:
            Narrow(v, len);
            break;
        case Field_Kind::Field_Copy:
            Copy(v, len);
            break;
        case Field_Kind::Field_Unpack_Six:
            Unpack_Six(v, len);
            break;
        case Field_Kind::Field_Table:
            Table(v);
            break;
        case Field_Kind::Field_Unpack_Four:
            Unpack_Four(v);
            break;
        case Field_Kind::Field_Zero:
            Zero(v, len);
            break;
        case Field_Kind::Field_Text:
            Expand_Text(v);
            break;
    }
}

}  // namespace convert

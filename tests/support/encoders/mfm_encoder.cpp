#include "mfm_encoder.h"

#include "decode/crc16.h"

namespace encoders {

namespace {

constexpr uint16_t A1_Sync = 0x4489;  // A1 without one clock
constexpr uint16_t C2_Sync = 0x5224;  // C2 without one clock: the index mark's
constexpr uint8_t Gap = 0x4E;

class Mfm_Writer {
  public:
    explicit Mfm_Writer(Cells& cells) : Cells_(cells) {}

    // A clock cell is one between two zero data bits.
    void Byte(uint8_t b) {
        for (int i = 7; i >= 0; --i) {
            const bool data = (b >> i) & 1;
            Cells_.Put(!Last_Data_ && !data, 1);
            Cells_.Put(data, 1);
            Last_Data_ = data;
        }
    }
    void Bytes(uint8_t b, int count) {
        for (int i = 0; i < count; ++i)
            Byte(b);
    }
    void Sync(uint16_t cells) {
        Cells_.Put(cells, 16);
        Last_Data_ = cells & 1;
    }

  private:
    Cells& Cells_;
    bool Last_Data_ = false;
};

// Three syncs, the mark and the field, then their CRC (made wrong on demand).
void Field(Mfm_Writer& w, uint8_t mark, std::span<const uint8_t> bytes, bool bad_crc,
           std::span<const uint8_t> written) {
    w.Bytes(0x00, 12);
    uint16_t crc = decode::Crc16_Start;
    for (int i = 0; i < 3; ++i) {
        w.Sync(A1_Sync);
        crc = decode::Crc16_Byte(crc, 0xA1);
    }
    w.Byte(mark);
    crc = decode::Crc16(decode::Crc16_Byte(crc, mark), bytes);
    if (bad_crc)
        crc ^= 0x0101;
    for (uint8_t b : written)
        w.Byte(b);
    w.Byte(static_cast<uint8_t>(crc >> 8));
    w.Byte(static_cast<uint8_t>(crc));
}

}  // namespace

Mfm_Track Pc_Floppy_Track(std::span<const uint8_t> image, int cylinder, int head) {
    Mfm_Track track;
    for (int sector = 1; sector <= 8; ++sector) {
        Mfm_Sector s;
        s.Address = {static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head),
                     static_cast<uint8_t>(sector), 2};
        const size_t offset = static_cast<size_t>(((cylinder * 2 + head) * 8 + sector - 1) * 512);
        if (offset + 512 <= image.size())
            s.Bytes.assign(image.begin() + offset, image.begin() + offset + 512);
        else
            s.Bytes.assign(512, 0);
        track.Sectors.push_back(std::move(s));
    }
    return track;
}

Cells Encode_Mfm_Track(const Mfm_Track& track, int revolution) {
    Cells cells;
    Mfm_Writer w(cells);
    w.Bytes(Gap, 80);
    w.Bytes(0x00, 12);
    for (int i = 0; i < 3; ++i)
        w.Sync(C2_Sync);
    w.Byte(0xFC);
    w.Bytes(Gap, 50);
    for (const Mfm_Sector& s : track.Sectors) {
        const uint8_t id[4] = {s.Address.Cylinder, s.Address.Head, s.Address.Sector,
                               s.Address.Size_Code};
        if (!s.No_Id)
            Field(w, 0xFE, id, s.Bad_Id_Crc, id);
        w.Bytes(Gap, 22);
        if (!s.No_Data) {
            std::vector<uint8_t> written = s.Bytes;
            if ((s.Weak_Revolutions >> revolution) & 1 && !written.empty())
                written[written.size() / 2] ^= 0x10;
            const uint32_t from = cells.Bit_Count;
            Field(w, s.Deleted ? 0xF8 : 0xFB, s.Bytes, s.Bad_Data_Crc, written);
            if (s.Dropout) {
                for (uint32_t i = from; i < cells.Bit_Count; ++i)
                    cells.Set(i, false);
            }
        }
        w.Bytes(Gap, track.Gap3_Bytes);
    }
    while (cells.Bit_Count < track.Track_Cells)
        w.Byte(Gap);
    if (track.Track_Cells != 0 && cells.Bit_Count > track.Track_Cells &&
        cells.Bit_Count - track.Track_Cells < 16) {
        cells.Bit_Count = track.Track_Cells;
        cells.Bytes.resize((cells.Bit_Count + 7) / 8);
    }
    return cells;
}

}  // namespace encoders

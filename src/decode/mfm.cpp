#include "decode/mfm.h"

#include <algorithm>
#include <bit>

#include "decode/crc16.h"

namespace decode {

namespace {

// A1 written without the clock between its bits 4 and 3, which no MFM byte can give: the
// sync before each mark. Three of them start every field, and the CRC covers them.
constexpr uint64_t Sync = 0x4489;
constexpr uint8_t Sync_Byte = 0xA1;
constexpr uint8_t Id_Mark = 0xFE;
constexpr uint8_t Data_Mark = 0xFB;
constexpr uint8_t Deleted_Data_Mark = 0xF8;
constexpr uint16_t Crc_After_Syncs =
    Crc16_Byte(Crc16_Byte(Crc16_Byte(Crc16_Start, Sync_Byte), Sync_Byte), Sync_Byte);
constexpr int Cells_Per_Byte = 16;
constexpr uint32_t Id_Bytes = 6;  // C, H, R, N and the CRC
// A data mark belongs to the ID mark shortly before it: 44 bytes (704 cells) after it in
// the IBM layout, never 1000 cells, while the next sector's ID is far further on.
constexpr uint64_t Id_To_Data_Cells = 1000;

// The four data bits of 8 cells, which alternate clock and data.
constexpr std::array<uint8_t, 256> Data_Bits = [] {
    std::array<uint8_t, 256> bits{};
    for (int c = 0; c < 256; ++c)
        bits[c] = static_cast<uint8_t>(((c >> 3) & 8) | ((c >> 2) & 4) | ((c >> 1) & 2) | (c & 1));
    return bits;
}();

inline uint8_t Byte_Of(uint64_t cells) {
    return static_cast<uint8_t>((Data_Bits[(cells >> 8) & 0xFF] << 4) | Data_Bits[cells & 0xFF]);
}

// Count bytes from cell At on, into Out; returns the CRC run on over them.
uint16_t Read_Bytes(const Bitstream& s, uint64_t at, uint8_t* out, uint32_t count, uint16_t crc) {
    while (count > 0) {
        const uint64_t window = Bits_At(s, at);
        const uint32_t take = std::min<uint32_t>(count, 3);
        for (uint32_t i = 0; i < take; ++i) {
            const uint8_t b = Byte_Of(window >> (48 - Cells_Per_Byte * i));
            crc = Crc16_Byte(crc, b);
            *out++ = b;
        }
        at += take * Cells_Per_Byte;
        count -= take;
    }
    return crc;
}

// Calls Found(p) for each cell p below End at which the 16 cells from p are the sync, in
// order. Sixty-four places at a time: ten of the sync's cells, tested for all of them at
// once, leave a rare candidate (none in sound MFM, where the missing clock cannot occur),
// which is then tested whole.
template <typename Found>
void For_Each_Sync(const Bitstream& s, uint64_t end, Found&& found) {
    uint64_t next = Bits_At(s, 0);
    for (uint64_t base = 0; base < end; base += 64) {
        const uint64_t a = next;
        next = Bits_At(s, base + 64);
        const auto x = [a, next](int i) { return (a << i) | (next >> (64 - i)); };
        uint64_t candidates =
            x(1) & ~x(2) & ~x(3) & ~x(4) & x(5) & x(8) & ~x(9) & ~x(10) & ~x(11) & x(12);
        while (candidates != 0) {
            const int j = std::countl_zero(candidates);
            candidates &= ~(uint64_t{1} << (63 - j));
            const uint64_t p = base + static_cast<uint64_t>(j);
            if (p >= end)
                return;
            if ((Bits_At(s, p) >> 48) == Sync)
                found(p);
        }
    }
}

class Mfm_Reader {
  public:
    Mfm_Reader(const Bitstream& s, Track_Read& out) : S_(s), Out_(out) {}

    void Read() {
        // Round a circular stream's end far enough to reach the data of an ID just before
        // it; what lies past the end was read at the start, and is taken only for that.
        const uint64_t end =
            S_.Circular ? uint64_t{S_.Bit_Count} + Id_To_Data_Cells + 64 : S_.Bit_Count;
        For_Each_Sync(S_, end, [this](uint64_t p) { At_Sync(p); });
        for (int i = 0; i < Early_Count_; ++i)
            if (Early_Orphans_[i] != Paired_)
                Out_.Add_Orphan(static_cast<uint32_t>(Early_Orphans_[i]));
    }

  private:
    void At_Sync(uint64_t p) {
        // Only the last sync of a run is followed by the mark.
        if ((Bits_At(S_, p + Cells_Per_Byte) >> 48) == Sync)
            return;
        const uint64_t mark_at = p + Cells_Per_Byte;
        const uint8_t mark = Byte_Of(Bits_At(S_, mark_at) >> 48);
        const bool past_end = mark_at >= S_.Bit_Count;
        if (mark == Id_Mark && !past_end)
            Read_Id(mark_at);
        else if (mark == Data_Mark || mark == Deleted_Data_Mark)
            Read_Data(mark_at, mark, past_end);
    }

    void Read_Id(uint64_t mark_at) {
        uint8_t id[Id_Bytes];
        const uint16_t crc = Read_Bytes(S_, mark_at + Cells_Per_Byte, id, Id_Bytes,
                                        Crc16_Byte(Crc_After_Syncs, Id_Mark));
        Sector_Read* r = Out_.Add_Sector();
        Pending_ = r;
        if (r == nullptr)
            return;
        r->Address = {id[0], id[1], id[2], id[3]};
        r->Id_Good = crc == 0;
        r->Id_Cell = static_cast<uint32_t>(mark_at);
        Pending_At_ = mark_at;
    }

    void Read_Data(uint64_t mark_at, uint8_t mark, bool past_end) {
        Sector_Read* r = Pending_;
        if (r == nullptr || mark_at - Pending_At_ > Id_To_Data_Cells) {
            // Past the end of a circular stream a data field counts only for an ID before
            // the end; one near its start may yet turn out to be that field.
            if (past_end)
                return;
            if (S_.Circular && mark_at <= Id_To_Data_Cells && Early_Count_ < Max_Orphans)
                Early_Orphans_[Early_Count_++] = mark_at;
            else
                Out_.Add_Orphan(static_cast<uint32_t>(mark_at));
            return;
        }
        Pending_ = nullptr;
        if (past_end)
            Paired_ = mark_at - S_.Bit_Count;
        r->Data_Cell = static_cast<uint32_t>(past_end ? mark_at - S_.Bit_Count : mark_at);
        r->Deleted = mark == Deleted_Data_Mark;
        r->Data = Data_Field::Bad;
        const uint32_t size = Sector_Bytes(r->Address.Size_Code);
        if (size == 0)
            return;
        // The bytes the cells hold after the mark: to the end, or once round.
        const uint64_t first = mark_at + Cells_Per_Byte;
        const uint64_t cells_left =
            S_.Circular ? S_.Bit_Count : (first < S_.Bit_Count ? S_.Bit_Count - first : 0);
        const uint64_t bytes_left = cells_left / Cells_Per_Byte;
        const uint32_t data_bytes = static_cast<uint32_t>(std::min<uint64_t>(size, bytes_left));
        if (Out_.Room(data_bytes) < data_bytes) {
            Out_.Bytes_Lost += size;
            return;
        }
        r->Data_Offset = Out_.Bytes_Used;
        r->Data_Size = data_bytes;
        uint16_t crc = Read_Bytes(S_, first, Out_.Bytes.data() + Out_.Bytes_Used, data_bytes,
                                  Crc16_Byte(Crc_After_Syncs, mark));
        Out_.Bytes_Used += data_bytes;
        if (data_bytes < size || bytes_left < uint64_t{size} + 2)
            return;
        uint8_t stored_crc[2];
        crc = Read_Bytes(S_, first + uint64_t{size} * Cells_Per_Byte, stored_crc, 2, crc);
        if (crc == 0)
            r->Data = Data_Field::Good;
    }

    const Bitstream& S_;
    Track_Read& Out_;
    Sector_Read* Pending_ = nullptr;  // the last ID, while no data field has followed it
    uint64_t Pending_At_ = 0;
    // A circular stream's data fields near its start that no ID before them claimed, and
    // the one that an ID before the end claimed when the search came round again.
    uint64_t Early_Orphans_[Max_Orphans] = {};
    int Early_Count_ = 0;
    uint64_t Paired_ = UINT64_MAX;
};

}  // namespace

void Decode_Mfm(const Bitstream& cells, Track_Read& out) {
    out.Clear();
    const Bitstream s = Checked(cells);
    if (s.Bit_Count == 0)
        return;
    Mfm_Reader(s, out).Read();
}

}  // namespace decode

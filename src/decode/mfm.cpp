#include "decode/mfm.h"

#include <algorithm>
#include <bit>

#include "decode/crc16.h"
#include "decode/early_orphans.h"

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

// The data byte of 16 cells, which alternate clock and data: the four data bits of each
// 8 cells, put together (which keeps the table's making within a compiler's steps).
constexpr std::array<uint8_t, 65536> Data_Byte = [] {
    std::array<uint8_t, 256> four{};
    for (int c = 0; c < 256; ++c)
        four[c] = static_cast<uint8_t>(((c >> 3) & 8) | ((c >> 2) & 4) | ((c >> 1) & 2) | (c & 1));
    std::array<uint8_t, 65536> bytes{};
    for (int high = 0; high < 256; ++high) {
        const int upper = four[high] << 4;
        for (int low = 0; low < 256; ++low)
            bytes[high * 256 + low] = static_cast<uint8_t>(upper | four[low]);
    }
    return bytes;
}();

inline uint8_t Byte_Of(uint64_t cells) {
    return Data_Byte[cells & 0xFFFF];
}

// Count bytes of the cells from P on, Shift cells into its first byte, into Out; the CRC
// run on over them. Four bytes a step; the stream has their cells and a byte more.
template <unsigned Shift>
uint16_t Read_Bytes_4(const uint8_t* p, uint8_t* out, uint32_t count, uint16_t crc) {
    for (; count >= 4; count -= 4, p += 8, out += 4) {
        uint64_t cells = Load_Big_Endian_64(p);
        if constexpr (Shift != 0)
            cells = (cells << Shift) | (p[8] >> (8 - Shift));
        const uint8_t b0 = Byte_Of(cells >> 48), b1 = Byte_Of(cells >> 32);
        const uint8_t b2 = Byte_Of(cells >> 16), b3 = Byte_Of(cells);
        out[0] = b0;
        out[1] = b1;
        out[2] = b2;
        out[3] = b3;
        crc = Crc16_4(crc, b0, b1, b2, b3);
    }
    return crc;
}

// Count bytes from cell At on, into Out; returns the CRC run on over them. Four bytes a
// step while the stream lasts, then byte by byte round its end.
uint16_t Read_Bytes(const Bitstream& s, uint64_t at, uint8_t* out, uint32_t count, uint16_t crc) {
    if (at + 72 <= s.Bit_Count) {
        const uint32_t fast = std::min<uint64_t>(count, (s.Bit_Count - at - 8) / 16) & ~3u;
        const uint8_t* p = s.Bytes.data() + at / 8;
        using Reader = uint16_t (*)(const uint8_t*, uint8_t*, uint32_t, uint16_t);
        static constexpr Reader Readers[8] = {Read_Bytes_4<0>, Read_Bytes_4<1>, Read_Bytes_4<2>,
                                              Read_Bytes_4<3>, Read_Bytes_4<4>, Read_Bytes_4<5>,
                                              Read_Bytes_4<6>, Read_Bytes_4<7>};
        crc = Readers[at % 8](p, out, fast, crc);
        at += uint64_t{fast} * Cells_Per_Byte;
        out += fast;
        count -= fast;
    }
    for (; count > 0; --count) {
        const uint8_t b = Byte_Of(Bits_At(s, at) >> 48);
        crc = Crc16_Byte(crc, b);
        *out++ = b;
        at += Cells_Per_Byte;
    }
    return crc;
}

// The places below End at which the 16 cells from there are the sync, in order, a bufferful
// at a time. Forty-eight places a step, from one load of the 64 cells from the first: the
// sync has "10001" twice, seven cells apart, which in sound MFM only a missing clock gives
// (with no two ones neighbours, "10001" is a one, a zero two cells on and a one four on);
// each such place is then tested whole.
class Sync_Search {
  public:
    Sync_Search(const Bitstream& s, uint64_t end) : S_(s), End_(end) {}

    static constexpr int Step_Cells = 48;
    // Room for a step's every place after any number of steps' syncs.
    static constexpr int Capacity = 2 * Step_Cells;
    // The next syncs into Found; how many (0 when there are no more).
    [[gnu::noinline]] int Next(uint64_t (&found)[Capacity]) {
        int count = 0;
        uint64_t at = At_;
        const uint64_t end = End_;
        // Up to Fast, the 64 cells of a step lie whole in the stream's bytes.
        const uint64_t fast = std::min<uint64_t>(end, S_.Bit_Count >= 64 ? S_.Bit_Count - 63 : 0);
        const uint8_t* const bytes = S_.Bytes.data();
        while (at < end && count <= Capacity - Step_Cells) {
            uint64_t candidates = 0;
            if (at < fast) {
                // Steps of whole bytes from the start: the cells are the bytes'.
                const uint8_t* p = bytes + at / 8;
                const uint8_t* const last = bytes + (fast - 1) / 8;
                for (; p <= last; p += Step_Cells / 8) {
                    candidates = Candidates(Load_Big_Endian_64(p));
                    if (candidates != 0) [[unlikely]]
                        break;
                }
                at = static_cast<uint64_t>(p - bytes) * 8;
                if (candidates == 0)
                    continue;
            } else {
                candidates = Candidates(Bits_At_Edge(S_, at));
            }
            while (candidates != 0) {
                const int j = std::countl_zero(candidates);
                candidates &= ~(uint64_t{1} << (63 - j));
                const uint64_t p = at + static_cast<uint64_t>(j);
                if (p < end && (Bits_At(S_, p) >> 48) == Sync)
                    found[count++] = p;
            }
            at += Step_Cells;
        }
        At_ = at;
        return count;
    }

  private:
    // The first 48 of the 64 cells that may begin a sync.
    static uint64_t Candidates(uint64_t cells) {
        const uint64_t runs = cells & ~(cells << 2) & (cells << 4);
        return (runs << 1) & (runs << 8) & ~uint64_t{0xFFFF};
    }

    const Bitstream& S_;
    uint64_t End_;
    uint64_t At_ = 0;
};

class Mfm_Reader {
  public:
    Mfm_Reader(const Bitstream& s, Track_Read& out) : S_(s), Out_(out) {}

    void Read() {
        // Round a circular stream's end far enough to reach the data of an ID just before
        // it; what lies past the end was read at the start, and is taken only for that.
        const uint64_t end =
            S_.Circular ? uint64_t{S_.Bit_Count} + Id_To_Data_Cells + 64 : S_.Bit_Count;
        Sync_Search search(S_, end);
        uint64_t found[Sync_Search::Capacity];
        while (const int count = search.Next(found)) {
            for (int i = 0; i < count; ++i)
                At_Sync(found[i]);
        }
        Early_.Report(Out_);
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
            if (S_.Circular && mark_at <= Id_To_Data_Cells)
                Early_.Defer(static_cast<uint32_t>(mark_at));
            else
                Out_.Add_Orphan(static_cast<uint32_t>(mark_at));
            return;
        }
        Pending_ = nullptr;
        r->Data_Cell = static_cast<uint32_t>(past_end ? mark_at - S_.Bit_Count : mark_at);
        if (past_end)
            Early_.Claim(r->Data_Cell);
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
    Early_Orphans Early_;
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

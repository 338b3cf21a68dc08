#include "decode/gcr.h"

#include <algorithm>
#include <bit>

#include "decode/early_orphans.h"

namespace decode {

namespace {

constexpr uint32_t Address_Prologue = 0xD5AA96;
constexpr uint32_t Data_Prologue = 0xD5AAAD;
constexpr uint32_t Thirteen_Sector_Prologue = 0xD5AAB5;
constexpr uint8_t Epilogue[2] = {0xDE, 0xAA};
constexpr int Nibble_Bits = 8;
// The data prologue follows its address field within a few hundred bits (14 nibbles and a
// gap of sync nibbles); the next sector's address field comes thousands of bits later.
constexpr uint64_t Address_To_Data_Bits = 1000;
// A circular track is read from this far before its start, so that the nibbles are framed
// by the sync nibbles of the gap before the start when the start comes round.
constexpr uint64_t Framing_Lead_Bits = 4096;

constexpr uint8_t Invalid = 0xFF;
constexpr std::array<uint8_t, 256> Values = [] {
    std::array<uint8_t, 256> values{};
    values.fill(Invalid);
    for (int v = 0; v < 64; ++v)
        values[Gcr_62_Nibbles[v]] = static_cast<uint8_t>(v);
    return values;
}();

// The disk's shift register: zeros are skipped until a one, which is bit 7 of the next
// nibble (a sync nibble's two trailing zeros vanish so). Positions count on past the end
// of a circular stream, which goes round again; the reader stops at End.
class Nibble_Reader {
  public:
    Nibble_Reader(const Bitstream& s, uint64_t from, uint64_t end)
        : S_(s),
          Turn_(s.Circular ? from / s.Bit_Count * s.Bit_Count : 0),
          At_(from - Turn_),
          End_(end) {}

    uint64_t Start() const { return Start_; }  // where the last nibble began

    bool Next(uint8_t& nibble) {
        while (Turn_ + At_ < End_) {
            if (S_.Circular && At_ >= S_.Bit_Count) {
                At_ -= S_.Bit_Count;
                Turn_ += S_.Bit_Count;
            }
            const uint64_t window = Bits_At(S_, At_);
            const int zeros = std::countl_zero(window);
            if (zeros > Window_Bits - Nibble_Bits) {
                At_ += static_cast<uint64_t>(std::min(zeros, Window_Bits));
                continue;
            }
            Start_ = Turn_ + At_ + static_cast<uint64_t>(zeros);
            nibble = static_cast<uint8_t>((window << zeros) >> 56);
            At_ += static_cast<uint64_t>(zeros) + Nibble_Bits;
            return true;
        }
        return false;
    }
    // The next nibble, or 0 (no disk byte) when the stream has ended.
    uint8_t Take() {
        uint8_t nibble = 0;
        return Next(nibble) ? nibble : 0;
    }
    bool Take_Epilogue() {
        const bool first = Take() == Epilogue[0];
        return Take() == Epilogue[1] && first;
    }

  private:
    const Bitstream& S_;
    uint64_t Turn_;  // where the turn that At_ lies in begins
    uint64_t At_;
    uint64_t End_;
    uint64_t Start_ = 0;
};

// A 4-and-4 pair: the odd bits, then the even ones, each with the other bits set.
bool Read_4_And_4(Nibble_Reader& r, uint8_t& value) {
    const uint8_t odd = r.Take();
    const uint8_t even = r.Take();
    value = static_cast<uint8_t>(((odd << 1) | 1) & even);
    return (odd & 0xAA) == 0xAA && (even & 0xAA) == 0xAA;
}

// What follows an address prologue: volume, track, sector and their checksum.
struct Address_Field {
    uint8_t Volume = 0, Track = 0, Sector = 0;
    bool Good = false;
};

Address_Field Read_Address_Field(Nibble_Reader& r) {
    Address_Field a;
    uint8_t checksum = 0;
    bool sound = Read_4_And_4(r, a.Volume);
    sound &= Read_4_And_4(r, a.Track);
    sound &= Read_4_And_4(r, a.Sector);
    sound &= Read_4_And_4(r, checksum);
    a.Good = sound && (a.Volume ^ a.Track ^ a.Sector ^ checksum) == 0;
    return a;
}

class Gcr_Reader {
  public:
    Gcr_Reader(const Bitstream& s, Track_Read& out) : S_(s), Out_(out) {}

    void Read() {
        // A circular track is read once round from its start, framed by the lead before it
        // (positions count from one turn before, so that they never go below zero).
        const uint64_t count = S_.Bit_Count;
        First_ = S_.Circular ? count : 0;
        const uint64_t lead = S_.Circular ? std::min(Framing_Lead_Bits, count) : 0;
        // A circular stream ends after a second turn, by which any field begun in the first
        // has been read; the scan itself stops once the first turn's prologues are seen.
        Nibble_Reader r(S_, First_ - lead, S_.Circular ? 3 * count : count);
        uint32_t last3 = 0;
        uint64_t starts[3] = {0, 0, 0};
        uint8_t nibble = 0;
        while (r.Next(nibble)) {
            last3 = ((last3 << 8) | nibble) & 0xFFFFFF;
            starts[0] = starts[1];
            starts[1] = starts[2];
            starts[2] = r.Start();
            const uint64_t at = starts[0];
            // Past the end of a circular track, only a data field whose address field lay
            // before the end is read.
            if (at >= First_ + count + (S_.Circular ? Address_To_Data_Bits : 0))
                break;
            if (at < First_)
                continue;
            const bool past_end = at >= First_ + count;
            if (last3 == Data_Prologue)
                Read_Data(r, at, past_end);
            else if (past_end)
                continue;
            else if (last3 == Address_Prologue)
                Read_Address(r, at);
            else if (last3 == Thirteen_Sector_Prologue)
                Count_Thirteen_Sector(r, at);
        }
        Early_.Report(Out_);
    }

  private:
    uint32_t Cell(uint64_t at) const { return static_cast<uint32_t>(at - First_); }

    void Read_Address(const Nibble_Reader& from, uint64_t at) {
        Nibble_Reader r = from;
        const Address_Field a = Read_Address_Field(r);
        Sector_Read* s = Out_.Add_Sector();
        Pending_ = s;
        if (s == nullptr)
            return;
        s->Address = {a.Track, 0, a.Sector, 1};
        s->Volume = a.Volume;
        s->Id_Good = a.Good;
        s->Epilogue_Flawed = !r.Take_Epilogue();
        s->Id_Cell = Cell(at);
        Pending_At_ = at;
    }

    void Read_Data(const Nibble_Reader& from, uint64_t at, bool past_end) {
        Sector_Read* s = Pending_;
        if (s == nullptr || at - Pending_At_ > Address_To_Data_Bits) {
            if (past_end)
                return;
            if (S_.Circular && Cell(at) <= Address_To_Data_Bits)
                Early_.Defer(Cell(at));
            else
                Out_.Add_Orphan(Cell(at));
            return;
        }
        Pending_ = nullptr;
        s->Data_Cell = Cell(past_end ? at - S_.Bit_Count : at);
        if (past_end)
            Early_.Claim(s->Data_Cell);
        s->Data = Data_Field::Bad;
        constexpr uint32_t size = 256;
        if (Out_.Room(size) < size) {
            Out_.Bytes_Lost += size;
            return;
        }
        // Each nibble's value is XORed with the one before; the checksum ends the run at 0.
        Nibble_Reader r = from;
        uint8_t values[Gcr_Data_Values];
        uint8_t running = 0;
        bool sound = true;
        for (uint8_t& v : values) {
            const uint8_t value = Values[r.Take()];
            sound &= value != Invalid;
            running ^= value & 0x3F;
            v = running;
        }
        const uint8_t checksum = Values[r.Take()];
        sound &= checksum != Invalid && (running ^ checksum) == 0;
        s->Epilogue_Flawed = s->Epilogue_Flawed || !r.Take_Epilogue();

        uint8_t* bytes = Out_.Bytes.data() + Out_.Bytes_Used;
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t group = i / Gcr_Two_Bit_Values;
            const uint8_t two = (values[i % Gcr_Two_Bit_Values] >> (2 * group)) & 3;
            const uint8_t low = static_cast<uint8_t>(((two & 1) << 1) | (two >> 1));
            bytes[i] = static_cast<uint8_t>((values[Gcr_Two_Bit_Values + i] << 2) | low);
        }
        s->Data_Offset = Out_.Bytes_Used;
        s->Data_Size = size;
        Out_.Bytes_Used += size;
        if (sound)
            s->Data = Data_Field::Good;
    }

    void Count_Thirteen_Sector(const Nibble_Reader& from, uint64_t at) {
        Nibble_Reader r = from;
        if (!Read_Address_Field(r).Good)
            return;
        if (Out_.Thirteen_Sector_Ids == 0)
            Out_.Thirteen_Sector_Cell = Cell(at);
        if (Out_.Thirteen_Sector_Ids < UINT16_MAX)
            ++Out_.Thirteen_Sector_Ids;
    }

    const Bitstream& S_;
    Track_Read& Out_;
    uint64_t First_ = 0;
    Sector_Read* Pending_ = nullptr;  // the last address field, while no data field followed
    uint64_t Pending_At_ = 0;
    Early_Orphans Early_;
};

}  // namespace

void Decode_Gcr(const Bitstream& bits, Track_Read& out) {
    out.Clear();
    const Bitstream s = Checked(bits);
    if (s.Bit_Count == 0)
        return;
    Gcr_Reader(s, out).Read();
}

}  // namespace decode

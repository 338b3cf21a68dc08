#include "kryoflux_writer.h"

#include <cstdio>
#include <string_view>

namespace encoders {

namespace {

class Stream_Writer {
  public:
    explicit Stream_Writer(const Stream_Options& o) : O_(o) {}

    void Block(uint8_t type, const std::vector<uint8_t>& payload) {
        Out.insert(Out.end(), {0x0D, type, static_cast<uint8_t>(payload.size()),
                               static_cast<uint8_t>(payload.size() >> 8)});
        Out.insert(Out.end(), payload.begin(), payload.end());
    }
    // The position a block states: the bytes of stream so far, and those lost.
    uint32_t Stated() const { return Position_ + (Position_ >= O_.Lost_After ? O_.Lost_Bytes : 0); }
    static void Put_32(std::vector<uint8_t>& v, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Stream_Info() {
        std::vector<uint8_t> p;
        Put_32(p, Stated());
        Put_32(p, 0);
        Block(1, p);
        Next_Info_ = Position_ + 8192;
    }
    void Index() {
        std::vector<uint8_t> p;
        Put_32(p, Stated());
        Put_32(p, 0);  // the pulse right after the transition before it
        Put_32(p, static_cast<uint32_t>(Ticks_ / 8));
        Block(2, p);
    }
    void Code(std::initializer_list<uint8_t> bytes) {
        Out.insert(Out.end(), bytes);
        Position_ += static_cast<uint32_t>(bytes.size());
    }
    void Flux(uint32_t ticks) {
        Ticks_ += ticks;
        for (; ticks >= 0x10000; ticks -= 0x10000)
            Code({0x0B});
        if (ticks >= 0x0E && ticks <= 0xFF)
            Code({static_cast<uint8_t>(ticks)});
        else if (ticks < 0x800)
            Code({static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks)});
        else
            Code({0x0C, static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks)});
        if (Position_ >= Next_Info_)
            Stream_Info();
    }
    void End() {
        for (uint32_t i = 0; i < O_.Overflows; ++i)
            Code({0x0B});
        std::vector<uint8_t> p;
        Put_32(p, Stated());
        Put_32(p, O_.End_Result);
        Block(3, p);
        Out.insert(Out.end(), {0x0D, 0x0D, 0x0D, 0x0D});
    }

    std::vector<uint8_t> Out;

  private:
    const Stream_Options& O_;
    uint32_t Position_ = 0;
    uint32_t Next_Info_ = 0;
    uint64_t Ticks_ = 0;
};

}  // namespace

std::vector<uint8_t> Write_Stream(const Track_Flux& track, const Stream_Options& o) {
    Stream_Writer w(o);
    if (o.Info) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "name=KryoFlux DiskSystem, version=3.00s, sck=%.7f, ick=%.10f", o.Sample_Hz,
                      o.Sample_Hz / 8);
        const std::string_view info(text);
        w.Block(4, std::vector<uint8_t>(info.begin(), info.end() + 1));
    }
    w.Stream_Info();
    if (o.Leading_Flux && !track.Revolutions.empty()) {
        const std::vector<uint32_t>& last = track.Revolutions.back();
        for (std::size_t i = last.size() - last.size() / 3; i < last.size(); ++i)
            w.Flux(last[i]);
    }
    for (const std::vector<uint32_t>& revolution : track.Revolutions) {
        w.Index();
        for (const uint32_t ticks : revolution)
            w.Flux(ticks);
    }
    // A last pulse, and a transition after it, so that the last revolution is whole.
    w.Index();
    w.Flux(static_cast<uint32_t>(12e-6 * o.Sample_Hz));
    w.End();
    return w.Out;
}

std::map<std::string, std::vector<uint8_t>> Write_Stream_Set(const std::vector<Track_Flux>& tracks,
                                                             const Stream_Options& o) {
    std::map<std::string, std::vector<uint8_t>> set;
    for (const Track_Flux& t : tracks) {
        char name[32];
        std::snprintf(name, sizeof name, "track%02d.%d.raw", t.Cylinder, t.Head);
        set[name] = Write_Stream(t, o);
    }
    return set;
}

}  // namespace encoders

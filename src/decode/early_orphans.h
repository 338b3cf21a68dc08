#pragma once

// For the decoders of circular tracks: a data field near the start that no ID before it
// claimed may belong to the ID at the end of the track, which a decoder reads only when it
// comes round again. Such fields wait here until the end, when those that the ID at the
// end did not claim are orphans after all.

#include <cstdint>

#include "decode/track_read.h"

namespace decode {

class Early_Orphans {
  public:
    void Defer(uint32_t cell) {
        if (Count_ < Max_Orphans)
            Cells_[Count_++] = cell;
    }
    // The field at Cell, come round to again, was claimed by the ID before it.
    void Claim(uint32_t cell) { Claimed_ = cell; }
    void Report(Track_Read& out) const {
        for (int i = 0; i < Count_; ++i)
            if (Cells_[i] != Claimed_)
                out.Add_Orphan(Cells_[i]);
    }

  private:
    uint32_t Cells_[Max_Orphans] = {};
    int Count_ = 0;
    uint32_t Claimed_ = UINT32_MAX;
};

}  // namespace decode

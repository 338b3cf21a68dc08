#include "convert/layouts.h"
#include "convert/steps.h"

// The TA side of the product: one fixed list of steps for each file, the same in every
// version. The DOS version reads the converted bytes at fixed offsets, so a step moved or
// left out shifts every field after it. Each step is marked with its source and output
// offsets from the start of the layout; data-file-notes.md has the totals.

namespace convert {

namespace {

constexpr Step Ta_Setup[] = {
    Copy(10),    // 0 -> 0
    Narrow(10),  // 10 -> 10
    Copy(2),     // 20 -> 15
    Copy(80),    // 22 -> 17
    Copy(24),    // 102 -> 97
    Narrow(14),  // 126 -> 121
    Narrow(60),  // 140 -> 128
    Copy(2),     // 200 -> 158
    Narrow(8),   // 202 -> 160
    Copy(18),    // 210 -> 164
    Copy(18),    // 228 -> 182
    Copy(12),    // 246 -> 200
    Narrow(2),   // 258 -> 212
    Copy(2),     // 260 -> 213
    Narrow(8),   // 262 -> 215
    Copy(14),    // 270 -> 219
    Narrow(2),   // 284 -> 233
    Copy(12),    // 286 -> 234
    Narrow(2),   // 298 -> 246
    Copy(52),    // 300 -> 247
    Narrow(4),   // 352 -> 299
    Copy(2),     // 356 -> 301
    Narrow(2),   // 358 -> 303
    Narrow(64),  // 360 -> 304
    Narrow(4),   // 424 -> 336
    Copy(26),    // 428 -> 338
    Narrow(4),   // 454 -> 364
    Copy(2),     // 458 -> 366
    Copy(322),   // 460 -> 368
    Narrow(2),   // 782 -> 690
    Copy(2),     // 784 -> 691
    Skip(2),     // 786 -> 693: a word the DOS version has no place for
    Copy(2),     // 788 -> 693
    Copy(32),    // 790 -> 695; ends at 822 -> 727
};

constexpr Step Ta_Data[] = {
    Narrow(2),   // 0 -> 0
    Copy(2160),  // 2 -> 1; ends at 2162 -> 2161
};

}  // namespace

void Convert_TA_Setup(volume::Volume& v) {
    Run_Steps(v, Ta_Setup);
}

void Convert_TA_Data(volume::Volume& v) {
    Run_Steps(v, Ta_Data);
}

}  // namespace convert

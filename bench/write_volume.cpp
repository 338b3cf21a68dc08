// bench_volume: writes the batch volume that bench/measure.sh converts with menu item 3,
// and prints the bytes of its files' blocks.
//   bench_volume OUT.img
#include <cstdio>
#include <stdexcept>

#include "bench_volumes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: bench_volume OUT.img\n", stderr);
        return 2;
    }
    try {
        builder::Volume_Builder volume = bench::Batch_Volume();
        if (!volume.Write_Raw_Image(argv[1])) {
            std::fprintf(stderr, "bench_volume: cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("%d files, %ld bytes in their blocks\n", volume.Entry_Count(),
                    bench::File_Bytes(volume));
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "bench_volume: %s\n", e.what());
        return 1;
    }
    return 0;
}

// bench_volume: writes a volume that bench/measure.sh converts, and prints the bytes of its
// files' blocks: the batch volume of the data and setup classes (menu item 3, get-all), or
// with --text the volume full of TEXT files (get-all --text).
//   bench_volume [--text] OUT.img
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bench_volumes.h"

int main(int argc, char** argv) {
    const bool text = argc == 3 && std::strcmp(argv[1], "--text") == 0;
    if (argc != 2 && !text) {
        std::fputs("usage: bench_volume [--text] OUT.img\n", stderr);
        return 2;
    }
    const char* out = argv[argc - 1];
    try {
        builder::Volume_Builder volume =
            text ? bench::Full_Volume(bench::Content::Text) : bench::Batch_Volume();
        if (!volume.Write_Raw_Image(out)) {
            std::fprintf(stderr, "bench_volume: cannot write %s\n", out);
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

// mkpsys: writes p-System volume images. The build runs "mkpsys demo OUT.img" for the
// demo disk that the README's run command opens.
#include <cstdio>
#include <cstring>
#include <string>

#include "volume_builder.h"

namespace {

void Usage(FILE* to) {
    std::fputs(
        "Usage: mkpsys demo OUT.img [--sides alternating|sequential|out-and-back]\n"
        "       mkpsys --help\n"
        "\n"
        "Writes the demo p-System volume DEMO (640 blocks: TEXT files, one file of each\n"
        "data and setup class, one CODE file) as a raw image of a double-sided floppy of\n"
        "40 tracks and 8 sectors of 512 bytes. Block b lies at the sector the p-System's\n"
        "mapping gives it; --sides chooses the order of the sides in the file (default:\n"
        "alternating, cylinder by cylinder, head 0 then head 1).\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if ((argc != 3 && argc != 5) || std::strcmp(argv[1], "demo") != 0) {
        Usage(stderr);
        return 2;
    }
    builder::Side_Order sides = builder::Side_Order::Alternating;
    if (argc == 5) {
        const std::string option = argv[3], value = argv[4];
        if (option != "--sides") {
            Usage(stderr);
            return 2;
        }
        if (value == "alternating") {
            sides = builder::Side_Order::Alternating;
        } else if (value == "sequential") {
            sides = builder::Side_Order::Sequential;
        } else if (value == "out-and-back") {
            sides = builder::Side_Order::Out_And_Back;
        } else {
            std::fprintf(stderr, "mkpsys: unknown side order %s\n", value.c_str());
            return 2;
        }
    }
    const builder::Volume_Builder volume = builder::Demo_Volume();
    if (!volume.Write_Raw_Image(argv[2], sides)) {
        std::fprintf(stderr, "mkpsys: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

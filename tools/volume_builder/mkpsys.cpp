// mkpsys: writes p-System volume images. The build runs "mkpsys demo OUT.img" for the
// demo disk that the README's run command opens.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "volume_builder.h"

namespace {

void Usage(FILE* to) {
    std::fputs(
        "Usage: mkpsys demo OUT.img [--order ORDER] [--blocks N] [--remove NAME]...\n"
        "       mkpsys --help\n"
        "\n"
        "Writes the demo p-System volume DEMO (TEXT files, one file of each data and setup\n"
        "class, one CODE file) of N blocks (640 unless told) as an image file in the block\n"
        "order ORDER (--sides is another name for --order):\n"
        "  alternating   a PC floppy of 2 x 40 x 8 x 512, block b at the sector the\n"
        "                p-System's mapping gives, cylinder by cylinder, head 0 then head 1\n"
        "                (the default; at most 640 blocks)\n"
        "  sequential    the same floppy, all of side 0, then side 1\n"
        "  out-and-back  the same floppy, side 0 up, then side 1 from cylinder 39 down\n"
        "  logical       block n at byte 512 n, any size\n"
        "  dos33         an Apple 5.25\" disk in DOS 3.3 sector order (at most 320 blocks)\n"
        "--remove NAME removes the file as the p-System's filer does (the entries after it\n"
        "move up, its blocks keep their bytes), for trying out recovery.\n",
        to);
}

bool Parse_Order(const std::string& value, builder::Block_Order& order) {
    struct Name {
        const char* Text;
        builder::Block_Order Order;
    };
    static constexpr Name Names[] = {
        {"alternating", builder::Block_Order::Alternating},
        {"sequential", builder::Block_Order::Sequential},
        {"out-and-back", builder::Block_Order::Out_And_Back},
        {"logical", builder::Block_Order::Logical},
        {"dos33", builder::Block_Order::Dos_33},
    };
    for (const Name& name : Names) {
        if (value == name.Text) {
            order = name.Order;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc < 3 || argc % 2 == 0 || std::strcmp(argv[1], "demo") != 0) {
        Usage(stderr);
        return 2;
    }
    builder::Block_Order order = builder::Block_Order::Alternating;
    int blocks = builder::Volume_Blocks;
    std::vector<std::string> removed;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--order" || option == "--sides") {
            if (!Parse_Order(value, order)) {
                std::fprintf(stderr, "mkpsys: unknown block order %s\n", value.c_str());
                return 2;
            }
        } else if (option == "--blocks") {
            blocks = std::atoi(value.c_str());
        } else if (option == "--remove") {
            removed.push_back(value);
        } else {
            Usage(stderr);
            return 2;
        }
    }
    try {
        builder::Volume_Builder volume = builder::Demo_Volume(blocks);
        for (const std::string& name : removed) {
            int index = 0;
            for (int i = 1; i <= volume.Entry_Count() && index == 0; ++i)
                index = volume.Entry_At(i).File_Name == name ? i : 0;
            if (index == 0) {
                std::fprintf(stderr, "mkpsys: no file %s on the demo volume\n", name.c_str());
                return 2;
            }
            volume.Remove_File(index);
        }
        if (!volume.Write_Raw_Image(argv[2], order)) {
            std::fprintf(stderr, "mkpsys: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "mkpsys: %s\n", e.what());
        return 2;
    }
    return 0;
}

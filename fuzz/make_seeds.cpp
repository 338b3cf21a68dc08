// Writes the seed corpus of the fuzz targets: the demo volume, damaged and crafted
// variants of it in the compact form (compact_volume.h), with sectors that fail, each
// followed by what the target reads after the volume; and raw images of each shape,
// and small volume files for recovery.
//   make_seeds DIRECTORY   writes DIRECTORY/TARGET/NAME, TARGET the name of a fuzz target

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "compact_volume.h"
#include "volume_builder.h"

namespace {

using builder::Volume_Builder;

struct Variant {
    std::string Name;
    std::vector<uint8_t> Blocks;  // the volume in block order
};

Volume_Builder With(void (*damage)(Volume_Builder&)) {
    Volume_Builder v = builder::Demo_Volume();
    damage(v);
    return v;
}

std::vector<Variant> Variants() {
    std::vector<Variant> all;
    auto add = [&](std::string name, const Volume_Builder& v) {
        all.push_back({std::move(name), v.Logical_Blocks()});
    };
    add("demo", builder::Demo_Volume());
    add("empty", Volume_Builder("EMPTY"));
    add("count-200", With([](Volume_Builder& v) { v.Set_File_Count(200); }));
    add("count-negative", With([](Volume_Builder& v) { v.Set_File_Count(-3); }));
    add("long-names", With([](Volume_Builder& v) {
            v.Set_Volume_Name_Length_Byte(200);
            v.Entry_At(1).Name_Length_Byte = 40;
            v.Entry_At(4).Name_Length_Byte = 255;
        }));
    add("blocks-outside", With([](Volume_Builder& v) {
            v.Entry_At(1).End_Block = 700;     // TEXT running off the volume
            v.Entry_At(4).First_Block = -5;    // SASU before the volume
            v.Entry_At(5).End_Block = -32768;  // SADA ending at the lowest word
            v.Entry_At(6).First_Block = 2680;  // TASU beyond, on an aliased track
            v.Entry_At(7).First_Block = 32767;
            v.Entry_At(7).End_Block = 32767;
        }));
    add("blocks-reversed", With([](Volume_Builder& v) {
            for (int i = 1; i <= v.Entry_Count(); ++i)
                std::swap(v.Entry_At(i).First_Block, v.Entry_At(i).End_Block);
        }));
    add("last-bytes", With([](Volume_Builder& v) {
            v.Entry_At(1).Last_Block_Bytes = 0;
            v.Entry_At(2).Last_Block_Bytes = 1000;
            v.Entry_At(3).Last_Block_Bytes = -1;
        }));
    add("hostile-names", With([](Volume_Builder& v) {
            v.Entry_At(4).File_Name = "../UP.SASU";
            v.Entry_At(5).File_Name = "A\\B.SADA";
            v.Entry_At(6).File_Name = "C:ROOT.TASU";
            v.Entry_At(7).File_Name = std::string("\x01\x1b[2J.TADA");
            v.Entry_At(8).File_Name = std::string("\xc9\xcd\xff\x80.STSU");
            v.Entry_At(9).File_Name = "..STDA";
        }));
    add("kinds", With([](Volume_Builder& v) {
            v.Entry_At(4).File_Kind = 0;
            v.Entry_At(5).File_Kind = 8;
            v.Entry_At(6).File_Kind = -1;
            v.Entry_At(7).File_Kind = 9;
        }));
    // A dump cut short after 40000 bytes: the rest of the disk reads as zeros.
    std::vector<uint8_t> cut = builder::Demo_Volume().Logical_Blocks();
    for (int block = 0; block < builder::Volume_Blocks; ++block) {
        const builder::Physical_Sector p = builder::Block_To_Sector(block);
        const long kept = std::clamp(40000 - builder::Raw_Offset(p.Track, p.Head, p.Sector,
                                                                 builder::Block_Order::Alternating),
                                     0L, long{builder::Block_Bytes});
        std::fill(cut.begin() + long{block} * builder::Block_Bytes + kept,
                  cut.begin() + long{block + 1} * builder::Block_Bytes, 0);
    }
    all.push_back({"truncated", cut});
    return all;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& image,
           const std::vector<uint8_t>& tail) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.write(reinterpret_cast<const char*>(tail.data()),
              static_cast<std::streamsize>(tail.size()));
    if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const char* target : {"fuzz_directory", "fuzz_check", "fuzz_convert", "fuzz_dialogue",
                               "fuzz_shape", "fuzz_recover"})
        std::filesystem::create_directories(root / target);

    // Sectors that fail: for ever, or twice and then read, on the directory and in files.
    using fuzz::Block_Fault;
    const std::vector<Block_Fault> no_faults;
    const std::vector<Block_Fault> file_faults = {{8, 0x10, -1}, {19, 0x02, 2}, {30, 0x40, -1}};
    const std::vector<Block_Fault> directory_faults = {{2, 0x80, -1}, {32, 0x10, 2}};
    const std::vector<Block_Fault> once_bad_directory = {{3, 0x10, 2}};

    // Dialogue tails: host fault, its parameter, then the lines.
    struct Script {
        std::string Name;
        std::vector<Block_Fault> Faults;
        std::string Tail;
    };
    const std::string no_host_fault("\0\0", 2);
    const std::vector<Script> scripts = {
        {"list", no_faults, no_host_fault + "4\nA\n\n5\n"},
        {"batch", no_faults, no_host_fault + "3\nA\n3\nB\nA\nY\nN\n5\n"},
        {"single", no_faults,
         no_host_fault + "1\nA\nhello.text\nhello.txt\nY\nsort.text\nhello.txt\nY\nY\nN\n"
                         "2\nA\nrun1.sasu\nrun1.sas\nN\n5\n"},
        {"full-disk", no_faults, std::string("\x01\x08", 2) + "3\nA\n\n\n\n\n\n\n5\n"},
        {"create-fails", no_faults, std::string("\x02\x06", 2) + "3\nA\n\n\n\n\n\n\n5\n"},
        {"bad-sector", directory_faults, no_host_fault + "3\nA\n\n\n\n\n\n4\nA\n\n5\n"},
        {"bad-file-sectors", file_faults, no_host_fault + "3\nA\n\n\n\n\n\n\n5\n"},
    };

    int written = 0;
    for (const Variant& v : Variants()) {
        const std::vector<uint8_t> sound = fuzz::Compact_Volume(v.Blocks, no_faults);
        const std::vector<uint8_t> failing = fuzz::Compact_Volume(v.Blocks, file_faults);
        Write(root / "fuzz_directory" / v.Name, sound, Bytes("run1.sasu\nNOTHING\n"));
        Write(root / "fuzz_directory" / (v.Name + "-bad-sector"),
              fuzz::Compact_Volume(v.Blocks, once_bad_directory), Bytes("hello.text\n"));
        for (const auto& [form, tail] : {std::pair{"text", 0}, {"map", 1}, {"json", 2}}) {
            const std::vector<uint8_t> which = {static_cast<uint8_t>(tail)};
            Write(root / "fuzz_check" / (v.Name + "-" + form), sound, which);
            Write(root / "fuzz_check" / (v.Name + "-bad-sectors-" + form), failing, which);
        }
        Write(root / "fuzz_convert" / v.Name, sound, Bytes("\x03\x01\x05\x06\x09\x07"));
        Write(root / "fuzz_convert" / (v.Name + "-bad-sectors"), failing, {});
        written += 10;
        for (const Script& script : scripts) {
            Write(root / "fuzz_dialogue" / (v.Name + "-" + script.Name),
                  fuzz::Compact_Volume(v.Blocks, script.Faults), Bytes(script.Tail));
            ++written;
        }
    }
    // Shapes: the order byte (0 found, 4 to 7 given), the name byte, then an image of each
    // block order and a few sizes, the largest past the floppy's 640 blocks.
    struct Shape_Seed {
        const char* Name;
        uint8_t Order, Name_Byte;
        builder::Block_Order Built;
        int Blocks;
    };
    const Shape_Seed shapes[] = {
        {"alternating", 0, 0, builder::Block_Order::Alternating, 640},
        {"sequential", 0, 0, builder::Block_Order::Sequential, 640},
        {"out-and-back", 0, 0, builder::Block_Order::Out_And_Back, 640},
        {"logical-644", 0, 3, builder::Block_Order::Logical, 644},
        {"logical-280", 0, 2, builder::Block_Order::Logical, 280},
        {"dos33", 0, 1, builder::Block_Order::Dos_33, 280},
        {"given-sequential", 5, 0, builder::Block_Order::Alternating, 640},
        {"given-dos33", 7, 3, builder::Block_Order::Logical, 280},
    };
    for (const Shape_Seed& s : shapes) {
        const std::vector<uint8_t> image = builder::Demo_Volume(s.Blocks).Raw_Image(s.Built);
        Write(root / "fuzz_shape" / s.Name, {s.Order, s.Name_Byte}, image);
        ++written;
    }
    // Recovery: byte 0 the options, then a small volume file: files removed in the middle
    // and at the end, a directory copy kept, a directory of noise.
    auto small = [](bool copy) {
        Volume_Builder v("SMALL", 48);
        if (copy)
            v.Keep_Directory_Copy();
        v.Add_Text_File("A.TEXT", "alpha\n    beta\n");
        v.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
        v.Add_Code_File("C.CODE", {{"MAIN", 700}});
        v.Add_Text_File("D.TEXT", "delta\n");
        v.Remove_File(4);
        v.Remove_File(2);
        return v.Raw_Image(builder::Block_Order::Logical);
    };
    std::vector<uint8_t> noise = small(false);
    for (std::size_t i = 2 * 512; i < 6 * 512; ++i)
        noise[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::pair<const char*, std::vector<uint8_t>> recover_seeds[] = {
        {"removed", small(false)}, {"copy-kept", small(true)}, {"noise", noise}};
    for (const auto& [name, image] : recover_seeds) {
        for (uint8_t flags = 0; flags < 2; ++flags) {
            Write(root / "fuzz_recover" / (std::string(name) + "-" + std::to_string(flags)),
                  {flags}, image);
            ++written;
        }
    }
    std::printf("make_seeds: %d seeds in %s\n", written, root.c_str());
    return 0;
}

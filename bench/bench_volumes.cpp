#include "bench_volumes.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

// The first free block of the volume.
int Next_Free(builder::Volume_Builder& b) {
    const int n = b.Entry_Count();
    return n == 0 ? builder::First_File_Block : b.Entry_At(n).End_Block;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int Blocks_Of(const std::vector<uint8_t>& body) {
    return 1 + static_cast<int>((body.size() + 511) / 512);
}

}  // namespace

builder::Volume_Builder Full_Volume(Content content) {
    builder::Volume_Builder b("BENCH");
    for (int i = 1; i <= 77; ++i) {
        char name[16];
        std::vector<uint8_t> body;
        const char* suffix = "";
        const auto seed = static_cast<uint32_t>(i);
        switch (content) {
            case Content::Text: {
                std::string text;
                for (int line = 0; text.size() < 14000; ++line) {
                    text += std::string(static_cast<size_t>(line % 13) * 2, ' ');
                    text += "WRITELN('LINE ', " + std::to_string(line) + ", ' OF THE PROGRAM');\n";
                }
                // Two header blocks and about 30 blocks of text pages.
                if (Next_Free(b) + 40 > builder::Volume_Blocks) {
                    return b;
                }
                std::snprintf(name, sizeof name, "PROG%02d.TEXT", i);
                b.Add_Text_File(name, text);
                continue;
            }
            case Content::Sasu:
                body = builder::Sa_Setup_Body(12, 3, seed);
                suffix = "SASU";
                break;
            case Content::Sada:
                body = builder::Sa_Data_Body(12, 1, 100, 20, seed);
                suffix = "SADA";
                break;
            case Content::Tasu:
                body = builder::Ta_Setup_Body(seed);
                suffix = "TASU";
                break;
            case Content::Tada:
                body = builder::Ta_Data_Body(seed);
                suffix = "TADA";
                break;
            case Content::Stsu:
                body = Joined(builder::Sa_Setup_Body(12, 3, seed), builder::Ta_Setup_Body(seed));
                suffix = "STSU";
                break;
            case Content::Stda:
                body =
                    Joined(builder::Sa_Data_Body(12, 1, 40, 20, seed), builder::Ta_Data_Body(seed));
                suffix = "STDA";
                break;
        }
        if (Next_Free(b) + Blocks_Of(body) > builder::Volume_Blocks)
            break;
        std::snprintf(name, sizeof name, "FILE%02d.%s", i, suffix);
        b.Add_Data_File(name, 12, body);
    }
    return b;
}

builder::Volume_Builder Batch_Volume() {
    constexpr int Files = 77;
    constexpr int Record_Words = 10;  // records of 21 bytes
    const char* const Suffixes[] = {"SASU", "SADA", "TASU", "TADA", "STSU", "STDA"};
    const uint8_t Versions[] = {12, 12, 8, 12, 7, 12, 9};

    // An SA data body of so many blocks: as many records as fit.
    auto sa_data = [](uint8_t version, int blocks, uint32_t seed) {
        const int head = version == 7 ? 8 : 100;
        const int records = (blocks * 512 - head) / (2 * Record_Words + 1);
        return builder::Sa_Data_Body(version, 1, static_cast<int16_t>(records), Record_Words, seed);
    };
    auto body_of = [&](int i, int sa_data_blocks) {
        const uint8_t version = Versions[i % 7];
        const auto seed = static_cast<uint32_t>(i);
        switch (i % 6) {
            case 0:
                return builder::Sa_Setup_Body(version, 1 + i % 4, seed);
            case 1:
                return sa_data(version, sa_data_blocks, seed);
            case 2:
                return builder::Ta_Setup_Body(seed);
            case 3:
                return builder::Ta_Data_Body(seed);
            case 4:
                return Joined(builder::Sa_Setup_Body(version, 2, seed),
                              builder::Ta_Setup_Body(seed));
            default:
                return Joined(sa_data(version, 1, seed), builder::Ta_Data_Body(seed));
        }
    };

    // The SA data files share the blocks the others leave.
    int fixed_blocks = 0, sa_data_files = 0;
    for (int i = 0; i < Files; ++i) {
        if (i % 6 == 1)
            ++sa_data_files;
        else
            fixed_blocks += Blocks_Of(body_of(i, 0));
    }
    const int spare = builder::Volume_Blocks - builder::First_File_Block - fixed_blocks;
    if (spare < 2 * sa_data_files)
        throw std::runtime_error("the batch volume's fixed files leave too few blocks");

    builder::Volume_Builder b("BATCH");
    int sa_data_seen = 0;
    for (int i = 0; i < Files; ++i) {
        int sa_data_blocks = 0;
        if (i % 6 == 1) {
            // Each SA data file's body takes its share, less its header block.
            sa_data_blocks = spare / sa_data_files - 1 + (sa_data_seen < spare % sa_data_files);
            ++sa_data_seen;
        }
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.%s", i + 1, Suffixes[i % 6]);
        b.Add_Data_File(name, Versions[i % 7], body_of(i, sa_data_blocks));
    }
    if (Next_Free(b) != builder::Volume_Blocks)
        throw std::runtime_error("the batch volume does not fill its blocks");
    return b;
}

long File_Bytes(builder::Volume_Builder& volume) {
    long bytes = 0;
    for (int i = 1; i <= volume.Entry_Count(); ++i)
        bytes += (volume.Entry_At(i).End_Block - volume.Entry_At(i).First_Block) * 512L;
    return bytes;
}

}  // namespace bench

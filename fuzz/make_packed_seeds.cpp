// Writes the seed corpus of fuzz_container: small volumes as users are given them,
// compressed, in archives beside other files, in 2IMG and NIB images, each after the byte
// that chooses the options (bit 0 --member DISK, bits 1-2 the format).
//   make_packed_seeds DIRECTORY   writes DIRECTORY/fuzz_container/NAME

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packers/archive_writer.h"
#include "packers/nib_writer.h"
#include "packers/two_img_writer.h"
#include "volume_builder.h"

namespace {

using packers::Packed;
using packers::Packing;

void Write(const std::filesystem::path& path, uint8_t options, const std::vector<uint8_t>& file) {
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(options));
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "fuzz_container";
    std::filesystem::create_directories(root);
    // A small volume, so that the seeds are small: 280 blocks, an Apple disk's.
    builder::Volume_Builder volume("SEED", 280);
    volume.Add_Text_File("HELLO.TEXT", "program hello;\nbegin\nend.\n");
    volume.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 2, 1));
    const std::vector<uint8_t> blocks = volume.Raw_Image(builder::Block_Order::Logical);
    const std::vector<uint8_t> dos = volume.Raw_Image(builder::Block_Order::Dos_33);
    const std::vector<uint8_t> readme = {'R', 'E', 'A', 'D', ' ', 'M', 'E', '\n'};

    Write(root / "gzip", 0, Packed(Packing::Gzip, {{"", dos}}));
    Write(root / "xz", 0, Packed(Packing::Xz, {{"", blocks}}));
    Write(root / "bzip2", 0, Packed(Packing::Bzip2, {{"", blocks}}));
    Write(root / "zip-readme", 0, Packed(Packing::Zip, {{"README", readme}, {"SEED.PO", blocks}}));
    Write(root / "zip-member", 1, Packed(Packing::Zip, {{"DISK", dos}, {"OTHER.PO", blocks}}));
    Write(root / "tar-gz", 0, Packed(Packing::Tar_Gz, {{"SEED.DO", dos}}));
    Write(root / "2img-dos", 2, packers::Two_Img_Image(dos, {.Flags = 0x80000100u | 254}));
    Write(root / "2img-prodos", 0,
          packers::Two_Img_Image(blocks, {.Format = 1, .Comment_Bytes = 448}));
    Write(root / "nib", 0, packers::Nib_Image(blocks));
    Write(root / "2img-nib-gz", 0,
          Packed(Packing::Gzip,
                 {{"", packers::Two_Img_Image(packers::Nib_Image(blocks), {.Format = 2})}}));
    return 0;
}

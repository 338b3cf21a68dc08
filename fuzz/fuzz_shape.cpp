// The shape of any image: its block order found (or the one given), the drive that presents
// the volume, then the directory read and its entries converted both ways through it, as
// many as an input's budget of conversions takes (fuzz_support.h).
//   byte 0      the order: 0 to 3 found from the image, 4 to 7 given (alternating,
//               sequential, logical, dos33)
//   byte 1      the image's name, whose ending hints at the usual order: .img .do .po .vol
//   the rest    the image's bytes, of any size
//
// Promises checked: a refusal, and a notice, is one line that names the image; an open
// volume has 6 to 32767 blocks, on the floppy exactly when it has at most 640; a verdict of
// verified comes from the contents or an order given; the drive gives no block past the
// volume or the image's bytes; a conversion leaves its file alone, a fatal stop nothing, a
// data file is whole blocks.

#include <optional>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "volume/directory.h"
#include "volume/open_volume.h"

namespace {

void Check_Line(const std::string& line, const std::string& name, const char* what) {
    if (line.find('\n') != std::string::npos || !line.starts_with(name + ": "))
        fuzz::Fail(std::string(what) + " is not one line naming the image: " + line);
}

void Check_Shape(const volume::Opened_Volume& opened, std::size_t image_bytes) {
    const volume::Volume_Shape& s = opened.Shape;
    if (s.Blocks < 6 || s.Blocks > image::Max_Volume_Blocks)
        fuzz::Fail("a volume of " + std::to_string(s.Blocks) + " blocks");
    const bool floppy = opened.Disk()->Geometry() == platform::Floppy_Geometry;
    if (floppy != (s.Blocks <= image::Floppy_Blocks))
        fuzz::Fail("the drive's geometry does not fit the volume's size");
    if (s.Verified && s.Evidence != volume::Order_Evidence::Contents &&
        s.Evidence != volume::Order_Evidence::Asked) {
        fuzz::Fail("verified without evidence");
    }
    // A logical volume's block past the image's end, or past the volume's, is not there.
    if (s.Reading.Order != image::Block_Order::Logical)
        return;
    const platform::Drive_Geometry g = opened.Disk()->Geometry();
    const int32_t past = static_cast<int32_t>(image_bytes / 512);
    for (int32_t block : {past, s.Blocks}) {
        if (block >= g.Blocks())
            continue;
        const image::Drive_Address a = image::Place_On_Drive(g, block);
        uint8_t sector[512];
        if (opened.Disk()->Read_Sector(a.Track, a.Head, a.Sector, sector) == 0)
            fuzz::Fail("block " + std::to_string(block) + " read past the volume or image");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static constexpr image::Block_Order Orders[] = {
        image::Block_Order::Alternating, image::Block_Order::Sequential,
        image::Block_Order::Logical, image::Block_Order::Dos_33};
    static constexpr const char* Names[] = {"f.img", "f.do", "f.po", "f.vol"};
    std::optional<image::Block_Order> order;
    if (data[0] % 8 >= 4)
        order = Orders[data[0] % 4];
    const std::string name = Names[data[1] % 4];
    std::vector<uint8_t> bytes(data + 2, data + size);
    const std::size_t image_bytes = bytes.size();

    volume::Opened_Volume opened =
        volume::Open_Volume(image::Raw_Image_Of(std::move(bytes), name), order);
    if (!opened.Disk()) {
        Check_Line(opened.Error, name, "the refusal");
        return 0;
    }
    if (!opened.Notice.empty())
        Check_Line(opened.Notice, name, "the notice");
    Check_Shape(opened, image_bytes);

    fuzz::Memory_Sandbox sandbox;
    platform::Scripted_Input input;
    volume::Emulated_Run run({.Files = sandbox.Files(), .Input = input, .Drive_A = opened.Disk()});
    volume::Volume& v = run.Volume;
    v.Disk.Source_Drive = 0;
    volume::Read_Directory(v);
    fuzz::Conversion_Budget budget;
    const uint16_t count = volume::File_Count(v);
    for (uint16_t index = 1; index <= count; ++index) {
        if (budget.Take(v, index))
            fuzz::Convert_Both_Ways(sandbox, v, index);
    }
    return 0;
}

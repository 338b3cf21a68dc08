// An image file of any content opened as the commands open one: a compressed file or an
// archive expanded through libarchive (the real one, over the file's descriptor), the member
// named or the one disk image among its files, a 2IMG header's disk framed, a NIB opened;
// then the blocks where the volume's directory would lie, of a raw image.
//   byte 0      bit 0: --member DISK given; bits 1-2: --format auto, 2img, nib or raw
//   the rest    the file's bytes
//
// Promises checked: a refusal is one line that names the file (a member as
// FILE:NAME); an image a container held names it, and holds no more than the bound given;
// a framed disk lies within its file.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fail.h"
#include "image/open_image.h"

namespace {

constexpr uint64_t Most_Expanded_Bytes = 1 << 20;

// One file a process, written again for each input.
const std::string& Image_Path() {
    static const std::string* path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "psconv-fuzz-image-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            fuzz::Fail("cannot make the image file");
        close(fd);
        std::atexit([] { unlink(Image_Path().c_str()); });
        return new std::string(pattern);
    }();
    return *path;
}

void Write_Image(const uint8_t* data, std::size_t size) {
    const int fd = open(Image_Path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        fuzz::Fail("cannot write the image file");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            fuzz::Fail("cannot write the image file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

void Check_Line(const std::string& line, const char* what) {
    if (line.find('\n') != std::string::npos || !line.starts_with(Image_Path() + ":"))
        fuzz::Fail(std::string(what) + " is not one line naming the file: " + line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static constexpr image::Image_Format Formats[] = {
        image::Image_Format::Automatic, image::Image_Format::Two_Img, image::Image_Format::Nib,
        image::Image_Format::Raw};
    image::Image_Options options;
    options.Format = Formats[(data[0] >> 1) % 4];
    if (data[0] & 1)
        options.Member = "DISK";
    Write_Image(data + 1, size - 1);

    // A bomb expands to 1 MiB here, not to the largest image, so that the fuzzer is not
    // kept waiting by each one it makes.
    const image::Image_Host host{.Expand_Limit = Most_Expanded_Bytes};
    image::Opened_Image image = image::Open_Image(Image_Path(), options, host);
    if (!image.Bytes && !image.Sectors) {
        Check_Line(image.Error, "the refusal");
        return 0;
    }
    // An archive's member is called by the archive's name and its own; anything else by
    // the file's.
    const bool contained = !image.Container.empty();
    const std::string name =
        image.Member.empty() ? Image_Path() : Image_Path() + ":" + image.Member;
    if (image.Path != name || (!image.Member.empty() && !contained))
        fuzz::Fail("the image is called " + image.Path);
    const uint64_t held = image.Bytes ? image.Bytes->Size() : image.Expanded.size();
    if (contained && held > Most_Expanded_Bytes)
        fuzz::Fail("a container gave " + std::to_string(held) + " bytes");
    if (image.Header && !contained && image.Bytes && image.Bytes->Size() + 48 > size - 1)
        fuzz::Fail("a framed disk larger than its file");
    // The boot blocks and the directory of every raw reading, where the volume is looked
    // for (its shape is fuzz_shape's, a decoded track's fuzz_gcr's).
    for (const image::Reading& reading : image::Readings_To_Try(image, options.Order)) {
        if (reading.Recorded)
            continue;
        const auto blocks = image::Open_Reading(image, reading);
        uint8_t block[512];
        for (int32_t b = 0; b < 6; ++b)
            blocks->Read_Block(b, block);
    }
    return 0;
}

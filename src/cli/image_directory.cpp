#include "cli/image_directory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/text_out.h"
#include "platform/disk/disk_source.h"
#include "platform/dos/dos_entries.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace cli {

namespace {

constexpr int Most_Names = 10000;

// A subdirectory name for an image: its base name without the extension, made of safe
// characters only.
std::string Image_Directory_Name(const std::string& image) {
    std::string base = std::filesystem::path(image).filename().string();
    auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    std::string out;
    for (unsigned char c : base) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
        out += safe ? static_cast<char>(c) : '_';
    }
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    if (out.empty())
        out = "image";
    return out;
}

std::string Lower(std::string s) {
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return s;
}

// XXH3 of 128 bits: the mark tells a user's images apart, for which a chance collision of
// two in 2^128 is none. It is no defence against an image made to collide with another
// one (whose files would then go to that one's subdirectory, never outside the directory
// chosen), and it costs the conversion of an image next to nothing.
class Hash {
  public:
    Hash() { XXH3_128bits_reset(&State_); }
    void Add(const void* bytes, std::size_t count) { XXH3_128bits_update(&State_, bytes, count); }
    std::string Hex() {
        XXH128_canonical_t digest;
        XXH128_canonicalFromHash(&digest, XXH3_128bits_digest(&State_));
        std::string hex;
        for (const unsigned char byte : digest.digest) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        return hex;
    }

  private:
    XXH3_state_t State_;
};

// Adds the bytes of a raw image file as the conversion reads them, where the reader holds
// them, so that the parts read already are not read again; false when they cannot all be
// read so.
bool Add_Image_Bytes(Hash& hash, image::Image_Bytes& bytes) {
    const uint64_t size = bytes.Size();
    for (uint64_t at = 0; at < size;) {
        const uint8_t* run = nullptr;
        const int got = bytes.Span(static_cast<int64_t>(at),
                                   static_cast<int>(std::min<uint64_t>(size - at, INT_MAX)), run);
        if (got <= 0)
            return false;
        hash.Add(run, static_cast<std::size_t>(got));
        at += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

// The mark of what an image holds: the hash of the image file (of an image a container held,
// the image expanded, as the conversion reads it) and of how it is read; of a drive (or a
// file too big to read at once), of every sector in order, each as the status it read with
// and, when it read, its bytes.
std::string Image_Mark_Of(Session& s, const std::string& image,
                          const image::Image_Options& options) {
    constexpr std::size_t Most_Bytes = std::size_t{64} << 20;
    std::string what = "file";
    Hash hash;
    const image::Opened_Image& opened = s.Loaded().Image;
    if (!opened.Expanded.empty()) {
        hash.Add(opened.Expanded.data(), opened.Expanded.size());
    } else if (!opened.Bytes || opened.Device || !Add_Image_Bytes(hash, *opened.Bytes)) {
        hash = Hash();
        std::string bytes;
        if (s.Files.Read_File(s.Absolute(image), Most_Bytes + 1, bytes) == 0 &&
            bytes.size() <= Most_Bytes) {
            hash.Add(bytes.data(), bytes.size());
        } else {
            what = "sectors";
            platform::Disk_Source& disk = *s.Loaded().Disk();
            // Each sector's status, then its bytes when it read.
            uint8_t sector[1 + platform::Sector_Bytes];
            for (int cylinder = 0; cylinder < platform::Disk_Tracks; ++cylinder) {
                for (int head = 0; head < platform::Disk_Heads; ++head) {
                    for (int number = 1; number <= platform::Disk_Sectors_Per_Track; ++number) {
                        sector[0] = disk.Read_Sector(cylinder, head, number, sector + 1);
                        hash.Add(sector,
                                 sector[0] == platform::BIOS_Status::Success ? sizeof sector : 1);
                    }
                }
            }
        }
    }
    return "xxh128 " + hash.Hex() + " of the " + what + ", format " +
           std::to_string(static_cast<int>(options.Format)) + ", order " +
           (options.Order ? std::string(image::Order_Name(*options.Order)) : "found") + "\n";
}

namespace {

// 0 or the host errno.
int Write_Mark(platform::Host_Files& files, const std::string& directory, const std::string& mark) {
    int fd = -1;
    if (const int error = files.Create_New(directory + "/" + std::string(Image_Mark), 0666, fd))
        return error;
    std::size_t written = 0;
    int error =
        files.Write(fd, reinterpret_cast<const uint8_t*>(mark.data()), mark.size(), written);
    if (error == 0 && written < mark.size())
        error = ENOSPC;
    const int closed = files.Close(fd);
    return error != 0 ? error : closed;
}

std::string Error_Text(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::string Image_Directory(platform::Host_Files& files, const std::string& base,
                            const std::string& image, const std::string& mark,
                            std::set<std::string>& taken, std::string& why, bool& made) {
    made = false;
    const std::string name = Image_Directory_Name(image);
    for (int k = 1; k <= Most_Names; ++k) {
        const std::string candidate = k == 1 ? name : name + "-" + std::to_string(k);
        if (taken.count(Lower(candidate)))
            continue;
        const std::string path = (std::filesystem::path(base) / candidate).string();
        // Made first, as it mostly is new: what has the name is looked at only when the
        // making fails.
        const int making = files.Make_Directory(path);
        bool mark_it = making == 0;
        if (making != 0 && making != EEXIST) {
            why = "cannot make the directory " + Shown_Path(path) + ": " + Error_Text(making);
            return {};
        }
        if (making == EEXIST) {
            platform::Host_Files::File_Status status;
            if (const int look = files.Entry_Status(path, status)) {
                why = "cannot use the directory " + Shown_Path(path) + ": " + Error_Text(look);
                return {};
            }
            if (!status.Is_Directory()) {
                why = Shown_Path(path) + " is " + std::string(platform::Describe_Entry(status)) +
                      ", not a directory; nothing of this image is written";
                return {};
            }
            std::string held;
            const int read = files.Read_File(path + "/" + std::string(Image_Mark), 200, held);
            std::vector<std::string> names;
            if (read == ENOENT && files.List(path, names) == 0 && names.empty()) {
                mark_it = true;  // made, say, by the user for it
            } else if (read != 0 || held != mark) {
                continue;  // another image's, or not made by psconv
            }
        }
        if (mark_it) {
            if (const int error = Write_Mark(files, path, mark)) {
                why = "cannot mark the directory " + Shown_Path(path) +
                      " as this image's: " + Error_Text(error);
                return {};
            }
        }
        made = making == 0;
        taken.insert(Lower(candidate));
        return path;
    }
    why = "no free subdirectory name in " + Shown_Path(base);
    return {};
}

}  // namespace cli

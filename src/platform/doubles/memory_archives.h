#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/archives.h"

namespace platform {

// A member of an archive in memory, which can fail or be endless on demand.
struct Memory_Member {
    std::string Name = {};
    std::vector<uint8_t> Bytes = {};
    bool Regular = true;
    bool Size_Known = true;
    // The size the archive claims, when it is not that of Bytes (a lie, a bomb's).
    std::optional<uint64_t> Claimed = std::nullopt;
    // After Bytes, this many more zero bytes, made as they are read (a bomb, in no memory).
    uint64_t Zeros_After = 0;
    // A read fails once this many bytes of the member have been given (-1: never).
    int64_t Fail_After = -1;
};

// libarchive over members in memory, whatever the file's descriptor holds: each pass gives
// them in turn. Opens fail on demand (libarchive cannot be loaded), and so does the listing
// after a number of members; it counts the passes made and the bytes expanded: those given,
// and the rest of a member of unstated size that a pass steps past.
class Memory_Archives : public Archives {
  public:
    std::vector<Memory_Member> Members;

    void Fail_Open(std::string error) { Open_Error_ = std::move(error); }
    // Next fails once this many members have been met, with error.
    void Fail_Listing(std::size_t after, std::string error) {
        List_Fails_After_ = after;
        List_Error_ = std::move(error);
    }
    int Passes() const { return Passes_; }
    Archive_Reading Last_Reading() const { return Last_Reading_; }
    uint64_t Bytes_Given() const { return Bytes_Given_; }

    std::unique_ptr<Archive_Pass> Open(int fd, uint64_t size, Image_Reads& reads,
                                       Archive_Reading how, std::string& error) override;

  private:
    friend class Memory_Pass;
    std::string Open_Error_;
    std::size_t List_Fails_After_ = SIZE_MAX;
    std::string List_Error_;
    int Passes_ = 0;
    Archive_Reading Last_Reading_ = Archive_Reading::Stream;
    uint64_t Bytes_Given_ = 0;
};

}  // namespace platform

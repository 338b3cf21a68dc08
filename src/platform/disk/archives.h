#pragma once

// libarchive as the image readers use it: compressed files (gzip, xz, bzip2, ...) and
// archives of files (zip, tar, 7-Zip, ...) read from an image file's descriptor. Reading
// one is the host's business, as its reads are (image_reads.h), so every call into
// libarchive sits here; which member is the image, and how much of it is taken, is the
// image layer's (image/containers.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/disk/image_reads.h"

namespace platform {

// How a file is read: as one compressed stream (any compression libarchive knows, whatever
// the stream holds), or as an archive of named files (any archive format it knows, through
// any compression).
enum class Archive_Reading : uint8_t { Stream, Members };

// A member as the archive names it; a stream is one member, called "data".
struct Archive_Member {
    std::string Name;
    bool Regular = false;  // a file, not a directory, link or device
    bool Size_Known = false;
    uint64_t Bytes = 0;  // its size, when the archive says it
};

enum class Archive_Step : uint8_t { Member, End, Failed };

// One pass through the members of a file, in the order they are stored.
class Archive_Pass {
  public:
    virtual ~Archive_Pass() = default;
    // The next member: Member, End after the last, or Failed (Error says why).
    virtual Archive_Step Next(Archive_Member& member) = 0;
    // Up to length bytes more of the member met last: how many, 0 at its end, or -1 when
    // it cannot be read on (Error says why).
    virtual int64_t Read(uint8_t* buffer, std::size_t length) = 0;
    // libarchive's words for the last failure ("truncated gzip input").
    virtual std::string Error() const = 0;
    // The errno of a read of the file that failed, or 0. When the file itself could not be
    // read, what libarchive makes of what it lacks ("truncated gzip input") is not the cause.
    virtual int Host_Error() const = 0;
};

class Archives {
  public:
    virtual ~Archives() = default;
    // A pass from the start of the file open on fd, of size bytes, read by position through
    // reads (which, with the descriptor, must outlive the pass). nullptr, with the reason in
    // error, when libarchive cannot be had: it is loaded when first wanted, so that a
    // command that meets no compressed image never pays for loading it.
    virtual std::unique_ptr<Archive_Pass> Open(int fd, uint64_t size, Image_Reads& reads,
                                               Archive_Reading how, std::string& error);
};

// The real libarchive.
Archives& Host_Archives();

}  // namespace platform

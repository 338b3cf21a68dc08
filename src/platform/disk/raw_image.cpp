// Raw images by our own reads: why not libdsk, see image-formats-notes.md. The image is
// read as it is asked for, a chunk at a time (the chunks of a run through it in one read),
// and each chunk kept: finding the block order looks at the same blocks in several places,
// and the start-up must stay cheap, while a drive is slow and may be larger than the volume.

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/image_readers.h"

namespace image::images {

namespace {

constexpr int64_t Chunk_Bytes = 32 * 1024;

class Chunked_Bytes : public Image_Bytes {
  public:
    // fd: an open descriptor the reader owns (or -1 when content holds all there is);
    // content: the start of the image read already.
    Chunked_Bytes(int fd, uint64_t size, std::vector<uint8_t> content)
        : Fd_(fd), Size_(size), Content_(std::move(content)) {
        const uint64_t readable = std::min<uint64_t>(size, Max_Read_Bytes);
        Chunks_.resize(static_cast<std::size_t>((readable + Chunk_Bytes - 1) / Chunk_Bytes));
    }
    ~Chunked_Bytes() override {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    Chunked_Bytes(const Chunked_Bytes&) = delete;
    Chunked_Bytes& operator=(const Chunked_Bytes&) = delete;

    uint8_t Read(int64_t offset, int length, uint8_t* buffer) override {
        if (offset < 0 || static_cast<uint64_t>(offset) + length > Size_)
            return Fail(buffer, length, BIOS_Status::Sector_Not_Found);
        for (int done = 0; done < length;) {
            const int64_t at = offset + done;
            if (static_cast<uint64_t>(at) + (length - done) <= Content_.size()) {
                std::memcpy(buffer + done, Content_.data() + at,
                            static_cast<std::size_t>(length - done));
                return BIOS_Status::Success;
            }
            const Chunk* chunk = nullptr;
            const int64_t within = Chunk_At(at, chunk);
            if (chunk == nullptr)
                return Fail(buffer, length, BIOS_Status::Sector_Not_Found);
            const int take =
                static_cast<int>(std::min<int64_t>(length - done, Chunk_Bytes - within));
            if (chunk->Status != BIOS_Status::Success || within + take > chunk->Length)
                return Fail(buffer, length,
                            chunk->Status != 0 ? chunk->Status : BIOS_Status::Sector_Not_Found);
            std::memcpy(buffer + done, chunk->Bytes.get() + within, static_cast<std::size_t>(take));
            done += take;
        }
        return BIOS_Status::Success;
    }
    int Span(int64_t offset, int length, const uint8_t*& bytes) override {
        if (offset < 0 || length <= 0 || static_cast<uint64_t>(offset) >= Size_)
            return 0;
        const int64_t rest = std::min<int64_t>(length, static_cast<int64_t>(Size_) - offset);
        if (static_cast<uint64_t>(offset) < Content_.size()) {
            bytes = Content_.data() + offset;
            return static_cast<int>(
                std::min<int64_t>(rest, static_cast<int64_t>(Content_.size()) - offset));
        }
        Read_Ahead(offset, offset + rest);
        const Chunk* chunk = nullptr;
        const int64_t within = Chunk_At(offset, chunk);
        if (chunk == nullptr || chunk->Status != BIOS_Status::Success || within >= chunk->Length)
            return 0;
        bytes = chunk->Bytes.get() + within;
        return static_cast<int>(std::min<int64_t>(rest, chunk->Length - within));
    }
    uint64_t Size() const override { return Size_; }

  private:
    struct Chunk {
        bool Read = false;
        uint8_t Status = 0;
        int64_t Length = 0;  // bytes the chunk holds: less at the end, or when the file shrank
        std::unique_ptr<uint8_t[]> Bytes;
    };

    // The chunk that holds offset, read when it is first wanted (nullptr beyond the chunks),
    // and where offset lies in it.
    int64_t Chunk_At(int64_t offset, const Chunk*& found) {
        const std::size_t index = static_cast<std::size_t>(offset / Chunk_Bytes);
        found = nullptr;
        if (index >= Chunks_.size())
            return 0;
        Chunk& chunk = Chunks_[index];
        if (!chunk.Read) {
            chunk.Status = Load(chunk, static_cast<int64_t>(index) * Chunk_Bytes);
            chunk.Read = true;
        }
        found = &chunk;
        return offset - static_cast<int64_t>(index) * Chunk_Bytes;
    }

    // The chunks not read yet from the one that holds from, up to the one that holds the
    // byte before to, in one read: a run through the whole image (its hash) asks the host
    // once, not once a chunk. Only a chunk that read whole is taken; any other is left to
    // Load, which tells a short file or a failure as it always does.
    void Read_Ahead(int64_t from, int64_t to) {
        constexpr std::size_t Most = 64;
        if (Fd_ < 0)
            return;
        const std::size_t first = static_cast<std::size_t>(from / Chunk_Bytes);
        const std::size_t end = std::min<std::size_t>(
            {Chunks_.size(), static_cast<std::size_t>((to - 1) / Chunk_Bytes) + 1, first + Most});
        iovec pieces[Most];
        std::size_t count = 0;
        while (first + count < end && !Chunks_[first + count].Read) {
            Chunk& chunk = Chunks_[first + count];
            chunk.Bytes = std::make_unique_for_overwrite<uint8_t[]>(Chunk_Bytes);
            pieces[count].iov_base = chunk.Bytes.get();
            pieces[count].iov_len = static_cast<std::size_t>(std::min<int64_t>(
                Chunk_Bytes,
                static_cast<int64_t>(Size_) - static_cast<int64_t>(first + count) * Chunk_Bytes));
            ++count;
        }
        if (count < 2)
            return;
        ssize_t got =
            ::preadv(Fd_, pieces, static_cast<int>(count), static_cast<off_t>(first) * Chunk_Bytes);
        for (std::size_t i = 0; i < count && got > 0; ++i) {
            if (static_cast<std::size_t>(got) < pieces[i].iov_len)
                break;
            Chunk& chunk = Chunks_[first + i];
            chunk.Read = true;
            chunk.Status = BIOS_Status::Success;
            chunk.Length = static_cast<int64_t>(pieces[i].iov_len);
            got -= static_cast<ssize_t>(pieces[i].iov_len);
        }
    }

    static uint8_t Fail(uint8_t* buffer, int length, uint8_t status) {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        return status;
    }

    uint8_t Load(Chunk& chunk, int64_t offset) {
        // Only the bytes read into it are ever handed out.
        chunk.Bytes = std::make_unique_for_overwrite<uint8_t[]>(Chunk_Bytes);
        if (Fd_ < 0)
            return BIOS_Status::Sector_Not_Found;
        const int64_t wanted = std::min<int64_t>(Chunk_Bytes, static_cast<int64_t>(Size_) - offset);
        while (chunk.Length < wanted) {
            const ssize_t got =
                ::pread(Fd_, chunk.Bytes.get() + chunk.Length,
                        static_cast<std::size_t>(wanted - chunk.Length), offset + chunk.Length);
            if (got > 0) {
                chunk.Length += got;
            } else if (got == 0) {
                break;  // the file shrank since it was opened: the rest is not there
            } else if (errno != EINTR) {
                return errno == ENOMEDIUM ? BIOS_Status::Not_Ready
                                          : BIOS_Status::Controller_Failure;
            }
        }
        return BIOS_Status::Success;
    }

    int Fd_;
    uint64_t Size_;
    std::vector<uint8_t> Content_;
    std::vector<Chunk> Chunks_;
};

}  // namespace

std::unique_ptr<Image_Bytes> Bytes_Read_As_Asked(int fd, uint64_t size,
                                                 std::vector<uint8_t> start) {
    return std::make_unique<Chunked_Bytes>(fd, size, std::move(start));
}

}  // namespace image::images

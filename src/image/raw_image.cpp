// Raw images by our own reads: why not libdsk, see image-formats-notes.md. The image is
// read as it is asked for, a chunk at a time (the chunks of a run through it in one read),
// and each chunk kept: finding the block order looks at the same blocks in several places,
// and the start-up must stay cheap, while a drive is slow and may be larger than the volume.
// A chunk that does not read whole is read again a sector at a time, so that a bad sector
// costs that sector alone; a sector that failed is read again whenever it is asked for, as
// a drive is, so that each of the block reader's tries is a read of the medium.

#include <sys/uio.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "image/image_readers.h"

namespace image::images {

namespace {

constexpr int64_t Chunk_Bytes = 32 * 1024;
// One bit a sector in Chunk::Failing.
constexpr int64_t Chunk_Sectors = Chunk_Bytes / Sector_Bytes;
static_assert(Chunk_Sectors == 64);

uint8_t Status_Of_Error(int error) {
    return error == ENOMEDIUM ? BIOS_Status::Not_Ready : BIOS_Status::Controller_Failure;
}

class Chunked_Bytes : public Image_Bytes {
  public:
    // fd: an open descriptor the reader owns (or -1 when content holds all there is);
    // content: the start of the image read already; reads: the host's, or a test's double;
    // base: where the image begins in the file.
    Chunked_Bytes(int fd, uint64_t size, std::vector<uint8_t> content, platform::Image_Reads& reads,
                  uint64_t base)
        : Fd_(fd),
          Size_(size),
          Base_(static_cast<int64_t>(base)),
          Content_(std::move(content)),
          Reads_(reads) {
        const uint64_t readable = std::min<uint64_t>(size, Max_Read_Bytes);
        Chunks_.resize(static_cast<std::size_t>((readable + Chunk_Bytes - 1) / Chunk_Bytes));
    }
    ~Chunked_Bytes() override {
        if (Fd_ >= 0)
            Reads_.Close(Fd_);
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
            bool fresh = false;
            Chunk* chunk = Chunk_At(at, fresh);
            if (chunk == nullptr)
                return Fail(buffer, length, BIOS_Status::Sector_Not_Found);
            const int64_t within = at % Chunk_Bytes;
            const int take =
                static_cast<int>(std::min<int64_t>(length - done, Chunk_Bytes - within));
            uint8_t status = BIOS_Status::Sector_Not_Found;
            if (within + take <= chunk->Length)
                status = Mend(*chunk, at - within, within, take, fresh);
            if (status == BIOS_Status::Success && within + take > chunk->Length)
                status = BIOS_Status::Sector_Not_Found;  // the file ended on the way
            if (status != BIOS_Status::Success)
                return Fail(buffer, length, status);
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
        bool fresh = false;
        Chunk* chunk = Chunk_At(offset, fresh);
        const int64_t within = offset % Chunk_Bytes;
        // Only a sector that did not read is read into again, never the held bytes, so what
        // a span pointed at stays as it was.
        if (chunk == nullptr || within >= chunk->Length ||
            Mend(*chunk, offset - within, within, 1, fresh) != BIOS_Status::Success ||
            within >= chunk->Length) {
            return 0;
        }
        int64_t end = chunk->Length;
        const int sector = static_cast<int>(within / Sector_Bytes);
        if (const uint64_t after = chunk->Failing & ~((uint64_t{2} << sector) - 1); after != 0)
            end = std::min<int64_t>(end, std::countr_zero(after) * int64_t{Sector_Bytes});
        bytes = chunk->Bytes.get() + within;
        return static_cast<int>(std::min<int64_t>(rest, end - within));
    }
    uint64_t Size() const override { return Size_; }

  private:
    struct Chunk {
        bool Read = false;
        uint8_t Status = 0;  // of the last read that failed in it
        int64_t Length = 0;  // bytes the chunk holds: less at the end, or when the file shrank
        // Its sectors that did not read; they are read again each time they are asked for.
        uint64_t Failing = 0;
        std::unique_ptr<uint8_t[]> Bytes;
    };

    // The chunk that holds offset, read when it is first wanted (nullptr beyond the chunks);
    // fresh says whether it was read now.
    Chunk* Chunk_At(int64_t offset, bool& fresh) {
        const std::size_t index = static_cast<std::size_t>(offset / Chunk_Bytes);
        fresh = false;
        if (index >= Chunks_.size())
            return nullptr;
        Chunk& chunk = Chunks_[index];
        if (!chunk.Read) {
            Load(chunk, static_cast<int64_t>(index) * Chunk_Bytes);
            fresh = true;
        }
        return &chunk;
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
        ssize_t got = Reads_.Read_Pieces_At(Fd_, pieces, static_cast<int>(count),
                                            Base_ + static_cast<int64_t>(first) * Chunk_Bytes);
        for (std::size_t i = 0; i < count && got > 0; ++i) {
            if (static_cast<std::size_t>(got) < pieces[i].iov_len)
                break;
            Chunk& chunk = Chunks_[first + i];
            chunk.Read = true;
            chunk.Length = static_cast<int64_t>(pieces[i].iov_len);
            got -= static_cast<ssize_t>(pieces[i].iov_len);
        }
    }

    static uint8_t Fail(uint8_t* buffer, int length, uint8_t status) {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        return status;
    }

    // Reads up to length bytes at offset into buffer; got says how many were read (fewer
    // when the file ends). 0, or the errno of the read that failed after got bytes.
    int Read_Up_To(uint8_t* buffer, int64_t length, int64_t offset, int64_t& got) {
        got = 0;
        while (got < length) {
            const ssize_t n = Reads_.Read_At(
                Fd_, buffer + got, static_cast<std::size_t>(length - got), Base_ + offset + got);
            if (n > 0)
                got += n;
            else if (n == 0)
                return 0;  // the file shrank since it was opened: the rest is not there
            else if (errno != EINTR)
                return errno;
        }
        return 0;
    }

    void Load(Chunk& chunk, int64_t offset) {
        // Only the bytes read into it are ever handed out.
        chunk.Bytes = std::make_unique_for_overwrite<uint8_t[]>(Chunk_Bytes);
        chunk.Read = true;
        if (Fd_ < 0)
            return;
        const int64_t wanted = std::min<int64_t>(Chunk_Bytes, static_cast<int64_t>(Size_) - offset);
        int64_t got = 0;
        const int error = Read_Up_To(chunk.Bytes.get(), wanted, offset, got);
        chunk.Length = got;
        if (error == 0)
            return;
        // What read before the failure is kept; the rest, a sector at a time.
        chunk.Length = wanted;
        for (int64_t at = got / Sector_Bytes * Sector_Bytes; at < chunk.Length; at += Sector_Bytes)
            Read_Sector(chunk, offset, at);
    }

    // Reads the sector at within of the chunk (which begins at start) into it again: it
    // reads, fails (and is marked so), or lies where the file now ends.
    uint8_t Read_Sector(Chunk& chunk, int64_t start, int64_t within) {
        const int64_t length = std::min<int64_t>(Sector_Bytes, chunk.Length - within);
        const uint64_t bit = uint64_t{1} << (within / Sector_Bytes);
        int64_t got = 0;
        if (const int error = Read_Up_To(chunk.Bytes.get() + within, length, start + within, got);
            error != 0) {
            chunk.Failing |= bit;
            chunk.Status = Status_Of_Error(error);
            return chunk.Status;
        }
        chunk.Failing &= ~bit;
        if (got == length)
            return BIOS_Status::Success;
        chunk.Length = within + got;
        chunk.Failing &= bit - 1;
        return BIOS_Status::Sector_Not_Found;
    }

    // Reads again the sectors of length bytes from within that did not read; fresh: they
    // were read just now, in this try, and what they gave stands. The status of the first
    // that still does not read, or Success.
    uint8_t Mend(Chunk& chunk, int64_t start, int64_t within, int64_t length, bool fresh) {
        const int64_t last = (within + length - 1) / Sector_Bytes;
        for (int64_t sector = within / Sector_Bytes; sector <= last && chunk.Failing != 0;
             ++sector) {
            if ((chunk.Failing >> sector & 1) == 0)
                continue;
            if (fresh)
                return chunk.Status;
            if (const uint8_t status = Read_Sector(chunk, start, sector * Sector_Bytes);
                status != BIOS_Status::Success)
                return status;
        }
        return BIOS_Status::Success;
    }

    int Fd_;
    uint64_t Size_;
    int64_t Base_;
    std::vector<uint8_t> Content_;
    platform::Image_Reads& Reads_;
    std::vector<Chunk> Chunks_;
};

}  // namespace

std::unique_ptr<Image_Bytes> Bytes_Read_As_Asked(int fd, uint64_t size, std::vector<uint8_t> start,
                                                 platform::Image_Reads& reads, uint64_t base) {
    return std::make_unique<Chunked_Bytes>(fd, size, std::move(start), reads, base);
}

}  // namespace image::images

namespace image {

std::unique_ptr<Image_Bytes> Raw_Bytes_On(int fd, uint64_t size, platform::Image_Reads& reads) {
    return images::Bytes_Read_As_Asked(fd, size, {}, reads);
}

}  // namespace image

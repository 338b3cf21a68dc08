#include "packers/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace packers {

namespace {

// A writer into memory of the packing; Done gives what it wrote.
class Writer {
  public:
    explicit Writer(Packing how) : Archive_(archive_write_new()) {
        switch (how) {
            case Packing::Gzip:
                archive_write_add_filter_gzip(Archive_);
                archive_write_set_format_raw(Archive_);
                break;
            case Packing::Xz:
                archive_write_add_filter_xz(Archive_);
                archive_write_set_format_raw(Archive_);
                break;
            case Packing::Bzip2:
                archive_write_add_filter_bzip2(Archive_);
                archive_write_set_format_raw(Archive_);
                break;
            case Packing::Zip:
                archive_write_set_format_zip(Archive_);
                break;
            case Packing::Tar_Gz:
                archive_write_add_filter_gzip(Archive_);
                archive_write_set_format_pax_restricted(Archive_);
                break;
        }
        archive_write_set_bytes_in_last_block(Archive_, 1);
        if (archive_write_open(Archive_, this, nullptr, Write, nullptr) != ARCHIVE_OK)
            throw std::runtime_error(archive_error_string(Archive_));
    }
    ~Writer() { archive_write_free(Archive_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A file of size bytes, whose bytes come from next (count bytes a call).
    template <typename Next>
    void Add(const std::string& name, uint64_t size, Next next) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(size));
        if (archive_write_header(Archive_, entry) != ARCHIVE_OK)
            throw std::runtime_error(archive_error_string(Archive_));
        archive_entry_free(entry);
        for (uint64_t done = 0; done < size;) {
            const std::vector<uint8_t>& piece = next(done);
            if (archive_write_data(Archive_, piece.data(), piece.size()) < 0)
                throw std::runtime_error(archive_error_string(Archive_));
            done += piece.size();
        }
    }
    std::vector<uint8_t> Done() {
        archive_write_close(Archive_);
        return std::move(Bytes_);
    }

  private:
    static la_ssize_t Write(archive*, void* data, const void* buffer, size_t length) {
        auto& bytes = static_cast<Writer*>(data)->Bytes_;
        const auto* from = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), from, from + length);
        return static_cast<la_ssize_t>(length);
    }

    archive* Archive_;
    std::vector<uint8_t> Bytes_;
};

}  // namespace

std::vector<uint8_t> Packed(Packing how, const std::vector<Packed_File>& files) {
    Writer writer(how);
    for (const Packed_File& file : files)
        writer.Add(
            file.Name, file.Bytes.size(), [&](uint64_t) -> const auto& { return file.Bytes; });
    return writer.Done();
}

std::vector<uint8_t> Gzip_Of_Zeros(uint64_t count) {
    Writer writer(Packing::Gzip);
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> last;
    writer.Add("zeros", count, [&](uint64_t done) -> const std::vector<uint8_t>& {
        if (count - done >= zeros.size())
            return zeros;
        last.assign(static_cast<std::size_t>(count - done), 0);
        return last;
    });
    return writer.Done();
}

}  // namespace packers

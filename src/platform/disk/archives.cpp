// The calls into libarchive. It is loaded when first wanted, not linked: its shared library
// brings libxml2 and ICU along, whose loading doubles the cost of starting psconv for the
// images that need none of it (image/image-formats-notes.md, "Compressed images and
// archives").

#include "platform/disk/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// What is called, by the names libarchive gives them.
struct Libarchive {
    decltype(&archive_read_new) Read_New = nullptr;
    decltype(&archive_read_free) Read_Free = nullptr;
    decltype(&archive_read_support_filter_all) Support_Filter_All = nullptr;
    decltype(&archive_read_support_format_tar) Support_Format_Tar = nullptr;
    decltype(&archive_read_support_format_7zip) Support_Format_7zip = nullptr;
    decltype(&archive_read_support_format_rar) Support_Format_Rar = nullptr;
    decltype(&archive_read_support_format_rar5) Support_Format_Rar5 = nullptr;
    decltype(&archive_read_support_format_zip_seekable) Support_Format_Zip_Seekable = nullptr;
    decltype(&archive_read_support_format_zip_streamable) Support_Format_Zip_Streamable = nullptr;
    decltype(&archive_read_support_format_raw) Support_Format_Raw = nullptr;
    decltype(&archive_read_set_seek_callback) Set_Seek_Callback = nullptr;
    decltype(&archive_read_open2) Open2 = nullptr;
    decltype(&archive_read_next_header) Next_Header = nullptr;
    decltype(&archive_read_data) Read_Data = nullptr;
    decltype(&archive_error_string) Error_String = nullptr;
    decltype(&archive_set_error) Set_Error = nullptr;
    decltype(&archive_filter_count) Filter_Count = nullptr;
    decltype(&archive_entry_pathname) Pathname = nullptr;
    decltype(&archive_entry_pathname_utf8) Pathname_Utf8 = nullptr;
    decltype(&archive_entry_filetype) Filetype = nullptr;
    decltype(&archive_entry_size_is_set) Size_Is_Set = nullptr;
    decltype(&archive_entry_size) Size = nullptr;
};

// Loads libarchive once; nullptr, with why in error, when it cannot be had.
const Libarchive* Loaded(std::string& error) {
    static std::string failure;
    static const Libarchive* const loaded = []() -> const Libarchive* {
        void* library = ::dlopen(PSCONV_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            failure = why != nullptr ? why : PSCONV_LIBARCHIVE_SONAME " cannot be loaded";
            return nullptr;
        }
        static Libarchive calls;
        bool complete = true;
        auto bind = [&](auto& call, const char* name) {
            call =
                reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            if (call == nullptr && complete) {
                complete = false;
                failure = std::string(PSCONV_LIBARCHIVE_SONAME " lacks ") + name;
            }
        };
        bind(calls.Read_New, "archive_read_new");
        bind(calls.Read_Free, "archive_read_free");
        bind(calls.Support_Filter_All, "archive_read_support_filter_all");
        bind(calls.Support_Format_Tar, "archive_read_support_format_tar");
        bind(calls.Support_Format_7zip, "archive_read_support_format_7zip");
        bind(calls.Support_Format_Rar, "archive_read_support_format_rar");
        bind(calls.Support_Format_Rar5, "archive_read_support_format_rar5");
        bind(calls.Support_Format_Zip_Seekable, "archive_read_support_format_zip_seekable");
        bind(calls.Support_Format_Zip_Streamable, "archive_read_support_format_zip_streamable");
        bind(calls.Support_Format_Raw, "archive_read_support_format_raw");
        bind(calls.Set_Seek_Callback, "archive_read_set_seek_callback");
        bind(calls.Open2, "archive_read_open2");
        bind(calls.Next_Header, "archive_read_next_header");
        bind(calls.Read_Data, "archive_read_data");
        bind(calls.Error_String, "archive_error_string");
        bind(calls.Set_Error, "archive_set_error");
        bind(calls.Filter_Count, "archive_filter_count");
        bind(calls.Pathname, "archive_entry_pathname");
        bind(calls.Pathname_Utf8, "archive_entry_pathname_utf8");
        bind(calls.Filetype, "archive_entry_filetype");
        bind(calls.Size_Is_Set, "archive_entry_size_is_set");
        bind(calls.Size, "archive_entry_size");
        return complete ? &calls : nullptr;
    }();
    if (loaded == nullptr)
        error = failure;
    return loaded;
}

// libarchive reads the file by position through the image reads, so that a failing host
// fails it as it fails a raw image, and the descriptor's own offset is never used.
class Libarchive_Pass : public Archive_Pass {
  public:
    Libarchive_Pass(const Libarchive& calls, int fd, uint64_t size, Image_Reads& reads,
                    Archive_Reading how)
        : Calls_(calls), Fd_(fd), Size_(size), Reads_(reads), How_(how), Buffer_(Chunk_Bytes) {
        Archive_ = Calls_.Read_New();
        if (Archive_ == nullptr) {
            Failure_ = "libarchive cannot start a reading (out of memory)";
            return;
        }
        Calls_.Support_Filter_All(Archive_);
        if (how == Archive_Reading::Stream) {
            Calls_.Support_Format_Raw(Archive_);
        } else {
            // The archives of the containers' table. A zip is read by its central directory:
            // read as a stream, a member whose lengths follow its data is stepped past only
            // by expanding it to its end, which a bomb makes as long as it likes.
            Calls_.Support_Format_Tar(Archive_);
            Calls_.Support_Format_7zip(Archive_);
            Calls_.Support_Format_Rar(Archive_);
            Calls_.Support_Format_Rar5(Archive_);
            // The reader by the central directory looks for its end past the first byte, so
            // an empty zip, which is its end alone, is read as a stream: it has no member.
            if (Begins_With_Its_End())
                Calls_.Support_Format_Zip_Streamable(Archive_);
            else
                Calls_.Support_Format_Zip_Seekable(Archive_);
        }
        Calls_.Set_Seek_Callback(Archive_, Seek);
        if (Calls_.Open2(Archive_, this, nullptr, Read, Skip, nullptr) != ARCHIVE_OK)
            Failure_ = Said();
    }
    ~Libarchive_Pass() override {
        if (Archive_ != nullptr)
            Calls_.Read_Free(Archive_);
    }
    Libarchive_Pass(const Libarchive_Pass&) = delete;
    Libarchive_Pass& operator=(const Libarchive_Pass&) = delete;

    Archive_Step Next(Archive_Member& member) override {
        member = Archive_Member{};
        if (!Failure_.empty())
            return Archive_Step::Failed;
        archive_entry* entry = nullptr;
        const int result = Calls_.Next_Header(Archive_, &entry);
        if (result == ARCHIVE_EOF)
            return Archive_Step::End;
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            Failure_ = Said();
            return Archive_Step::Failed;
        }
        // The raw format takes any bytes: a stream that no compression of libarchive's
        // reads is the file itself, which is not what was asked for.
        if (How_ == Archive_Reading::Stream && Calls_.Filter_Count(Archive_) < 2) {
            Failure_ = "no compression that libarchive reads";
            return Archive_Step::Failed;
        }
        const char* name = Calls_.Pathname_Utf8(entry);
        if (name == nullptr)
            name = Calls_.Pathname(entry);
        member.Name = name != nullptr ? name : "";
        member.Regular = Calls_.Filetype(entry) == AE_IFREG;
        member.Size_Known = Calls_.Size_Is_Set(entry) != 0 && Calls_.Size(entry) >= 0;
        member.Bytes = member.Size_Known ? static_cast<uint64_t>(Calls_.Size(entry)) : 0;
        return Archive_Step::Member;
    }

    int64_t Read(uint8_t* buffer, std::size_t length) override {
        if (!Failure_.empty())
            return -1;
        const la_ssize_t got = Calls_.Read_Data(Archive_, buffer, length);
        if (got < 0) {
            Failure_ = Said();
            return -1;
        }
        return got;
    }

    std::string Error() const override { return Failure_; }
    int Host_Error() const override { return Host_Error_; }

  private:
    static constexpr std::size_t Chunk_Bytes = 64 * 1024;

    // Whether the file begins with a zip's end of central directory.
    bool Begins_With_Its_End() const {
        uint8_t start[4] = {};
        return Reads_.Read_At(Fd_, start, sizeof start, 0) == sizeof start &&
               std::memcmp(start, "PK\x05\x06", sizeof start) == 0;
    }

    // libarchive's words on one line: some of its messages end in a line end, or hold one.
    std::string Said() const {
        const char* said = Calls_.Error_String(Archive_);
        std::string line = said != nullptr ? said : "an error libarchive does not name";
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line;
    }

    // The next piece of the file. A read that fails is tried three times, as the block
    // reader tries a sector.
    static la_ssize_t Read(archive* a, void* data, const void** piece) {
        auto& pass = *static_cast<Libarchive_Pass*>(data);
        *piece = pass.Buffer_.data();
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<uint64_t>(Chunk_Bytes, pass.Size_ - std::min(pass.Size_, pass.At_)));
        if (wanted == 0)
            return 0;
        constexpr int Tries = 3;
        for (int failures = 0;;) {
            const ssize_t got = pass.Reads_.Read_At(pass.Fd_, pass.Buffer_.data(), wanted,
                                                    static_cast<int64_t>(pass.At_));
            if (got >= 0) {
                pass.At_ += static_cast<uint64_t>(got);
                return got;
            }
            if (errno == EINTR)
                continue;
            if (++failures < Tries)
                continue;
            pass.Host_Error_ = errno;
            pass.Calls_.Set_Error(a, pass.Host_Error_, "%s", std::strerror(pass.Host_Error_));
            return ARCHIVE_FATAL;
        }
    }

    static la_int64_t Skip(archive*, void* data, la_int64_t request) {
        auto& pass = *static_cast<Libarchive_Pass*>(data);
        const uint64_t left = pass.Size_ - std::min(pass.Size_, pass.At_);
        const uint64_t step = std::min<uint64_t>(left, static_cast<uint64_t>(request));
        pass.At_ += step;
        return static_cast<la_int64_t>(step);
    }

    static la_int64_t Seek(archive*, void* data, la_int64_t offset, int whence) {
        auto& pass = *static_cast<Libarchive_Pass*>(data);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<int64_t>(pass.At_);
        else if (whence == SEEK_END)
            base = static_cast<int64_t>(pass.Size_);
        const int64_t to = base + offset;
        if (to < 0)
            return ARCHIVE_FATAL;
        pass.At_ = static_cast<uint64_t>(to);
        return to;
    }

    const Libarchive& Calls_;
    int Fd_;
    uint64_t Size_;
    Image_Reads& Reads_;
    Archive_Reading How_;
    std::vector<uint8_t> Buffer_;
    uint64_t At_ = 0;
    archive* Archive_ = nullptr;
    std::string Failure_;
    int Host_Error_ = 0;
};

}  // namespace

std::unique_ptr<Archive_Pass> Archives::Open(int fd, uint64_t size, Image_Reads& reads,
                                             Archive_Reading how, std::string& error) {
    const Libarchive* calls = Loaded(error);
    if (calls == nullptr)
        return nullptr;
    return std::make_unique<Libarchive_Pass>(*calls, fd, size, reads, how);
}

Archives& Host_Archives() {
    static Archives host;
    return host;
}

}  // namespace platform

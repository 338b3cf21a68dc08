// The image a container holds, expanded into memory: a compressed file's one stream, or the
// member of an archive that is a disk image. Facts and the reasons behind the choices:
// image-formats-notes.md ("Compressed images and archives").

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "image/containers.h"
#include "image/image_readers.h"

namespace image::images {

namespace {

using platform::Archive_Member;
using platform::Archive_Pass;
using platform::Archive_Reading;
using platform::Archive_Step;

// A volume holds at least its boot blocks and its directory.
constexpr uint64_t Least_Volume_Bytes = 6 * Block_Bytes;
// A message names this many members, and counts the rest.
constexpr std::size_t Most_Names = 5;

// What a container was opened through: the file, the host, and how much may be taken.
struct Container {
    const Container_Row& Row;
    int Fd;
    uint64_t Size;
    const std::string& Path;
    const Image_Host& Host;
    uint64_t Limit = Host.Expand_Limit != 0 ? Host.Expand_Limit : Largest_Image_Bytes();

    std::unique_ptr<Archive_Pass> Open(Archive_Reading how, std::string& error) const {
        return Host.Archives.Open(Fd, Size, Host.Reads, how, error);
    }
};

Expanded Refused(std::string text) {
    Expanded e;
    e.Error = std::move(text);
    return e;
}

// Why the pass stopped: the host's failure to read the file (the file named), or damage in
// what libarchive read (the member named, where it was in one).
std::string Damaged(const std::string& name, const Container& c, const Archive_Pass& pass) {
    if (const int error = pass.Host_Error())
        return c.Path + ": cannot be read (" + std::strerror(error) + ")";
    return name + ": expected " + c.Row.Description +
           ", but this one is damaged or cut short (libarchive says: " + pass.Error() + ")";
}

std::string Too_Large(const std::string& name, uint64_t limit) {
    return name + ": expands to more than " + std::to_string(limit) +
           " bytes, more than a disk image of any format psconv reads holds; not read further";
}

std::string Unloaded(const std::string& name, const Container_Row& row, const std::string& why) {
    return name + ": " + row.Description + ", which psconv reads through libarchive, and " +
           "libarchive cannot be loaded (" + why + ")";
}

// Reads on through the member met last, of which done bytes have been read: its bytes are
// appended to bytes while it holds fewer than keep, and counted up to limit + 1 (more than
// limit). How many the member had, or -1 when a read fails.
int64_t Read_Member(Archive_Pass& pass, uint64_t done, uint64_t keep, uint64_t limit,
                    std::vector<uint8_t>& bytes) {
    constexpr uint64_t Piece = 64 * 1024;
    uint8_t piece[Piece];
    while (done <= limit) {
        const int64_t got =
            pass.Read(piece, static_cast<std::size_t>(std::min(Piece, limit + 1 - done)));
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        const uint64_t room = keep - std::min<uint64_t>(keep, bytes.size());
        const std::size_t kept = static_cast<std::size_t>(std::min<uint64_t>(room, got));
        // Grown by doubling, but never past what may be kept: a bomb costs the bound.
        if (bytes.size() + kept > bytes.capacity()) {
            bytes.reserve(static_cast<std::size_t>(std::min<uint64_t>(
                keep, std::max<uint64_t>(2 * bytes.capacity(), bytes.size() + kept))));
        }
        bytes.insert(bytes.end(), piece, piece + kept);
        done += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
}

// "A, B and C", or the first few and how many more.
std::string Names_Text(const std::vector<std::string>& names) {
    std::string text;
    const std::size_t shown = names.size() > Most_Names ? Most_Names : names.size();
    for (std::size_t i = 0; i < shown; ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (shown < names.size())
        text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

// A member as the first look through an archive found it.
struct Surveyed {
    enum class Kind : uint8_t { Image, Other, Archive, Too_Large };
    std::string Name;
    std::size_t Index = 0;  // among every member the archive holds, in its order
    Kind What = Kind::Other;
};

// Whether a member's first bytes, of a member of size bytes, are a disk image. A signed
// format, or one its structure or size tells, is one; a raw image has no signature, and
// any file of whole blocks would pass for one, so it must also be large enough for a volume
// and hold a zero byte where a volume's directory lies in every order (its first word is
// block 0), which no text (a README, a listing) does.
Surveyed::Kind Kind_Of(const std::vector<uint8_t>& start, uint64_t size) {
    if (Container_Of(start.data(), start.size()) != nullptr)
        return Surveyed::Kind::Archive;
    const Detection found = Detect_Format(start.data(), start.size(), size);
    if (found.Format == Image_Format::Automatic)
        return Surveyed::Kind::Other;
    if (Row_Of(found.Format).What != Holds::Blocks)
        return Surveyed::Kind::Image;
    const bool zero = std::find(start.begin(), start.end(), 0) != start.end();
    return size >= Least_Volume_Bytes && zero ? Surveyed::Kind::Image : Surveyed::Kind::Other;
}

// Every file member of the archive, told by its first bytes and its size; a member whose
// size the archive does not say is read through to be counted. libarchive steps past such a
// member only by expanding it to its end, so those members may expand to the bound in all:
// the look ends at one that passes it alone, and an archive whose members pass it together
// is refused. False, with the refusal in error, when the archive cannot be read to its end.
// expanded: whether any member gave a byte.
bool Survey(const Container& c, std::vector<Surveyed>& found, std::string& error, bool& expanded) {
    std::unique_ptr<Archive_Pass> pass = c.Open(Archive_Reading::Members, error);
    if (!pass) {
        error = Unloaded(c.Path, c.Row, error);
        return false;
    }
    uint64_t unsized = 0;
    for (std::size_t index = 0;; ++index) {
        Archive_Member member;
        const Archive_Step step = pass->Next(member);
        if (step == Archive_Step::End)
            return true;
        if (step == Archive_Step::Failed) {
            error = Damaged(c.Path, c, *pass);
            return false;
        }
        if (!member.Regular)
            continue;
        Surveyed s{member.Name, index};
        const std::string name = c.Path + ":" + member.Name;
        if (member.Size_Known && member.Bytes > c.Limit) {
            s.What = Surveyed::Kind::Too_Large;
            found.push_back(std::move(s));
            continue;
        }
        std::vector<uint8_t> start;
        const int64_t read = Read_Member(*pass, 0, Header_Bytes, Header_Bytes, start);
        int64_t size = member.Size_Known ? static_cast<int64_t>(member.Bytes) : read;
        if (read > static_cast<int64_t>(Header_Bytes) && !member.Size_Known)
            size = Read_Member(*pass, static_cast<uint64_t>(read), 0, c.Limit, start);
        expanded = expanded || !start.empty();
        if (read < 0 || size < 0) {
            error = Damaged(name, c, *pass);
            return false;
        }
        s.What = static_cast<uint64_t>(size) > c.Limit
                     ? Surveyed::Kind::Too_Large
                     : Kind_Of(start, static_cast<uint64_t>(size));
        found.push_back(std::move(s));
        if (!member.Size_Known) {
            if (found.back().What == Surveyed::Kind::Too_Large)
                return true;
            unsized += static_cast<uint64_t>(size);
            if (unsized > c.Limit) {
                error = Too_Large(c.Path, c.Limit);
                return false;
            }
        }
    }
}

std::vector<std::string> Names_Of(const std::vector<Surveyed>& found, Surveyed::Kind kind) {
    std::vector<std::string> names;
    for (const Surveyed& s : found) {
        if (s.What == kind)
            names.push_back(s.Name);
    }
    return names;
}

// The member to read, or the refusal: the one named, the only file, or the only image.
const Surveyed* Choose(const Container& c, const std::vector<Surveyed>& found,
                       const std::optional<std::string>& member, std::string& error) {
    const std::vector<std::string> images = Names_Of(found, Surveyed::Kind::Image);
    if (member) {
        for (const Surveyed& s : found) {
            if (s.Name == *member)
                return &s;
        }
        error = c.Path + ": holds no file " + *member +
                (images.empty() ? std::string(" (nor any disk image)")
                                : " (its disk images: " + Names_Text(images) + ")");
        return nullptr;
    }
    if (found.size() == 1)
        return &found[0];
    if (images.size() == 1) {
        for (const Surveyed& s : found) {
            if (s.What == Surveyed::Kind::Image)
                return &s;
        }
    }
    if (images.size() > 1) {
        error = c.Path + ": holds " + std::to_string(images.size()) + " disk images, " +
                Names_Text(images) + "; --member NAME reads one of them";
        return nullptr;
    }
    std::string parts;
    const auto add = [&](Surveyed::Kind kind, const char* what) {
        const std::vector<std::string> names = Names_Of(found, kind);
        if (names.empty())
            return;
        parts += (parts.empty() ? "" : "; ") + std::string(what) + Names_Text(names);
    };
    add(Surveyed::Kind::Other, "other files: ");
    add(Surveyed::Kind::Archive, "archives, which psconv does not open inside another: ");
    add(Surveyed::Kind::Too_Large, "files larger than any disk image: ");
    error = c.Path + ": holds no disk image (" + (parts.empty() ? "no files at all" : parts) + ")";
    return nullptr;
}

// The chosen member, read whole by a second pass through the archive.
Expanded Expand_Member(const Container& c, const Surveyed& chosen) {
    Expanded e;
    e.Name = c.Path + ":" + chosen.Name;
    e.Member = chosen.Name;
    e.Order_Name = chosen.Name;
    if (chosen.What == Surveyed::Kind::Too_Large)
        return Refused(Too_Large(e.Name, c.Limit));
    std::string error;
    std::unique_ptr<Archive_Pass> pass = c.Open(Archive_Reading::Members, error);
    if (!pass)
        return Refused(Unloaded(c.Path, c.Row, error));
    Archive_Member member;
    for (std::size_t index = 0; index <= chosen.Index; ++index) {
        if (pass->Next(member) != Archive_Step::Member)
            return Refused(Damaged(c.Path, c, *pass));
    }
    if (member.Name != chosen.Name)
        return Refused(c.Path + ": the archive changed while it was read");
    if (member.Size_Known && member.Bytes <= c.Limit)
        e.Bytes.reserve(static_cast<std::size_t>(member.Bytes));
    const int64_t count = Read_Member(*pass, 0, c.Limit, c.Limit, e.Bytes);
    if (count < 0)
        return Refused(Damaged(e.Name, c, *pass));
    if (static_cast<uint64_t>(count) > c.Limit)
        return Refused(Too_Large(e.Name, c.Limit));
    if (const Container_Row* inner = Container_Of(e.Bytes.data(), e.Bytes.size())) {
        return Refused(e.Name + ": is itself " + inner->Description +
                       ", and psconv opens no archive inside another: unpack it first");
    }
    return e;
}

Expanded Expand_Archive(const Container& c, const std::optional<std::string>& member) {
    std::vector<Surveyed> found;
    std::string error;
    bool expanded = false;
    const bool surveyed = Survey(c, found, error, expanded);
    const Surveyed* chosen = surveyed ? Choose(c, found, member, error) : nullptr;
    if (chosen != nullptr)
        return Expand_Member(c, *chosen);
    Expanded e = Refused(error);
    e.Unread = !expanded;
    return e;
}

// The name without its last ending, which the compression gave it: disk.do.gz is disk.do.
std::string Without_Ending(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

Expanded Expand_Stream(const Container& c, const std::optional<std::string>& member) {
    std::string error;
    std::unique_ptr<Archive_Pass> pass = c.Open(Archive_Reading::Stream, error);
    if (!pass)
        return Refused(Unloaded(c.Path, c.Row, error));
    Archive_Member stream;
    if (pass->Next(stream) != Archive_Step::Member) {
        Expanded e = Refused(Damaged(c.Path, c, *pass));
        e.Unread = true;
        return e;
    }
    Expanded e;
    const int64_t count = Read_Member(*pass, 0, c.Limit, c.Limit, e.Bytes);
    if (count <= 0) {
        const bool nothing = e.Bytes.empty();
        e = Refused(count < 0
                        ? Damaged(c.Path, c, *pass)
                        : c.Path + ": expected " + c.Row.Description + ", but it holds nothing");
        e.Unread = nothing;
        return e;
    }
    if (static_cast<uint64_t>(count) > c.Limit)
        return Refused(Too_Large(c.Path, c.Limit));
    // A compressed archive (a .tar.gz) is read as the archive, through its compression. (A
    // stream compressed twice, a .gz.gz, libarchive expands twice by itself.)
    const Container_Row* inner = Container_Of(e.Bytes.data(), e.Bytes.size());
    if (inner != nullptr && inner->Reading == Archive_Reading::Members) {
        e.Bytes = {};
        return Expand_Archive({*inner, c.Fd, c.Size, c.Path, c.Host, c.Limit}, member);
    }
    if (member) {
        return Refused(c.Path + ": --member names a file in an archive, but " + c.Row.Description +
                       " holds one image, not files");
    }
    e.Name = c.Path;
    e.Order_Name = Without_Ending(c.Path);
    return e;
}

}  // namespace

Expanded Expand_Container(const Container_Row& row, int fd, uint64_t size, const std::string& path,
                          const std::optional<std::string>& member, const Image_Host& host) {
    const Container c{row, fd, size, path, host};
    return row.Reading == Archive_Reading::Stream ? Expand_Stream(c, member)
                                                  : Expand_Archive(c, member);
}

}  // namespace image::images

// A set of KryoFlux stream files, one a track (trackCC.H.raw: cylinder CC, head H), given as
// its directory or as any one of its files; each file is read when its track is first
// asked for. flux-formats-notes.md ("KryoFlux") says how a set is told and named.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "image/capture_map.h"
#include "image/image_readers.h"
#include "image/kryoflux_stream.h"

namespace image::images {

namespace {

struct Track_Name {
    std::string Prefix;  // "track", or whatever a tool put before the numbers
    int Cylinder = 0, Head = 0;
};

// PREFIX CC.H.raw, the extension in any case: the name DTC gives a track's stream.
std::optional<Track_Name> Parse_Track_Name(const std::string& name) {
    if (name.size() < 8)
        return std::nullopt;
    const std::size_t n = name.size();
    std::string extension = name.substr(n - 4);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto digit = [&](std::size_t at) { return name[at] >= '0' && name[at] <= '9'; };
    if (extension != ".raw" || !digit(n - 5) || name[n - 6] != '.' || !digit(n - 7) ||
        !digit(n - 8))
        return std::nullopt;
    const int head = name[n - 5] - '0';
    if (head > 1)
        return std::nullopt;
    return Track_Name{name.substr(0, n - 8), (name[n - 8] - '0') * 10 + (name[n - 7] - '0'), head};
}

// Every stream file read whole, up to this (a track's flux of many revolutions is a few MB;
// its intervals and their places take eight times its bytes while it is read).
constexpr uint64_t Largest_Stream_Bytes = uint64_t{16} << 20;

class Kryoflux_Source : public Track_Source {
  public:
    // Files: each track's path, by cylinder and head; one track may be at hand already.
    Kryoflux_Source(std::map<std::pair<int, int>, std::string> files, Image_Host host)
        : Files_(std::move(files)), Host_(host) {
        for (const auto& [place, path] : Files_) {
            Cylinders_ = std::max(Cylinders_, place.first + 1);
            Heads_ = std::max(Heads_, place.second + 1);
        }
    }
    void Hold(int cylinder, int head, std::vector<uint8_t> bytes) {
        Held_[{cylinder, head}] = std::move(bytes);
    }

    int Cylinders() const override { return Cylinders_; }
    int Heads() const override { return 2; }

    void Capture(int cylinder, int head, Track_Capture& capture) override {
        capture.Image_Track = cylinder * 2 + head;
        if (const auto held = Held_.find({cylinder, head}); held != Held_.end()) {
            Read_Kryoflux_Stream(held->second, capture);
            return;
        }
        const auto file = Files_.find({cylinder, head});
        if (file == Files_.end()) {
            // Within the cylinders the set covers, on a side it has, a missing file is damage.
            if (cylinder < Cylinders_ && head < Heads_)
                capture.Faults.push_back("the set has no stream file of this track");
            return;
        }
        std::vector<uint8_t> bytes;
        if (const std::string error = Read_File(file->second, bytes); !error.empty()) {
            capture.Faults.push_back(std::filesystem::path(file->second).filename().string() + " " +
                                     error);
            return;
        }
        Read_Kryoflux_Stream(bytes, capture);
        // The intervals are the capture's own: the file's bytes can go.
    }

  private:
    // The whole file, or why not ("cannot be read (...)").
    std::string Read_File(const std::string& path, std::vector<uint8_t>& bytes) {
        platform::Image_File opened;
        const int error = Host_.Files.Open(path, opened);
        struct Closer {
            platform::Image_Files& Files;
            int Fd;
            ~Closer() { Files.Close(Fd); }
        } closer{Host_.Files, opened.Fd};
        if (error != 0)
            return std::string("cannot be opened (") + std::strerror(error) + ")";
        if (opened.Kind != platform::Image_File_Kind::File)
            return "is not a file";
        if (opened.Bytes > Largest_Stream_Bytes)
            return "is larger than any track's stream (" + std::to_string(opened.Bytes) + " bytes)";
        bytes.resize(static_cast<std::size_t>(opened.Bytes));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = Host_.Reads.Read_At(
                opened.Fd, bytes.data() + done, bytes.size() - done, static_cast<int64_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::string("cannot be read (") + std::strerror(errno) + ")";
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        return {};
    }

    std::map<std::pair<int, int>, std::string> Files_;
    std::map<std::pair<int, int>, std::vector<uint8_t>> Held_;
    Image_Host Host_;  // its services outlive the map; the struct given may not
    int Cylinders_ = 0, Heads_ = 0;
};

// The files of the set in directory whose names begin with prefix, by track.
std::map<std::pair<int, int>, std::string> Set_Files(const std::vector<std::string>& names,
                                                     const std::string& directory,
                                                     const std::string& prefix) {
    std::map<std::pair<int, int>, std::string> files;
    for (const std::string& name : names) {
        const std::optional<Track_Name> track = Parse_Track_Name(name);
        if (track && track->Prefix == prefix)
            files[{track->Cylinder, track->Head}] =
                (std::filesystem::path(directory) / name).string();
    }
    return files;
}

// The line that names the files a set lacks among the tracks it covers: on each side it
// has, every cylinder up to its last (every other one, of a set read on every track of an
// 80-track drive whose tracks between hold no file).
std::string Missing_Text(const std::map<std::pair<int, int>, std::string>& files,
                         const std::string& prefix) {
    int cylinders = 0, heads = 0;
    bool odd = false;
    for (const auto& [place, path] : files) {
        cylinders = std::max(cylinders, place.first + 1);
        heads = std::max(heads, place.second + 1);
        odd |= place.first % 2 == 1;
    }
    const int step = Step_For_Cylinders(cylinders) == 2 && !odd ? 2 : 1;
    std::vector<std::string> missing;
    for (int c = 0; c < cylinders; c += step) {
        for (int h = 0; h < heads; ++h) {
            if (!files.contains({c, h})) {
                char name[32];
                std::snprintf(name, sizeof name, "%02d.%d.raw", c, h);
                missing.push_back(prefix + name);
            }
        }
    }
    if (missing.empty())
        return {};
    std::string text = "the set lacks " + std::to_string(missing.size()) +
                       (missing.size() == 1 ? " stream file: " : " stream files: ");
    for (std::size_t i = 0; i < missing.size() && i < 8; ++i)
        text += (i == 0 ? "" : ", ") + missing[i];
    if (missing.size() > 8)
        text += " and " + std::to_string(missing.size() - 8) + " more";
    return text + "; their tracks do not read";
}

Sectors_Result Open_Set(const std::string& name, const Format_Row& row,
                        std::map<std::pair<int, int>, std::string> files, const std::string& prefix,
                        const Image_Host& host,
                        std::optional<std::pair<std::pair<int, int>, std::vector<uint8_t>*>> held) {
    Sectors_Result result;
    if (const std::string missing = Missing_Text(files, prefix); !missing.empty())
        result.Notes.push_back(missing);
    auto source = std::make_unique<Kryoflux_Source>(std::move(files), host);
    if (held)
        source->Hold(held->first.first, held->first.second, std::move(*held->second));
    Capture_Result capture = Open_Capture(std::move(source), std::nullopt);
    if (!capture.Map)
        return No_Sectors(name + ": " + row.Description + ": " + capture.Error);
    result.Map = std::move(capture.Map);
    return result;
}

}  // namespace

bool Is_Kryoflux_File(const uint8_t* content, std::size_t length, uint64_t size) {
    return Is_Kryoflux_Stream(content, length, size);
}

Sectors_Result Open_Kryoflux(const Format_Row& row, const Format_File& file) {
    const std::filesystem::path path(file.Name);
    const std::optional<Track_Name> track = Parse_Track_Name(path.filename().string());
    std::vector<std::string> names;
    const std::string directory = path.has_parent_path() ? path.parent_path().string() : ".";
    // A file whose name is no track's, or whose directory cannot be listed (an archive's
    // member), is a set of its own: a track 0 of side 0.
    if (!track || file.Host.Files.List_Directory(directory, names) != 0) {
        std::map<std::pair<int, int>, std::string> files;
        const std::pair<int, int> place =
            track ? std::pair{track->Cylinder, track->Head} : std::pair{0, 0};
        files[place] = file.Name;
        return Open_Set(file.Name, row, std::move(files), track ? track->Prefix : "", file.Host,
                        std::pair{place, &file.Content});
    }
    std::map<std::pair<int, int>, std::string> files = Set_Files(names, directory, track->Prefix);
    return Open_Set(file.Name, row, std::move(files), track->Prefix, file.Host,
                    std::pair{std::pair{track->Cylinder, track->Head}, &file.Content});
}

Sectors_Result Open_Kryoflux_Directory(const Format_Row& row, const std::string& directory,
                                       const Image_Host& host, bool asked) {
    std::vector<std::string> names;
    if (const int error = host.Files.List_Directory(directory, names); error != 0)
        return No_Sectors(directory + ": cannot be listed (" + std::strerror(error) + ")");
    // The prefix most of its stream files share (DTC's "track").
    std::map<std::string, int> prefixes;
    for (const std::string& name : names) {
        if (const std::optional<Track_Name> track = Parse_Track_Name(name))
            ++prefixes[track->Prefix];
    }
    if (prefixes.empty()) {
        if (!asked)
            return No_Sectors(directory + ": is a directory, not a disk image");
        return No_Sectors(directory + ": expected a directory of KryoFlux stream files " +
                       "(trackCC.H.raw), but it holds none");
    }
    std::string prefix = prefixes.begin()->first;
    for (const auto& [p, count] : prefixes) {
        if (count > prefixes[prefix])
            prefix = p;
    }
    return Open_Set(directory, row, Set_Files(names, directory, prefix), prefix, host,
                    std::nullopt);
}

}  // namespace image::images

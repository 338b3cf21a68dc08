#include "mount/mounted_volume.h"

#include <cerrno>
#include <sstream>

#include "cli/check_report.h"
#include "cli/entry_facts.h"
#include "cli/outcome_text.h"
#include "convert/data_file.h"
#include "convert/raw_file.h"
#include "convert/text.h"
#include "mount/mount_names.h"
#include "mount/raw_reads.h"
#include "names/names.h"
#include "volume/health_check.h"

namespace mount {

namespace {

constexpr std::string_view Raw_Folder = "raw";
constexpr std::string_view Dos_Folder = "dos";
constexpr std::string_view Check_File = "check.txt";

// A handle is the kind of file above its index in its folder.
constexpr uint64_t Raw_Handle = 1ULL << 32;
constexpr uint64_t Dos_Handle = 2ULL << 32;
constexpr uint64_t Check_Handle = 3ULL << 32;
constexpr uint64_t Index_Bits = (1ULL << 32) - 1;

}  // namespace

Mounted_Volume::Mounted_Volume(cli::Session& s, std::string image, std::time_t undated)
    : S_(s), Image_(std::move(image)), Undated_(undated) {
    std::vector<std::string> names;
    const uint16_t count = volume::File_Count(S_.Volume);
    for (uint16_t i = 1; i <= count; ++i) {
        const volume::Directory_Entry e = volume::Entry(S_.Volume, i);
        if (const volume::Refusal why = convert::Raw_Refusal(S_.Volume, e);
            why != volume::Refusal::None) {
            volume::Conversion_Outcome refused;
            refused.Result = volume::Conversion_Result::Refused;
            refused.Why_Refused = why;
            S_.Say(Image_, e.File_Name.View(),
                   "not in raw/: " + cli::Outcome_Line(refused, cli::Conversion::Raw, e, {}));
            continue;
        }
        Raw_.push_back({.Name = {},
                        .Entry = i,
                        .Size = convert::Raw_Size(e),
                        .Modified = S_.Dates.Time_Of(e.Date).value_or(Undated_),
                        .Cached = {},
                        .Unreadable = {}});
        names.push_back(Host_Name(names::Raw_Copy_Name(e.File_Name).View()));
    }
    Tell_Apart(names);
    for (std::size_t i = 0; i < Raw_.size(); ++i)
        Raw_[i].Name = names[i];
}

Mounted_Volume::Node Mounted_Volume::Find(std::string_view path) {
    if (path == "/")
        return {Node_Kind::Root};
    if (!path.starts_with('/'))
        return {};
    path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string_view folder = path.substr(0, slash);
    if (slash == std::string_view::npos) {
        if (folder == Raw_Folder)
            return {Node_Kind::Raw_Folder};
        if (folder == Dos_Folder)
            return {Node_Kind::Dos_Folder};
        if (folder == Check_File)
            return {Node_Kind::Check};
        return {};
    }
    const std::string_view name = path.substr(slash + 1);
    auto in = [&](const std::vector<Shown_File>& files, Node_Kind kind) -> Node {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].Name == name)
                return {kind, i};
        }
        return {};
    };
    if (folder == Raw_Folder)
        return in(Raw_, Node_Kind::Raw_File);
    if (folder == Dos_Folder) {
        Make_Dos_View();
        return in(Dos_, Node_Kind::Dos_File);
    }
    return {};
}

int Mounted_Volume::Status(std::string_view path, Node_Status& status) {
    const Node node = Find(path);
    status = {.Directory = false, .Size = 0, .Modified = Undated_};
    switch (node.Kind) {
        case Node_Kind::None:
            return -ENOENT;
        case Node_Kind::Root:
        case Node_Kind::Raw_Folder:
        case Node_Kind::Dos_Folder:
            status.Directory = true;
            return 0;
        case Node_Kind::Raw_File:
            status.Size = Raw_[node.Index].Size;
            status.Modified = Raw_[node.Index].Modified;
            return 0;
        case Node_Kind::Dos_File:
            status.Size = Dos_[node.Index].Size;
            status.Modified = Dos_[node.Index].Modified;
            return 0;
        case Node_Kind::Check:
            status.Size = Check_Text().size();
            return 0;
    }
    return -ENOENT;
}

int Mounted_Volume::List(std::string_view path, std::vector<std::string>& names) {
    names = {".", ".."};
    const std::vector<Shown_File>* files = nullptr;
    switch (Find(path).Kind) {
        case Node_Kind::Root:
            names.insert(names.end(), {std::string(Raw_Folder), std::string(Dos_Folder),
                                       std::string(Check_File)});
            return 0;
        case Node_Kind::Raw_Folder:
            files = &Raw_;
            break;
        case Node_Kind::Dos_Folder:
            Make_Dos_View();
            files = &Dos_;
            break;
        case Node_Kind::None:
            return -ENOENT;
        default:
            return -ENOTDIR;
    }
    for (const Shown_File& f : *files)
        names.push_back(f.Name);
    return 0;
}

int Mounted_Volume::Open(std::string_view path, uint64_t& handle) {
    const Node node = Find(path);
    switch (node.Kind) {
        case Node_Kind::Raw_File:
            handle = Raw_Handle | node.Index;
            return 0;
        case Node_Kind::Dos_File: {
            const Shown_File& f = Dos_[node.Index];
            // Which bytes of a conversion came from a block that did not read cannot be
            // told: none of it is handed out.
            if (!f.Unreadable.empty()) {
                for (int16_t block : f.Unreadable)
                    Tell_Unreadable(f.Entry, block);
                return -EIO;
            }
            handle = Dos_Handle | node.Index;
            return 0;
        }
        case Node_Kind::Check:
            handle = Check_Handle;
            return 0;
        case Node_Kind::None:
            return -ENOENT;
        default:
            return -EISDIR;
    }
}

long Mounted_Volume::Read(uint64_t handle, uint64_t offset, std::size_t size, char* out) {
    const std::size_t index = handle & Index_Bits;
    switch (handle & ~Index_Bits) {
        case Raw_Handle: {
            const Shown_File& f = Raw_.at(index);
            const Raw_Read read = Read_Raw(S_.Volume, volume::Entry(S_.Volume, f.Entry), offset,
                                           size, reinterpret_cast<uint8_t*>(out));
            if (read.Bytes == 0 && read.Unreadable) {
                Tell_Unreadable(f.Entry, *read.Unreadable);
                return -EIO;
            }
            return static_cast<long>(read.Bytes);
        }
        case Dos_Handle:
            return Cache_.Read_At(Dos_.at(index).Cached, offset, size, out);
        case Check_Handle: {
            const std::string& text = Check_Text();
            if (offset >= text.size())
                return 0;
            const std::size_t n = std::min<std::size_t>(size, text.size() - offset);
            text.copy(out, n, offset);
            return static_cast<long>(n);
        }
    }
    return -EBADF;
}

void Mounted_Volume::Make_Dos_View() {
    if (Dos_Made_)
        return;
    Dos_Made_ = true;
    if (const int error = Cache_.Make()) {
        S_.Say(
            Image_, "",
            "dos/ stays empty: cannot make a directory to convert into: " + cli::Host_Cause(error));
        return;
    }
    S_.Write_Into(Cache_.Path());
    // The names first, told apart among all the files that dos/ may show.
    struct Candidate {
        uint16_t Entry;
        cli::Conversion Conversion;
    };
    std::vector<Candidate> candidates;
    std::vector<std::string> names;
    const uint16_t count = volume::File_Count(S_.Volume);
    for (uint16_t i = 1; i <= count; ++i) {
        const volume::Directory_Entry e = volume::Entry(S_.Volume, i);
        const volume::File_Class c = names::Command_Class(e);
        if (!names::Is_Text_Class(c) && !names::Is_Data_Class(c))
            continue;
        candidates.push_back(
            {i, names::Is_Text_Class(c) ? cli::Conversion::Text : cli::Conversion::Data});
        names.push_back(Host_Name(names::Derived_Command_Name(e).View()));
    }
    Tell_Apart(names);

    for (std::size_t n = 0; n < candidates.size(); ++n) {
        const Candidate& c = candidates[n];
        const volume::Directory_Entry e = volume::Entry(S_.Volume, c.Entry);
        // Each conversion has a name of its own in the cache, whatever the names of the
        // volume give (the DOS services take names regardless of case).
        const std::string cached = std::to_string(c.Entry) + ".OUT";
        const units::LString<80> dos_name(cached);
        try {
            if (c.Conversion == cli::Conversion::Text)
                convert::Convert_Text_File(S_.Volume, dos_name, c.Entry);
            else
                convert::Convert_Data_File(S_.Volume, dos_name, c.Entry);
        } catch (const volume::Fatal_Stop&) {
            // The converter has removed what it had written.
        }
        const volume::Conversion_Outcome& outcome = S_.Volume.Conversion.Outcome;
        platform::Host_Files::File_Status written;
        if (outcome.Result != volume::Conversion_Result::Converted ||
            S_.Files.Status(Cache_.Path() + "/" + cached, written) != 0) {
            S_.Say(Image_, e.File_Name.View(),
                   "not in dos/: " +
                       cli::Outcome_Line(outcome, c.Conversion, e, "the converted file"));
            continue;
        }
        Shown_File f{.Name = names[n],
                     .Entry = c.Entry,
                     .Size = written.Size,
                     .Modified = S_.Dates.Time_Of(e.Date).value_or(Undated_),
                     .Cached = cached,
                     .Unreadable = {}};
        const unsigned listed =
            std::min<unsigned>(outcome.Unreadable_Count, volume::Conversion_Outcome::Listed_Blocks);
        for (unsigned b = 0; b < listed; ++b)
            f.Unreadable.push_back(outcome.Unreadable[b].Block);
        Dos_.push_back(std::move(f));
    }
}

const std::string& Mounted_Volume::Check_Text() {
    if (!Check_Text_) {
        // The check reads the directory again; what the mount shows stays as it was read.
        const volume::Directory_Buffer directory = S_.Volume.Directory;
        const volume::Health_Report report = volume::Check_Volume(S_.Volume, S_.Loaded());
        std::ostringstream text;
        cli::Write_Check_Text(text, Image_, S_.Volume, report, cli::Shape_Line(S_.Loaded()),
                              cli::Header_Line(S_.Loaded()), S_.Loaded().Image.Sectors.get());
        cli::Write_Check_Map(text, S_.Volume, report, false);
        S_.Volume.Directory = directory;
        Check_Text_ = text.str();
    }
    return *Check_Text_;
}

void Mounted_Volume::Tell_Unreadable(uint16_t entry, int16_t block) {
    if (!Told_.insert({entry, block}).second)
        return;
    S_.Say(Image_, volume::Entry(S_.Volume, entry).File_Name.View(),
           "block " + std::to_string(block) + " did not read");
}

}  // namespace mount

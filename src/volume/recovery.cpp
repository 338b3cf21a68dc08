#include "volume/recovery.h"

#include <algorithm>

#include "volume/byte_runs.h"
#include "volume/recovery_scan.h"
#include "volume/shape_checks.h"

// What is recovered, how sure, and why so: recovery-notes.md.

namespace volume {

namespace {

using recovery::Block_Cache;

// The p-System's kinds, in the low four bits of the kind word.
constexpr int Kind_Mask = 0x0F;

bool Is_Data_Class(File_Class c) {
    return c != File_Class::TEXT && c != File_Class::OTHER;
}

// A slot past the count that holds what an entry holds: blocks in the file area, the kind
// of a file (0 to 7), a name of printable bytes without blanks, a last-block count of 1 to
// 512. Anything else is what a slot never used (or overwritten) holds.
bool Looks_Like_Entry(const Directory_Entry& e, const Volume_Layout& layout) {
    const int kind = e.File_Kind & Kind_Mask;
    if (e.First_Block < layout.First_File_Block || e.End_Block <= e.First_Block ||
        e.End_Block > layout.Blocks || kind > Kind::Foto || e.Last_Block_Bytes < 1 ||
        e.Last_Block_Bytes > 512 || e.File_Name.Length == 0)
        return false;
    for (const char c : e.File_Name.View()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 127)
            return false;
    }
    return true;
}

bool Same_Entry(const Directory_Entry& a, const Directory_Entry& b) {
    return a.First_Block == b.First_Block && a.End_Block == b.End_Block &&
           a.File_Kind == b.File_Kind && a.File_Name.View() == b.File_Name.View() &&
           a.Last_Block_Bytes == b.Last_Block_Bytes && a.Date == b.Date;
}

// The live entry that claims the block, as a message names it.
std::string Owner_Name(const Volume& v, const Volume_Usage& usage, int32_t block) {
    return shape::Plain(Entry(v, usage.Owner[block]).File_Name.View());
}

// What a stale entry's blocks hold, checked as its kind allows; evidence is appended to
// why after "its blocks are untouched by any live file".
Confidence Judge_Contents(Block_Cache& cache, const Directory_Entry& e, std::string& why) {
    const int kind = e.File_Kind & Kind_Mask;
    if (kind == Kind::Text) {
        if (e.End_Block - e.First_Block < 4) {
            why += "; a TEXT file of no page carries no check of what it holds";
            return Confidence::Medium;
        }
        if (!recovery::Text_Header_At(cache, e.First_Block)) {
            why += ", but its header blocks are a page of text or do not read (written over?)";
            return Confidence::Low;
        }
        const recovery::Text_Run run = recovery::Text_Pages(cache, e.First_Block + 2, e.End_Block);
        if (run.End + 1 >= e.End_Block) {
            why += ", and its header and " + std::to_string(run.Pages) +
                   (run.Pages == 1 ? " page are" : " pages are") + " sound text";
            return Confidence::High;
        }
        why += ", but its text stops where " +
               recovery::Text_End_Text(run, e.End_Block, "its blocks end") +
               " (written over since?)";
        return Confidence::Low;
    }
    const uint8_t* first = cache.Block(e.First_Block);
    if (kind == Kind::Code) {
        const int blocks = first != nullptr ? shape::Code_File_Blocks(first) : 0;
        if (blocks > 0 && blocks <= e.End_Block - e.First_Block) {
            why += ", and its segment dictionary fits them";
            return Confidence::High;
        }
        why += "; its first block is no segment dictionary this program knows";
        return Confidence::Medium;
    }
    if (kind == Kind::Data && Is_Data_Class(Classify_Name(e.File_Name)) && first != nullptr) {
        const uint8_t version = shape::Data_Version(first);
        if (shape::Known_Data_Version(version)) {
            why += ", and its header holds format version " + std::to_string(version);
            return Confidence::High;
        }
        why += ", but its header holds format version " + std::to_string(version) +
               ", which no record layout knows (written over?)";
        return Confidence::Low;
    }
    why += "; its kind carries no check of what it holds";
    return Confidence::Medium;
}

// A stale entry: its blocks up to the first a live file takes, and how sure it is of them.
Recoverable_File Judge_Stale(Volume& v, Block_Cache& cache, const Volume_Usage& usage,
                             uint16_t slot, const Directory_Entry& e) {
    Recoverable_File f;
    f.How = Found_By::Stale_Entry;
    f.Slot = slot;
    f.Entry = e;
    f.Claimed_End = e.End_Block;
    int32_t live = e.First_Block;
    while (live < e.End_Block && usage.Owner[live] == Free_Block)
        ++live;
    const bool text = (e.File_Kind & Kind_Mask) == Kind::Text;
    if (live < e.End_Block) {
        const std::string owner = Owner_Name(v, usage, live);
        // A TEXT file needs a page after its header; any other file a block.
        if (live <= e.First_Block + (text ? 2 : 0)) {
            f.Sure = Confidence::None;
            f.Why = "written over: block " + std::to_string(live) + " is " + owner + "'s now" +
                    (text && live > e.First_Block ? ", which leaves no page after the header" : "");
            return f;
        }
        f.Entry.End_Block = static_cast<int16_t>(live);
        f.Entry.Last_Block_Bytes = 512;
        f.Sure = Confidence::Low;
        f.Why = "its blocks from " + std::to_string(live) + " on are " + owner +
                "'s now: recovered up to block " + std::to_string(live - 1);
    } else {
        f.Why = "its blocks are untouched by any live file";
        f.Sure = Judge_Contents(cache, e, f.Why);
    }
    recovery::Note_Unreadable(cache, f, f.Entry.First_Block, f.Entry.End_Block);
    return f;
}

// The suffix a recovered file's made name ends in: its class's, else its kind's.
std::string_view Suffix_Of(const Directory_Entry& e) {
    const File_Class c = Classify_Name(e.File_Name);
    if (c != File_Class::OTHER) {
        const std::string_view name = e.File_Name.View();
        return name.substr(name.size() - 4);
    }
    static constexpr std::string_view Kinds[] = {"FILE", "BAD",  "CODE", "TEXT",
                                                 "INFO", "DATA", "GRAF", "FOTO"};
    const int kind = e.File_Kind & Kind_Mask;
    return kind < static_cast<int>(std::size(Kinds)) ? Kinds[kind] : "FILE";
}

// Names a recovered file so that no live file, and no file recovered before it, has its
// name: a stale entry keeps its own where it can; any other takes one from its first
// block and kind. False when every name tried is taken.
bool Name_File(Recoverable_File& f, std::vector<std::string>& taken) {
    auto free = [&](std::string_view name) {
        return std::none_of(taken.begin(), taken.end(),
                            [&](const std::string& t) { return Same_File_Name(t, name); });
    };
    if (f.How == Found_By::Stale_Entry && free(f.Entry.File_Name.View())) {
        taken.emplace_back(f.Entry.File_Name.View());
        return true;
    }
    const std::string_view suffix = Suffix_Of(f.Entry);
    for (char extra = 0; extra <= 'Z'; extra = extra == 0 ? 'A' : static_cast<char>(extra + 1)) {
        std::string name = "BLOCK" + std::to_string(f.First_Block()) + "." + std::string(suffix);
        if (extra != 0)
            name.insert(name.size() - suffix.size() - 1, 1, extra);
        if (name.size() > 15 || !free(name))
            continue;
        f.Renamed = f.How == Found_By::Stale_Entry;
        f.Entry.File_Name = units::LString<15>(name);
        taken.push_back(name);
        return true;
    }
    return false;
}

}  // namespace

Kept_Blocks::Kept_Blocks(int32_t volume_blocks)
    : Where_(static_cast<std::size_t>(std::max(volume_blocks, 0)), Not_Kept) {}

void Kept_Blocks::Keep(int32_t block, const uint8_t* bytes, bool read) {
    if (block < 0 || block >= static_cast<int32_t>(Where_.size()))
        return;
    if (!read) {
        Where_[block] = Unread;
    } else if (All_Of(bytes, 512, 0)) {
        Where_[block] = Zeros;
    } else {
        Where_[block] = static_cast<int32_t>(Bytes_.size());
        Bytes_.insert(Bytes_.end(), bytes, bytes + 512);
    }
}

const uint8_t* Kept_Blocks::Block(int32_t block, bool& kept) const {
    static constexpr uint8_t Zero_Block[512] = {};
    kept = block >= 0 && block < static_cast<int32_t>(Where_.size()) && Where_[block] != Not_Kept;
    if (!kept || Where_[block] == Unread)
        return nullptr;
    return Where_[block] == Zeros ? Zero_Block : Bytes_.data() + Where_[block];
}

bool Scanned_Block(const Volume_Usage& usage, bool directory_sound, int32_t block) {
    if (block < usage.Layout.First_File_Block || block >= usage.Layout.Blocks)
        return false;
    return !directory_sound || usage.Owner[block] == Free_Block;
}

Recovery_Scan Find_Recoverable(Volume& v, bool directory_sound, const Kept_Blocks* kept) {
    Recovery_Scan scan;
    scan.Whole_Volume = !directory_sound;
    Block_Cache cache(v, kept);
    std::vector<std::string> taken;
    Volume_Usage usage;
    if (directory_sound) {
        usage = Usage_Of(v);
    } else {
        // No entry is to be believed: the whole file area is looked at.
        usage.Layout = v.Layout;
        usage.Owner.assign(static_cast<std::size_t>(v.Layout.Blocks), Free_Block);
        if (v.Layout.First_File_Block < v.Layout.Blocks)
            usage.Unused.push_back(
                {v.Layout.First_File_Block, static_cast<int16_t>(v.Layout.Blocks - 1)});
    }

    std::vector<Recoverable_File> stale;
    if (directory_sound) {
        const uint16_t count = File_Count(v);
        for (uint16_t i = 1; i <= count; ++i)
            taken.emplace_back(Entry(v, i).File_Name.View());
        for (uint16_t slot = count + 1; slot <= Directory_Buffer::Max_Files; ++slot) {
            const Directory_Entry e = Entry(v, slot);
            if (!Looks_Like_Entry(e, v.Layout))
                continue;
            // The filer's removal leaves a copy of the entry that moved up: no file of its
            // own, and nor is a second copy of a stale entry.
            bool copy = false;
            for (uint16_t i = 1; i <= count && !copy; ++i)
                copy = Same_Entry(e, Entry(v, i));
            for (const Recoverable_File& earlier : stale)
                copy = copy || Same_Entry(e, Entry(v, earlier.Slot));
            if (!copy)
                stale.push_back(Judge_Stale(v, cache, usage, slot, e));
        }
    }

    // Nothing is found past what the image holds: a volume file cut short (or claimed
    // larger than it is) ends where its bytes do.
    int32_t held = v.Layout.Blocks;
    if (v.Layout.Raw && v.Layout.Kind == Layout_Kind::Block_File)
        held = static_cast<int32_t>(
            std::min<uint64_t>(held, v.Layout.Image_Bytes / recovery::Block_Bytes));
    std::vector<Recoverable_File> found;
    for (Block_Range region : usage.Unused) {
        if (region.First >= held)
            break;
        region.Last = static_cast<int16_t>(std::min<int32_t>(region.Last, held - 1));
        const int32_t after = region.Last + 1;
        const std::string live_after = after < v.Layout.Blocks && usage.Owner[after] != Free_Block
                                           ? Owner_Name(v, usage, after)
                                           : std::string();
        recovery::Scan_Region(cache, region, live_after, found);
    }
    // A find where a stale entry begins, of its kind, is that entry's file.
    for (const Recoverable_File& f : found) {
        const bool agrees = std::any_of(stale.begin(), stale.end(), [&](const auto& s) {
            return s.Recoverable() && s.Entry.First_Block == f.First_Block() &&
                   (s.Entry.File_Kind & Kind_Mask) == f.Entry.File_Kind;
        });
        if (!agrees)
            stale.push_back(f);
    }
    scan.Files = std::move(stale);
    std::stable_sort(scan.Files.begin(), scan.Files.end(), [](const auto& a, const auto& b) {
        return a.First_Block() < b.First_Block();
    });
    for (Recoverable_File& f : scan.Files) {
        if (f.Recoverable() && !Name_File(f, taken)) {
            f.Sure = Confidence::None;
            f.Why += "; no name is left to give it";
        }
    }
    return scan;
}

}  // namespace volume

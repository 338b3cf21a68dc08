// The scan of unused blocks for files known by their contents: TEXT files by their pages,
// CODE files by their segment dictionary, data and setup files by their header's version.
#include "volume/recovery_scan.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "volume/block_reader.h"
#include "volume/byte_runs.h"
#include "volume/shape_checks.h"

namespace volume::recovery {

namespace {

constexpr int Page_Bytes = 2 * Block_Bytes;

std::string Blocks_Text(int32_t first, int32_t last) {
    return first == last ? "block " + std::to_string(first)
                         : "blocks " + std::to_string(first) + " to " + std::to_string(last);
}

std::string Pages_Text(int pages) {
    return std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

// A file found: where it begins and ends, its kind, how sure and why.
Recoverable_File Found(int32_t first, int32_t end, int16_t kind, Confidence sure, std::string why) {
    Recoverable_File f;
    f.How = Found_By::Contents;
    f.Entry.First_Block = static_cast<int16_t>(first);
    f.Entry.End_Block = static_cast<int16_t>(end);
    f.Entry.File_Kind = kind;
    f.Entry.Last_Block_Bytes = Block_Bytes;
    f.Sure = sure;
    f.Why = std::move(why);
    return f;
}

// A run of text pages at block: with its header in the two blocks before (when they lie
// in the region and are no page of text), or on its own (its header written over).
bool Text_At(Block_Cache& cache, int32_t block, Block_Range region,
             std::vector<Recoverable_File>& out) {
    const int32_t limit = region.Last + 1;
    const bool header = block + 3 < limit && Text_Header_At(cache, block);
    const int32_t pages_from = header ? block + 2 : block;
    const Text_Run run = Text_Pages(cache, pages_from, limit);
    if (run.Pages == 0)
        return false;
    std::string why = header ? "its header and " + Pages_Text(run.Pages) + " of sound text"
                             : Pages_Text(run.Pages) +
                                   " of sound text, but no header before them (its first blocks "
                                   "may have been written over)";
    why += "; the text ends where " + Text_End_Text(run, limit, "the unused region ends");
    Recoverable_File f = Found(header ? block : block - 2, run.End, Kind::Text,
                               header ? Confidence::High : Confidence::Medium, std::move(why));
    f.Text_Header = header;
    out.push_back(std::move(f));
    return true;
}

// A segment dictionary at block; its segments' extents tell how far the file runs. Past
// the region lies a live file (or the volume's end): the find is cut short there.
bool Code_At(Block_Cache& cache, int32_t block, Block_Range region, const std::string& live_after,
             std::vector<Recoverable_File>& out) {
    const uint8_t* dictionary = cache.Block(block);
    const int blocks = dictionary != nullptr ? shape::Code_File_Blocks(dictionary) : 0;
    const int32_t end = block + blocks;
    // Segments past the volume's end are no file's: the block is no dictionary.
    if (blocks == 0 || !shape::Named_Segments(dictionary) || end > cache.Volume_Blocks())
        return false;
    if (end <= region.Last + 1) {
        Recoverable_File f =
            Found(block, end, Kind::Code, Confidence::High,
                  "a segment dictionary whose segments take " + Blocks_Text(block, end - 1));
        Note_Unreadable(cache, f, block, end);
        out.push_back(std::move(f));
        return true;
    }
    const std::string past = "into " + live_after + "'s blocks";
    Recoverable_File f =
        Found(block, region.Last + 1, Kind::Code, Confidence::Low,
              "a segment dictionary whose segments run to block " + std::to_string(end - 1) + ", " +
                  past + ": recovered up to block " + std::to_string(region.Last));
    Note_Unreadable(cache, f, block, region.Last + 1);
    out.push_back(std::move(f));
    return true;
}

// A data or setup file's header where a file may begin: the version byte is all that tells
// it, so it is the least sure of finds, and it runs up to the next file found.
bool Data_At(Block_Cache& cache, int32_t block, std::vector<Recoverable_File>& out) {
    const uint8_t* header = cache.Block(block);
    if (header == nullptr || !shape::Known_Data_Version(shape::Data_Version(header)))
        return false;
    uint8_t page[Page_Bytes] = {};
    std::memcpy(page, header, Block_Bytes);
    if (shape::Check_Page(page, Block_Bytes) == shape::Fit::Fits)
        return false;
    out.push_back(Found(block, block + 1, Kind::Data, Confidence::Low,
                        "a data file header (format version " +
                            std::to_string(shape::Data_Version(header)) +
                            ") is all that tells it: its class and end are unknown, so it is "
                            "copied as stored up to the next file found, less the empty blocks "
                            "before it"));
    return true;
}

bool Empty_Or_Unread(Block_Cache& cache, int32_t block) {
    const uint8_t* bytes = cache.Block(block);
    return bytes == nullptr || All_Of(bytes, Block_Bytes, 0);
}

}  // namespace

Block_Cache::Block_Cache(Volume& v, const Kept_Blocks* kept)
    : V_(v), Kept_(kept), Volume_Blocks_(v.Layout.Blocks) {}

const uint8_t* Block_Cache::Block(int32_t block) {
    if (block < 0 || block >= Volume_Blocks_)
        return nullptr;
    if (Kept_ != nullptr) {
        bool kept = false;
        const uint8_t* bytes = Kept_->Block(block, kept);
        if (kept)
            return bytes;
    }
    // A block a dump cut short lacks is not asked for.
    if (Beyond_Image(V_.Layout, block))
        return nullptr;
    Slot& slot = Slots_[block % Slots];
    if (slot.Block != block) {
        slot.Block = block;
        // Read as a conversion reads, but for the error line on the screen: no one sees it.
        Read_Block_To(V_, static_cast<int16_t>(block), V_.In_Buffer_Offset);
        slot.Read = V_.Io_Error == 0;
        std::memcpy(slot.Bytes, V_.Conversion.In_Buffer, Block_Bytes);
    }
    return slot.Read ? slot.Bytes : nullptr;
}

bool Block_Cache::Page(int32_t block, uint8_t* page) {
    for (int i = 0; i < 2; ++i) {
        const uint8_t* bytes = Block(block + i);
        if (bytes == nullptr)
            return false;
        std::memcpy(page + i * Block_Bytes, bytes, Block_Bytes);
    }
    return true;
}

std::optional<shape::Fit> Block_Cache::Page_Fit(int32_t block) {
    Fit_Slot& slot = Fits_[static_cast<uint32_t>(block) % Slots];
    if (slot.Block != block) {
        uint8_t page[Page_Bytes];
        slot.Block = block;
        slot.Fit.reset();
        if (Page(block, page))
            slot.Fit = shape::Check_Page(page, Page_Bytes);
    }
    return slot.Fit;
}

Text_Run Text_Pages(Block_Cache& cache, int32_t first, int32_t limit) {
    Text_Run run;
    run.End = first;
    for (; run.End + 1 < limit; run.End += 2, ++run.Pages) {
        const std::optional<shape::Fit> fit = cache.Page_Fit(run.End);
        if (!fit) {
            run.Why = Text_End::Unread;
            return run;
        }
        if (*fit != shape::Fit::Fits) {
            run.Why = *fit == shape::Fit::None ? Text_End::Empty : Text_End::Not_Text;
            return run;
        }
    }
    return run;
}

bool Text_Header_At(Block_Cache& cache, int32_t block) {
    const std::optional<shape::Fit> fit = cache.Page_Fit(block);
    return fit && *fit != shape::Fit::Fits;
}

std::string Text_End_Text(const Text_Run& run, int32_t limit, std::string_view limit_text) {
    switch (run.Why) {
        case Text_End::Limit:
            return run.End >= limit ? std::string(limit_text) : "one block is left, no page";
        case Text_End::Not_Text:
            return "blocks " + std::to_string(run.End) + " and " + std::to_string(run.End + 1) +
                   " are no page of text";
        case Text_End::Empty:
            return "blocks " + std::to_string(run.End) + " and " + std::to_string(run.End + 1) +
                   " are empty";
        case Text_End::Unread:
            return "blocks " + std::to_string(run.End) + " and " + std::to_string(run.End + 1) +
                   " do not both read";
    }
    return {};
}

std::vector<Block_Range> Unreadable_In(Block_Cache& cache, int32_t first, int32_t end) {
    std::vector<Block_Range> runs;
    for (int32_t b = first; b < end; ++b) {
        if (cache.Block(b) != nullptr)
            continue;
        if (!runs.empty() && runs.back().Last == b - 1)
            runs.back().Last = static_cast<int16_t>(b);
        else
            runs.push_back({static_cast<int16_t>(b), static_cast<int16_t>(b)});
    }
    return runs;
}

void Note_Unreadable(Block_Cache& cache, Recoverable_File& f, int32_t first, int32_t end) {
    f.Unreadable = Unreadable_In(cache, first, end);
    if (f.Unreadable.empty())
        return;
    if (f.Sure == Confidence::High)
        f.Sure = Confidence::Medium;
    for (std::size_t i = 0; i < f.Unreadable.size(); ++i)
        f.Why += (i == 0 ? "; " : ", ") + Blocks_Text(f.Unreadable[i].First, f.Unreadable[i].Last);
    const bool one = f.Unreadable.size() == 1 && f.Unreadable[0].Count() == 1;
    f.Why += one ? " does not read" : " do not read";
}

void Scan_Region(Block_Cache& cache, Block_Range region, const std::string& live_after,
                 std::vector<Recoverable_File>& out) {
    // A data header is looked for only where a file may begin: at the region's start and
    // right after a file found. It runs up to the next file found.
    bool file_start = true;
    constexpr std::size_t None_Open = SIZE_MAX;
    std::size_t open_data = None_Open;
    auto close_data = [&](int32_t end) {
        if (open_data == None_Open)
            return;
        Recoverable_File& data = out[open_data];
        // The empty blocks before the next find are free space, not the file's, and of those
        // that do not read nothing is known.
        while (end - 1 > data.Entry.First_Block && Empty_Or_Unread(cache, end - 1))
            --end;
        data.Entry.End_Block = static_cast<int16_t>(end);
        Note_Unreadable(cache, data, data.Entry.First_Block, end);
        open_data = None_Open;
    };
    int32_t block = region.First;
    while (block <= region.Last) {
        // Nothing is found in the blocks a dump cut short lacks.
        if (Beyond_Image(cache.Layout(), block)) {
            file_start = false;
            ++block;
            continue;
        }
        std::vector<Recoverable_File> found;
        if (Text_At(cache, block, region, found) ||
            Code_At(cache, block, region, live_after, found)) {
            close_data(found.front().First_Block());
            block = found.front().Entry.End_Block;
            out.push_back(std::move(found.front()));
            file_start = true;
            continue;
        }
        if (file_start && open_data == None_Open && Data_At(cache, block, out))
            open_data = out.size() - 1;
        file_start = false;
        ++block;
    }
    close_data(region.Last + 1);
}

}  // namespace volume::recovery

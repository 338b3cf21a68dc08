#include "volume/shape_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "volume/byte_runs.h"
#include "volume/directory.h"

// The rules and the reasons for them: volume-shape-notes.md.

namespace volume::shape {

namespace {

constexpr int Block_Bytes = image::Block_Bytes;

// The p-System's file kinds, in the low four bits of the kind word.
constexpr int Kind_Mask = 0x0F;
constexpr int Kind_Code = 2;
constexpr int Kind_Text = 3;
constexpr int Kind_Data = 5;

// A TEXT file's pages are looked at up to this many: enough to tell, few enough to be cheap.
constexpr int Text_Pages_Checked = 8;
constexpr int Text_Page_Bytes = 2 * Block_Bytes;
constexpr uint8_t NUL = 0, TAB = 9, FF = 12, CR = 13, DLE = 16;

// The product's data and setup files hold its format version at byte 10 of their header;
// the record layouts know the versions 7 to 12.
constexpr int Version_Offset = 10;
constexpr int First_Version = 7;
constexpr int Last_Version = 12;

// A CODE file's segment dictionary: 16 (address, length) pairs, then 16 names of 8 bytes.
constexpr int Segments = 16;
constexpr int Segment_Names_Offset = 64;
constexpr int Segment_Name_Bytes = 8;

int Word_At(const uint8_t* at) {
    return at[0] | at[1] << 8;
}

std::string Entry_Name(const Directory_Entry& e) {
    return Plain(e.File_Name.View());
}

std::string Header_Fault(const Volume_Header& h, const units::LString<7>& name) {
    char text[96];
    if (h.First_Block != 0) {
        std::snprintf(text, sizeof text, "its first block is %d, not 0", h.First_Block);
    } else if (h.Directory_End != Files_After_Directory &&
               h.Directory_End != Files_After_Directory_Copy) {
        std::snprintf(text, sizeof text, "its directory ends at block %d, not 6 or 10",
                      h.Directory_End);
    } else if (h.Kind != 0) {
        std::snprintf(text, sizeof text, "its kind is %d, not 0", h.Kind);
    } else if (h.Name_Length < 1 || h.Name_Length > 7) {
        std::snprintf(text, sizeof text, "a volume name of %d characters", h.Name_Length);
    } else if (h.Blocks < h.Directory_End) {
        std::snprintf(text, sizeof text, "a volume of %d blocks", h.Blocks);
    } else if (h.File_Count < 0 || h.File_Count > Directory_Buffer::Max_Files) {
        std::snprintf(text, sizeof text, "a count of %d files, of 77 at most", h.File_Count);
    } else {
        for (uint8_t i = 0; i < name.Length; ++i) {
            const uint8_t c = name.Chars[i];
            if (c <= ' ' || c >= 127) {
                std::snprintf(text, sizeof text, "a volume name holding the byte %02Xh", c);
                return text;
            }
        }
        return {};
    }
    return text;
}

// What the TEXT checks read a page through.
struct Page_Reader {
    image::Block_Source& Source;
    const image::Reading& Reading;
    Checked_Pages& Pages;
};

}  // namespace

// A page holds whole lines: each of text bytes, perhaps begun by DLE and 32 + the count of
// blanks, ended by CR; then NUL to the page's end. An empty page tells nothing. The text
// bytes from 32 up go in runs; only the control bytes among them are looked at one by one.
Fit Check_Page(const uint8_t* page, int bytes) {
    const auto end = static_cast<std::size_t>(bytes);
    // A page that begins with fill is fill to its end, or no page: each byte is its next's
    // (the unused blocks a scan looks at are mostly zeros).
    if (end > 0 && page[0] == NUL)
        return std::memcmp(page, page + 1, end - 1) == 0 ? Fit::None : Fit::Misfit;
    bool line_start = true;
    std::size_t i = 0;
    while (i < end) {
        if (const std::size_t text = Run_Not_Below(page + i, end - i, ' '); text > 0) {
            line_start = false;
            i += text;
            continue;
        }
        const uint8_t b = page[i];
        if (b == NUL)
            break;
        if (b == DLE) {
            if (!line_start || i + 1 >= end || page[i + 1] < ' ')
                return Fit::Misfit;
            i += 2;
            line_start = false;
        } else if (b == CR) {
            line_start = true;
            ++i;
        } else if (b == TAB || b == FF) {
            line_start = false;
            ++i;
        } else {
            return Fit::Misfit;
        }
    }
    const bool content = i > 0;
    if (!All_Of(page + i, end - i, NUL))
        return Fit::Misfit;
    if (!content)
        return Fit::None;
    return line_start ? Fit::Fits : Fit::Misfit;
}

namespace {

// Where the bytes of the page of blocks from block on lie: the image's offsets of their
// halves in a raw reading, the blocks themselves in the recorded one (an image has one).
// None for a block that no reading holds.
std::optional<Page_Place> Place_Of(const image::Reading& reading, int32_t block, int blocks) {
    Page_Place place;
    place.Recorded = reading.Recorded;
    place.Blocks = blocks;
    for (int i = 0; i < blocks; ++i) {
        const int32_t b = block + i;
        if (b < 0 || b >= image::Max_Volume_Blocks)
            return std::nullopt;
        if (reading.Recorded) {
            place.At[2 * i] = b;
            continue;
        }
        const image::Block_Place in_image = image::Place_In_Image(reading.Order, b);
        if (in_image.Offset[0] < 0 || in_image.Offset[1] < 0)
            return std::nullopt;
        place.At[2 * i] = in_image.Offset[0];
        place.At[2 * i + 1] = in_image.Offset[1];
    }
    return place;
}

// The page of blocks from block on, as many as fit before end (2 at most): read and
// checked, unless another reading had the same page at the same places.
Page_Verdict Page_At(const Page_Reader& reader, int32_t block, int32_t end,
                     std::vector<int32_t>& seen) {
    const int blocks = block + 1 < end ? 2 : 1;
    for (int i = 0; i < blocks; ++i)
        seen.push_back(block + i);
    const std::optional<Page_Place> place = Place_Of(reader.Reading, block, blocks);
    if (place) {
        if (const Page_Verdict* known = reader.Pages.Find(*place))
            return *known;
    }
    uint8_t page[Text_Page_Bytes];
    bool read = true;
    for (int i = 0; i < blocks; ++i) {
        read = reader.Source.Read_Block(block + i, page + i * Block_Bytes) ==
                   platform::BIOS_Status::Success &&
               read;
    }
    Page_Verdict verdict;
    if (read) {
        verdict.Bytes = blocks * Block_Bytes;
        verdict.Result = Check_Page(page, verdict.Bytes);
    }
    if (place)
        reader.Pages.Keep(*place, verdict);
    return verdict;
}

// The pages after the header must be text, and the header itself must not be: it holds the
// editor's state (counts, markers: NUL and other control bytes), so a reading in which it is
// a page of text puts another file's page there. PC floppy orders keep a block's sector
// within its track, so a wrong one still reads page halves where page halves belong, and
// a volume of nothing but text would fit every order but for the header. A file whose
// pages read but hold no text at all is not one the editor writes either: so it reads
// where a reading puts empty blocks in its place.
Fit Check_Text(const Page_Reader& reader, const Directory_Entry& e, std::vector<int32_t>& seen) {
    if (const Page_Verdict header = Page_At(reader, e.First_Block, e.End_Block, seen);
        header.Bytes > 0 && header.Result == Fit::Fits) {
        return Fit::Misfit;
    }
    bool fits = false;
    bool read_any = false;
    int pages = 0;
    for (int32_t block = e.First_Block + 2; block < e.End_Block && pages < Text_Pages_Checked;
         block += 2, ++pages) {
        const Page_Verdict page = Page_At(reader, block, e.End_Block, seen);
        if (page.Bytes == 0)
            continue;  // damage, which the conversion reports; no evidence either way
        read_any = true;
        if (page.Result == Fit::Misfit)
            return Fit::Misfit;
        fits = fits || page.Result == Fit::Fits;
    }
    if (fits)
        return Fit::Fits;
    return read_any ? Fit::Misfit : Fit::None;
}

// The file's first block, which the check then looks at; false when it does not read.
bool Read_First_Block(image::Block_Source& source, const Directory_Entry& e,
                      std::vector<int32_t>& seen, uint8_t* block) {
    seen.push_back(e.First_Block);
    return source.Read_Block(e.First_Block, block) == platform::BIOS_Status::Success;
}

// A dictionary of printable names whose segments lie inside the file. Code files of other
// p-System versions lay the dictionary out otherwise, so a block that is not one tells
// nothing: the check only ever bears a reading out.
Fit Check_Code(image::Block_Source& source, const Directory_Entry& e, std::vector<int32_t>& seen) {
    uint8_t block[Block_Bytes];
    if (!Read_First_Block(source, e, seen, block))
        return Fit::None;
    const int blocks = Code_File_Blocks(block);
    return blocks > 0 && blocks <= e.End_Block - e.First_Block ? Fit::Fits : Fit::None;
}

Fit Check_Data_Header(image::Block_Source& source, const Directory_Entry& e,
                      std::vector<int32_t>& seen) {
    uint8_t block[Block_Bytes];
    if (!Read_First_Block(source, e, seen, block))
        return Fit::None;
    return Known_Data_Version(Data_Version(block)) ? Fit::Fits : Fit::Misfit;
}

bool Is_Data_Class(File_Class c) {
    return c != File_Class::TEXT && c != File_Class::OTHER;
}

}  // namespace

std::string Plain(std::string_view name) {
    std::string plain(name);
    for (char& c : plain) {
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~')
            c = '?';
    }
    return plain;
}

// The furthest segment's end: the dictionary's 16 (address, length) pairs give each
// segment's first block in the file and its length in bytes.
int Code_File_Blocks(const uint8_t* block) {
    // No segment has a length: no file, whatever the names hold (an empty block, mostly).
    if (All_Of(block, 4 * Segments, 0))
        return 0;
    int blocks = 0;
    for (int i = 0; i < Segments; ++i) {
        const uint8_t* name = block + Segment_Names_Offset + i * Segment_Name_Bytes;
        for (int k = 0; k < Segment_Name_Bytes; ++k) {
            if (name[k] != NUL && (name[k] < ' ' || name[k] > '~'))
                return 0;
        }
        const int address = Word_At(block + 4 * i);
        const int length = Word_At(block + 4 * i + 2);
        if (length == 0)
            continue;
        if (address < 1)
            return 0;
        blocks = std::max(blocks, address + (length + Block_Bytes - 1) / Block_Bytes);
    }
    return blocks;
}

bool Named_Segments(const uint8_t* block) {
    for (int i = 0; i < Segments; ++i) {
        if (Word_At(block + 4 * i + 2) == 0)
            continue;
        const uint8_t* name = block + Segment_Names_Offset + i * Segment_Name_Bytes;
        bool blank = true;
        for (int k = 0; k < Segment_Name_Bytes; ++k) {
            if (name[k] < ' ' || name[k] > '~')
                return false;
            blank = blank && name[k] == ' ';
        }
        if (blank)
            return false;
    }
    return true;
}

uint8_t Data_Version(const uint8_t* header) {
    return header[Version_Offset];
}

bool Known_Data_Version(uint8_t version) {
    return version >= First_Version && version <= Last_Version;
}

uint8_t Read_Directory_Blocks(image::Block_Source& source, Directory_Buffer& directory,
                              int32_t first) {
    for (int i = 0; i < Directory_Blocks; ++i) {
        const uint8_t status = source.Read_Block(first + i, directory.Bytes_ + i * Block_Bytes);
        if (status != platform::BIOS_Status::Success)
            return status;
    }
    return platform::BIOS_Status::Success;
}

Directory_Check Check_Directory(const Directory_Buffer& directory, int32_t medium) {
    Directory_Check check;
    const Volume_Header header = Header(directory);
    check.Claimed = header.Blocks;
    const std::string fault = Header_Fault(header, Volume_Name(directory));
    if (!fault.empty()) {
        check.Why = "block 2 holds no p-System volume header (" + fault + ")";
        return check;
    }
    check.Header_Sound = true;
    char text[160];
    if (header.Blocks > medium) {
        check.Claims_Too_Many = true;
        std::snprintf(text, sizeof text,
                      "the directory claims %d blocks, more than the %d the image holds",
                      header.Blocks, medium);
        check.Why = text;
        return check;
    }
    int previous_end = header.Directory_End;
    for (uint16_t i = 1; i <= header.File_Count; ++i) {
        const Directory_Entry e = Entry(directory, i);
        const char* fault_text = nullptr;
        if (e.End_Block < e.First_Block)
            fault_text = "ends before it begins";
        else if (e.First_Block < previous_end)
            fault_text = "begins inside the directory or the file before it";
        else if (e.End_Block > header.Blocks)
            fault_text = "runs past the end of the volume";
        if (fault_text != nullptr) {
            std::snprintf(text, sizeof text, "entry %d (%s, first block %d, last block %d) %s", i,
                          Entry_Name(e).c_str(), e.First_Block, e.End_Block - 1, fault_text);
            check.Why = text;
            return check;
        }
        previous_end = e.End_Block;
    }
    check.Sound = true;
    return check;
}

const Page_Verdict* Checked_Pages::Find(const Page_Place& place) const {
    const auto found = Pages_.find(place);
    return found == Pages_.end() ? nullptr : &found->second;
}

void Checked_Pages::Keep(const Page_Place& place, const Page_Verdict& verdict) {
    Pages_.emplace(place, verdict);
}

Contents_Check Check_Contents(image::Block_Source& source, const image::Reading& reading,
                              const Directory_Buffer& directory, Checked_Pages& pages) {
    const Page_Reader reader{source, reading, pages};
    Contents_Check check;
    const uint16_t count = File_Count(directory);
    for (uint16_t i = 1; i <= count; ++i) {
        const Directory_Entry e = Entry(directory, i);
        if (e.End_Block <= e.First_Block)
            continue;
        check.File_Blocks = true;
        const int kind = e.File_Kind & Kind_Mask;
        File_Evidence evidence;
        const char* misfit = "";
        if (kind == Kind_Text) {
            evidence.Result = Check_Text(reader, e, evidence.Blocks_Seen);
            misfit = " is not text";
        } else if (kind == Kind_Code) {
            evidence.Result = Check_Code(source, e, evidence.Blocks_Seen);
        } else if (kind == Kind_Data && Is_Data_Class(Classify_Name(e.File_Name))) {
            evidence.Result = Check_Data_Header(source, e, evidence.Blocks_Seen);
            misfit = " has no data file header";
        }
        if (evidence.Result == Fit::None)
            continue;
        if (evidence.Result == Fit::Misfit)
            evidence.Misfit = Entry_Name(e) + misfit;
        check.Files.push_back(std::move(evidence));
    }
    return check;
}

bool Blocks_Alike(image::Block_Source& a, image::Block_Source& b,
                  const std::vector<int32_t>& blocks) {
    uint8_t first[Block_Bytes], second[Block_Bytes];
    for (const int32_t block : blocks) {
        if (a.Read_Block(block, first) != b.Read_Block(block, second) ||
            std::memcmp(first, second, Block_Bytes) != 0) {
            return false;
        }
    }
    return true;
}

bool Read_Alike(image::Block_Source& a, const Directory_Buffer& a_directory, image::Block_Source& b,
                const Directory_Buffer& b_directory) {
    if (std::memcmp(a_directory.Bytes_, b_directory.Bytes_, Directory_Buffer::Bytes) != 0)
        return false;
    std::vector<int32_t> blocks;
    const uint16_t count = File_Count(a_directory);
    for (uint16_t i = 1; i <= count; ++i) {
        const Directory_Entry e = Entry(a_directory, i);
        for (int32_t block = e.First_Block; block < e.End_Block; ++block)
            blocks.push_back(block);
    }
    return Blocks_Alike(a, b, blocks);
}

}  // namespace volume::shape

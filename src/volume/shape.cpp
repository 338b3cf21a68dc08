#include "volume/shape.h"

#include <algorithm>
#include <memory>

#include "volume/directory.h"
#include "volume/shape_checks.h"

// How the verdict is reached, and why so: volume-shape-notes.md.

namespace volume {

namespace {

using image::Block_Order;
using image::Reading;

constexpr int32_t Smallest_Volume = 6;  // two boot blocks and the directory's four

struct Candidate {
    image::Reading Reading;
    std::unique_ptr<image::Block_Source> Source;
    int32_t Medium = 0;
    Directory_Buffer Directory;
    uint8_t Directory_Status = 0;  // 0: the directory read
    shape::Directory_Check Checked;
    shape::Contents_Check Contents;
    // Read from the copy in blocks 6 to 9, and why blocks 2 to 5 were not.
    bool Copy = false;
    uint8_t Primary_Status = 0;
    std::string Primary_Fault;
    bool Cut_Short = false;  // a volume file cut short, read as its directory claims

    bool Sound() const { return Directory_Status == 0 && Checked.Sound; }
};

// The readings that read the directory and every file alike, the usual one first, and
// what the files' contents say of them: only what a check saw differently in another group
// tells one group from another, so only that counts (all of it when there is one group).
struct Group {
    std::vector<const Candidate*> Members;
    int Fits = 0;
    int Misfits = 0;
    std::string First_Misfit;

    const Candidate& Usual() const { return *Members.front(); }
    bool Fits_Its_Files() const { return Fits > 0 && Misfits == 0; }
};

// Blocks 2 to 5 hold no sound directory: a volume that keeps a copy in blocks 6 to 9 is
// read from it, when the copy is sound and its header says the directory ends at block 10.
void Take_Copy(Candidate& c) {
    Directory_Buffer copy;
    if (shape::Read_Directory_Blocks(*c.Source, copy, shape::Directory_Copy_First_Block) != 0 ||
        Header(copy).Directory_End != shape::Files_After_Directory_Copy)
        return;
    shape::Directory_Check checked = shape::Check_Directory(copy, c.Medium);
    if (!checked.Sound)
        return;
    c.Copy = true;
    c.Primary_Status = c.Directory_Status;
    c.Primary_Fault = c.Directory_Status == 0 ? c.Checked.Why : std::string();
    c.Directory = copy;
    c.Directory_Status = 0;
    c.Checked = std::move(checked);
}

// A volume file cut short: in logical order its directory claims more blocks than the file
// holds, yet fewer than the PC floppy's 640, in which the file's blocks would fit. It is
// read as the volume its directory describes, the blocks past the cut not there; and as a
// directory of fewer blocks than the floppy's is no floppy dump's, the floppy orders, which
// would take it because 400 blocks fit 640, are set aside. A claim of 640 is the floppy's
// (a dump cut short); one of more fits no order (a refusal that names --order logical).
bool Cut_Short_Volume_File(const Candidate& c) {
    return !c.Reading.Recorded && c.Reading.Order == Block_Order::Logical &&
           c.Checked.Claims_Too_Many && c.Checked.Claimed < image::Floppy_Blocks;
}

// cut_short: a volume file cut short is read as the volume its directory claims.
Candidate Examine(image::Opened_Image& image, const Reading& reading, shape::Checked_Pages& pages,
                  bool cut_short) {
    Candidate c;
    c.Reading = reading;
    c.Source = image::Open_Reading(image, reading);
    c.Medium = image::Medium_Blocks(image, reading);
    if (!c.Source) {
        c.Directory_Status = platform::BIOS_Status::Not_Ready;
        return c;
    }
    c.Directory_Status = shape::Read_Directory_Blocks(*c.Source, c.Directory);
    if (c.Directory_Status == 0) {
        c.Checked = shape::Check_Directory(c.Directory, c.Medium);
        if (cut_short && Cut_Short_Volume_File(c)) {
            c.Medium = c.Checked.Claimed;
            c.Checked = shape::Check_Directory(c.Directory, c.Medium);
            c.Cut_Short = true;
        }
    }
    if (!c.Sound())
        Take_Copy(c);
    if (c.Checked.Sound)
        c.Contents = shape::Check_Contents(*c.Source, reading, c.Directory, pages);
    return c;
}

std::vector<Group> Groups_Of(const std::vector<const Candidate*>& sound) {
    std::vector<Group> groups;
    for (const Candidate* c : sound) {
        Group* same = nullptr;
        for (Group& g : groups) {
            if (shape::Read_Alike(*g.Usual().Source, g.Usual().Directory, *c->Source,
                                  c->Directory)) {
                same = &g;
                break;
            }
        }
        if (same != nullptr)
            same->Members.push_back(c);
        else
            groups.push_back(Group{{c}, 0, 0, {}});
    }
    for (Group& g : groups) {
        for (const shape::File_Evidence& file : g.Usual().Contents.Files) {
            bool telling = groups.size() == 1;
            for (const Group& other : groups) {
                telling = telling || (&other != &g &&
                                      !shape::Blocks_Alike(*g.Usual().Source, *other.Usual().Source,
                                                           file.Blocks_Seen));
            }
            if (!telling)
                continue;
            if (file.Result == shape::Fit::Fits) {
                ++g.Fits;
            } else if (g.Misfits++ == 0) {
                g.First_Misfit = file.Misfit;
            }
        }
    }
    return groups;
}

bool Is_Floppy_Reading(const Reading& r) {
    return r.Layout() == image::Block_Layout::Pc_Floppy;
}

// The blocks the drive presents: the whole floppy in the PC floppy's readings, the
// directory's count in the others (when it has a sane one), else all the image holds.
int32_t Presented_Blocks(const Candidate& c) {
    if (Is_Floppy_Reading(c.Reading))
        return image::Floppy_Blocks;
    if (c.Directory_Status == 0 && c.Checked.Header_Sound && c.Checked.Claimed >= Smallest_Volume)
        return c.Checked.Claimed;
    return std::max(c.Medium, Smallest_Volume);
}

Volume_Shape Shape_Of(const image::Opened_Image& image, const Candidate& c) {
    Volume_Shape s;
    s.Reading = c.Reading;
    s.Blocks = Presented_Blocks(c);
    s.Claimed_Blocks = c.Directory_Status == 0 ? c.Checked.Claimed : 0;
    s.Image_Blocks = s.Blocks;
    if (!c.Reading.Recorded && image.Bytes) {
        s.Image_Blocks = static_cast<int32_t>(
            std::min<uint64_t>(image.Bytes->Size() / image::Block_Bytes, s.Blocks));
    }
    s.Directory_Status = c.Directory_Status;
    if (c.Directory_Status == 0 && !c.Checked.Sound)
        s.Misfit = c.Checked.Why;
    if (c.Directory_Status == 0 && c.Checked.Header_Sound)
        s.First_File_Block = Header(c.Directory).Directory_End;
    s.Directory_Copy = c.Copy;
    s.Primary_Status = c.Primary_Status;
    s.Primary_Fault = c.Primary_Fault;
    return s;
}

Volume_Shape Shape_Of(const image::Opened_Image& image, const Group& g) {
    Volume_Shape s = Shape_Of(image, g.Usual());
    s.Files_Fitting = g.Fits;
    s.Misfit = g.First_Misfit;
    for (std::size_t i = 1; i < g.Members.size(); ++i)
        s.Alike.push_back(g.Members[i]->Reading);
    return s;
}

// "alternating, sequential and logical", each name after prefix.
std::string Names_Of(const std::vector<const Group*>& groups, const std::string& prefix,
                     const char* last_joint) {
    std::string names;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0)
            names += i + 1 == groups.size() ? last_joint : ", ";
        names += prefix + Reading_Name(groups[i]->Usual().Reading);
    }
    return names;
}

Shape_Result Asked_Shape(image::Opened_Image& image, const Candidate& c) {
    Shape_Result result;
    if (!c.Sound()) {
        result.Shape = Shape_Of(image, c);
        result.Shape.Evidence = c.Directory_Status != 0 ? Order_Evidence::Directory_Unreadable
                                                        : Order_Evidence::Asked_Misfit;
        return result;
    }
    const Group g = Groups_Of({&c}).front();
    Volume_Shape& s = result.Shape = Shape_Of(image, g);
    if (g.Misfits > 0) {
        s.Evidence = Order_Evidence::Asked_Misfit;
    } else if (g.Fits > 0) {
        s.Evidence = Order_Evidence::Asked;
        s.Verified = true;
    } else {
        s.Evidence = Order_Evidence::Asked_Unchecked;
    }
    return result;
}

Shape_Result Refuse(Shape_Refusal why, std::string text) {
    Shape_Result result;
    result.Refusal = why;
    result.Error = std::move(text);
    return result;
}

// No reading shows a sound directory: the line says what the most likely one showed.
Shape_Result No_Directory(const std::vector<Candidate>& candidates) {
    const Candidate* header_sound = nullptr;
    bool all_claims = true;
    for (const Candidate& c : candidates) {
        if (c.Directory_Status != 0 || !c.Checked.Header_Sound)
            continue;
        header_sound = header_sound != nullptr ? header_sound : &c;
        all_claims = all_claims && c.Checked.Claims_Too_Many;
    }
    std::string tried;
    for (const Candidate& c : candidates)
        tried += (tried.empty() ? "" : ", ") + Reading_Name(c.Reading);
    if (header_sound != nullptr && all_claims) {
        int32_t most = 0;
        for (const Candidate& c : candidates)
            most = std::max(most, c.Medium);
        return Refuse(
            Shape_Refusal::No_Directory,
            "the directory claims a volume of " + std::to_string(header_sound->Checked.Claimed) +
                " blocks, more than this image holds in any order (" + std::to_string(most) +
                " at most; tried " + tried + "): a volume cut short? --order " +
                std::string(header_sound->Checked.Claimed > image::Floppy_Blocks
                                ? "logical"
                                : Reading_Name(header_sound->Reading)) +
                " reads the blocks it holds");
    }
    if (header_sound != nullptr) {
        return Refuse(Shape_Refusal::No_Directory,
                      "the p-System directory is not sound in " +
                          Reading_Name(header_sound->Reading) +
                          " order: " + header_sound->Checked.Why + "; --order " +
                          Reading_Name(header_sound->Reading) + " reads it as it is");
    }
    const Candidate& first = candidates.front();
    std::string why =
        first.Directory_Status != 0 ? "its directory blocks cannot be read" : first.Checked.Why;
    return Refuse(Shape_Refusal::No_Directory,
                  "holds no p-System volume in any order that fits it (tried " + tried + "; in " +
                      Reading_Name(first.Reading) + " order " + why + ")");
}

// The reading to look at a directory that is sound in none: the first whose header is
// sound, else the first whose directory reads.
Shape_Result Damaged_Shape(const image::Opened_Image& image,
                           const std::vector<Candidate>& candidates) {
    const Candidate* taken = nullptr;
    for (const Candidate& c : candidates) {
        if (c.Directory_Status == 0 &&
            (taken == nullptr || (c.Checked.Header_Sound && !taken->Checked.Header_Sound)))
            taken = &c;
    }
    Shape_Result result;
    result.Shape = Shape_Of(image, taken != nullptr ? *taken : candidates.front());
    result.Shape.Evidence = Order_Evidence::Damaged_Directory;
    return result;
}

}  // namespace

Shape_Result Find_Shape(image::Opened_Image& image, std::optional<Block_Order> asked,
                        bool take_damaged) {
    const std::vector<Reading> readings = image::Readings_To_Try(image, asked);
    if (readings.empty())
        return Refuse(Shape_Refusal::No_Directory, "holds nothing to read");
    if (!image.Sectors && image.Bytes &&
        image.Bytes->Size() < uint64_t{Smallest_Volume} * image::Block_Bytes) {
        return Refuse(Shape_Refusal::No_Directory,
                      "a raw image of " + std::to_string(image.Bytes->Size()) +
                          " bytes is too small for a p-System volume, which has at least 6 "
                          "blocks (two boot blocks and the directory's four)");
    }

    std::vector<Candidate> candidates;
    shape::Checked_Pages pages;
    for (const Reading& r : readings)
        candidates.push_back(Examine(image, r, pages, !asked));
    if (asked && image.Bytes)
        return Asked_Shape(image, candidates.front());
    if (std::any_of(candidates.begin(), candidates.end(),
                    [](const Candidate& c) { return c.Cut_Short && c.Sound(); })) {
        std::erase_if(candidates, [](const Candidate& c) {
            return !c.Reading.Recorded && Is_Floppy_Reading(c.Reading);
        });
    }

    std::vector<const Candidate*> sound;
    bool any_read = false;
    for (const Candidate& c : candidates) {
        any_read = any_read || c.Directory_Status == 0;
        if (c.Sound())
            sound.push_back(&c);
    }
    if (!any_read) {
        // A damaged disk: the dialogues and the commands report the directory themselves.
        Shape_Result result;
        result.Shape = Shape_Of(image, candidates.front());
        result.Shape.Evidence = Order_Evidence::Directory_Unreadable;
        return result;
    }
    if (sound.empty())
        return take_damaged ? Damaged_Shape(image, candidates) : No_Directory(candidates);

    const std::vector<Group> groups = Groups_Of(sound);
    std::vector<const Group*> fitting;
    for (const Group& g : groups) {
        if (g.Fits_Its_Files())
            fitting.push_back(&g);
    }
    if (fitting.size() > 1) {
        return Refuse(Shape_Refusal::Ambiguous,
                      "the block order is ambiguous: " + Names_Of(fitting, "", " and ") +
                          " order each fit what the files hold, but read them differently; "
                          "give " +
                          Names_Of(fitting, "--order ", " or "));
    }
    Shape_Result result;
    if (fitting.size() == 1) {
        result.Shape = Shape_Of(image, *fitting.front());
        result.Shape.Evidence = Order_Evidence::Contents;
        result.Shape.Verified = true;
        return result;
    }

    // Nothing bears any reading out: the usual one, and the others to try.
    const Group& usual = groups.front();
    Volume_Shape& shape = result.Shape = Shape_Of(image, usual);
    bool misfit_everywhere = true;
    for (const Group& g : groups) {
        misfit_everywhere = misfit_everywhere && g.Misfits > 0;
        if (&g != &usual)
            shape.Differing.push_back(g.Usual().Reading);
    }
    if (!usual.Usual().Contents.File_Blocks)
        shape.Evidence = Order_Evidence::No_Files;
    else if (misfit_everywhere)
        shape.Evidence = Order_Evidence::Misfit_Everywhere;
    else
        shape.Evidence = Order_Evidence::Unverifiable;
    return result;
}

}  // namespace volume

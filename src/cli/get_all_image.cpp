#include "cli/get_all_image.h"

#include <string>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/entry_facts.h"
#include "cli/image_directory.h"
#include "cli/text_out.h"
#include "names/names.h"
#include "volume/directory.h"

namespace cli {

namespace {

// The files get-all --text takes neither as text nor as data, named in one line with
// their kinds: "PROG.CODE (CODE), BOOT (UNTYPED)".
class Passed_Over {
  public:
    void Add(const volume::Directory_Entry& e) {
        Names_ += (Count_ == 0 ? "" : ", ") + Shown(e.File_Name.View()) + " (" +
                  Kind_Name(e.File_Kind) + ")";
        ++Count_;
    }
    void Say(Session& s, const std::string& image) const {
        if (Count_ == 0)
            return;
        const bool one = Count_ == 1;
        s.Say(image, "",
              "passed over " + std::to_string(Count_) + (one ? " file" : " files") +
                  (one ? " whose kind is not TEXT and whose name ends"
                       : " whose kinds are not TEXT and whose names end") +
                  " in none of .TEXT, .SASU, .SADA, .TASU, .TADA, .STSU, .STDA (--raw copies " +
                  (one ? "it" : "them") + "): " + Names_);
    }

  private:
    std::string Names_;
    int Count_ = 0;
};

void Convert_Volume(Session& s, const std::string& image, const Options& o) {
    const uint16_t count = volume::File_Count(s.Volume);
    int taken = 0;
    Passed_Over passed;
    for (uint16_t i = 1; i <= count; ++i) {
        const auto entry = volume::Entry(s.Volume, i);
        const auto file_class = names::Command_Class(entry);
        const bool as_text = names::Is_Text_Class(file_class);
        Conversion conversion = Conversion::Raw;
        if (!o.Raw) {
            if (!names::Is_Data_Class(file_class) && !(as_text && o.Text)) {
                if (o.Text)
                    passed.Add(entry);
                continue;
            }
            conversion = as_text ? Conversion::Text : Conversion::Data;
        }
        ++taken;
        const units::LString<80> name =
            o.Raw ? names::Raw_Copy_Name(entry.File_Name) : names::Derived_Command_Name(entry);
        if (auto problem = names::Check_Plain_Name(name.View(), names::Name_Source::From_Disk);
            problem != names::Name_Problem::None) {
            s.Say(image, entry.File_Name.View(),
                  std::string(o.Raw ? "the stored name, " : "the name derived from the disk, ") +
                      Shown(name.View()) +
                      ", is not used: " + std::string(names::Describe(problem)));
            Count(s, Entry_Result::Failed);
            continue;
        }
        Count(s, Convert_Entry(s, image, i, conversion, name, Existing_Policy(o)));
    }
    passed.Say(s, image);
    if (taken == 0) {
        s.Say(image, "",
              o.Raw    ? "no files"
              : o.Text ? "no TEXT, setup or data files"
                       : "no setup or data files");
    }
}

}  // namespace

Image_Place Local_Places::Place_Of(std::size_t n, const std::string& mark) {
    Image_Place place;
    place.Directory =
        Image_Directory(Files_, Base_, Options_.Operands[n], mark, Taken_, place.Why, place.Made);
    return place;
}

void Convert_Image(Session& s, const Options& o, const std::string& base, std::size_t n,
                   Image_Places* places) {
    const std::string& image = o.Operands[n];
    std::string error;
    bool sound = true;
    if (!(o.Recover ? Load_For_Recovery(s, image, o, error, sound)
                    : s.Load(image, o.Image, error))) {
        s.Say_Image_Error(image, error);
        ++s.Counts.Images_Failed;
        return;
    }
    std::string directory = base;
    bool made = false;
    if (places != nullptr) {
        Image_Place place = places->Place_Of(n, Image_Mark_Of(s, image, o.Image));
        if (place.Directory.empty()) {
            s.Say(image, "", place.Why);
            ++s.Counts.Images_Not_Written;
            return;
        }
        directory = std::move(place.Directory);
        made = place.Made;
    }
    // A subdirectory just made holds its mark alone.
    static const std::vector<std::string> Mark_Alone{std::string(Image_Mark)};
    if (auto why = s.Write_Into(directory, made ? &Mark_Alone : nullptr); !why.empty()) {
        s.Say(image, "", "cannot write into " + Shown_Path(directory) + ": " + why);
        ++s.Counts.Images_Not_Written;
        return;
    }
    // Each image has a directory of its own: no file of an earlier one can be met again,
    // so what they wrote need not be kept (and memory stays as it is over any number).
    if (places != nullptr)
        s.Written.clear();
    if (sound)
        Convert_Volume(s, image, o);
    if (o.Recover)
        Recover_Volume(s, image, directory, o, sound);
}

std::string Progress_Text(const Outcome_Counts& c, std::size_t done, std::size_t total,
                          const std::string& image) {
    return "psconv: " + std::to_string(done) + " of " + std::to_string(total) + " images done, " +
           std::to_string(c.Done + c.Damaged + c.Skipped + c.Failed) + " files so far; now " +
           Shown_Path(image);
}

}  // namespace cli

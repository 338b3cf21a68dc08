// The directory read, the listing of every mode and the name look-up of the single-file
// dialogue, over any volume with the input's sectors that fail. The tail of the input gives
// names to look up, one a line.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/dialogue.h"
#include "fuzz_support.h"
#include "units/console_io.h"
#include "volume/directory.h"

namespace {

// Every decoded field stays inside its capacity, and no entry past the 77th is read.
void Check_Directory(const volume::Volume& v) {
    if (volume::File_Count(v) > volume::Directory_Buffer::Max_Files)
        fuzz::Fail("file count above 77");
    if (volume::Volume_Name(v).Length > 7)
        fuzz::Fail("volume name longer than 7");
    for (int index = 0; index <= 300; ++index) {
        const volume::Directory_Entry e = volume::Entry(v, static_cast<uint16_t>(index));
        if (e.File_Name.Length > 15)
            fuzz::Fail("file name longer than 15");
        volume::Classify_Name(e.File_Name);
    }
}

// The listing keeps to rows 0 to 21 and leaves rows 22 to 24 to the dialogues, apart from
// its one message.
void Check_Listing(const platform::Screen_Model& screen) {
    for (int row = 22; row < platform::Screen_Model::Rows; ++row) {
        std::string text = screen.Row_Bytes(row);
        if (row == 23 && text.substr(21, 20) == " Directory is empty.")
            text.replace(21, 20, std::string(20, ' '));
        if (text != std::string(80, ' '))
            fuzz::Fail("the listing wrote on row " + std::to_string(row));
    }
}

// Answers the dialogues as a user who reads each question: drive A; each name in turn to
// convert, an empty DOS name for one found (an empty name is never created, so nothing is
// converted), no to an overwrite; yes to another while names are left. So one single-file
// dialogue looks up every name, as its loop does when the user goes on.
class Name_Asker final : public platform::Line_Source {
  public:
    void Watch(const platform::Screen_Model& screen) { Screen_ = &screen; }
    void Ask(std::vector<std::string> names) {
        Names_ = std::move(names);
        Next_ = 0;
    }
    bool Read_Line(std::string& line) override {
        if (Asked(" UCSD p-System file to convert : ")) {
            if (Next_ == Names_.size())
                fuzz::Fail("a name asked for when none is left");
            line = Names_[Next_++];
        } else if (Asked(" Convert another file (Y or N) ? ") || Asked(" Try again (Y or N) ? ")) {
            line = Next_ < Names_.size() ? "Y" : "N";
        } else if (Asked("Which drive (A, B) is UCSD p-System disk in ? ")) {
            line = "A";
        } else {
            line.clear();
        }
        return true;
    }

  private:
    // The text just before the cursor, where the question just written left it.
    bool Asked(std::string_view question) const {
        const int column = Screen_->Cursor_Column();
        return Screen_->Row_View(Screen_->Cursor_Row()).substr(0, column).ends_with(question);
    }
    const platform::Screen_Model* Screen_ = nullptr;
    std::vector<std::string> Names_;
    std::size_t Next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Memory_Sandbox sandbox;
    Name_Asker asker;
    fuzz::Run run(sandbox.Files(), &asker);
    asker.Watch(run.Machine.Screen);
    const fuzz::Volume_Input in = fuzz::Load_Volume(data, size, run.Disk);
    fuzz::Fail_Sectors(in.Faults, run.Disk);
    volume::Volume& v = run.Volume;
    dialogue::Dialogue d(v);

    try {
        using dialogue::Listing;
        for (Listing mode : {Listing::Text_Files, Listing::Data_Files, Listing::All_Files}) {
            dialogue::List_Directory(d, mode);
            Check_Listing(run.Machine.Screen);
        }
        Check_Directory(v);

        // The names of the tail, one a line, then each stored name as it would be typed;
        // every other one in the data file dialogue, the rest in the TEXT one.
        std::vector<std::string> names[2];
        std::string_view tail = in.Tail;
        for (int looked_up = 0; !tail.empty() && looked_up < 16; ++looked_up) {
            const std::size_t end = tail.find('\n');
            names[looked_up % 2].emplace_back(tail.substr(0, end));
            tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
        }
        const uint16_t count = volume::File_Count(v);
        for (uint16_t index = 1; index <= count; ++index)
            names[index % 2].emplace_back(volume::Entry(v, index).File_Name.View());
        using dialogue::Conversion_Kind;
        for (const Conversion_Kind kind : {Conversion_Kind::Data, Conversion_Kind::Text}) {
            std::vector<std::string>& asked = names[kind == Conversion_Kind::Data ? 0 : 1];
            if (asked.empty())
                continue;
            asker.Ask(std::move(asked));
            dialogue::Convert_One_File(d, kind);
        }
    } catch (const platform::End_Of_Input&) {
        fuzz::Fail("input ended where lines were left");
    } catch (const volume::Fatal_Stop&) {
        fuzz::Fail("the fatal stop without a conversion");
    }
    if (!sandbox.File_Names().empty())
        fuzz::Fail("a file was written without a DOS name");
    return 0;
}

// The directory read, the listing of every mode and the name look-up of the single-file
// dialogue, over any volume; then the health check of the same volume with the input's
// sectors that fail, and its text, map and JSON. The tail of the input gives names to look
// up, one a line.

#include <sstream>
#include <string>

#include "cli/check_report.h"
#include "dialogue/dialogue.h"
#include "fuzz_support.h"
#include "units/console_io.h"
#include "volume/directory.h"
#include "volume/health_check.h"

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

// One whole single-file dialogue that looks name up. An empty DOS name is never created,
// so nothing is converted and every answer after it is no.
void Look_Up(fuzz::Run& run, dialogue::Dialogue& d, bool is_data, const std::string& name) {
    using dialogue::Conversion_Kind;
    run.Input = platform::Scripted_Input({"A", name, "", "", "", ""});
    try {
        dialogue::Convert_One_File(d, is_data ? Conversion_Kind::Data : Conversion_Kind::Text);
    } catch (const platform::End_Of_Input&) {
    }
}

// The report names only blocks of the volume and entries of the directory, and its JSON is
// pure ASCII.
void Check_Health(fuzz::Run& run, const fuzz::Block_Faults& faults) {
    volume::Volume& v = run.Volume;
    fuzz::Fail_Sectors(faults, run.Disk);
    const volume::Health_Report r = volume::Check_Volume(v);
    const auto blocks = static_cast<std::size_t>(r.Usage.Layout.Blocks);
    if (r.Usage.Owner.size() != blocks || r.Files.size() > volume::Directory_Buffer::Max_Files)
        fuzz::Fail("a report of the wrong size");
    for (const auto& s : r.Unreadable) {
        if (s.Block < 0 || static_cast<std::size_t>(s.Block) >= blocks)
            fuzz::Fail("an unreadable block outside the volume");
    }
    for (const auto& p : r.Problems) {
        if (p.Entry > r.Files.size() || p.Other > r.Files.size())
            fuzz::Fail("a problem of no entry");
    }
    std::ostringstream text;
    cli::Write_Check_Text(text, "image", v, r, "");
    cli::Write_Check_Map(text, v, r, true);
    for (unsigned char c : cli::Check_Json("image", v, r, "")) {
        if (c >= 0x80 || (c < 0x20 && c != '\n'))
            fuzz::Fail("the JSON holds a byte that is not printable ASCII");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Sandbox sandbox;
    fuzz::Run run(sandbox);
    const fuzz::Volume_Input in = fuzz::Load_Volume(data, size, run.Disk);
    volume::Volume& v = run.Volume;
    dialogue::Dialogue d(v);

    try {
        using dialogue::Listing;
        for (Listing mode : {Listing::Text_Files, Listing::Data_Files, Listing::All_Files}) {
            run.Input = platform::Scripted_Input({"A"});
            dialogue::List_Directory(d, mode);
            Check_Directory(v);
            Check_Listing(run.Machine.Screen);
        }

        // The names of the tail, one a line, then each stored name as it would be typed.
        std::string_view tail = in.Tail;
        for (int looked_up = 0; !tail.empty() && looked_up < 16; ++looked_up) {
            const std::size_t end = tail.find('\n');
            Look_Up(run, d, looked_up % 2 == 0, std::string(tail.substr(0, end)));
            tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
        }
        const uint16_t count = volume::File_Count(v);
        for (uint16_t index = 1; index <= count; ++index)
            Look_Up(run, d, index % 2 == 0, std::string(volume::Entry(v, index).File_Name.View()));
        Check_Health(run, in.Faults);
    } catch (const platform::End_Of_Input&) {
        fuzz::Fail("input ended where lines were left");
    } catch (const volume::Fatal_Stop&) {
        fuzz::Fail("the fatal stop without a conversion");
    }
    if (!sandbox.Files().empty())
        fuzz::Fail("a file was written without a DOS name");
    return 0;
}

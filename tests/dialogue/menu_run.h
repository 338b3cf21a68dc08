#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/dialogue.h"
#include "platform/doubles/faulty_host_files.h"
#include "platform/doubles/memory_disk.h"
#include "platform/machine.h"
#include "support/test_run.h"
#include "units/units.h"
#include "volume/volume.h"
#include "volume_builder.h"

namespace dialogue_test {

// Typed lines that keep a copy of the screen as it stood at every question, so that a test
// can look at each step of a dialogue after the whole run.
class Watching_Input : public platform::Line_Source {
  public:
    bool Read_Line(std::string& line) override {
        Seen.push_back(*Screen);
        if (Next >= Lines.size())
            return false;
        line = Lines[Next++];
        return true;
    }

    const platform::Screen_Model* Screen = nullptr;
    std::vector<std::string> Lines;
    std::size_t Next = 0;
    std::vector<platform::Screen_Model> Seen;
};

// A whole menu program over test doubles: the disk in drive A, the run's own temporary
// directory current, the lines given to Run typed in order and then end of input.
struct Menu_Run {
    explicit Menu_Run(const builder::Volume_Builder& volume = builder::Volume_Builder("WORK"))
        : Cwd(Dir.Path()),
          Disk(volume.Raw_Image()),
          Machine(Files, Input),
          Units(Machine),
          Volume(Units) {
        Input.Screen = &Machine.Screen;
        Units.Initialise();
        Machine.Disk.Bind(0, &Disk);
    }

    int Run(std::vector<std::string> lines) {
        Input.Lines = std::move(lines);
        return dialogue::Run_Menu_Program(Volume);
    }

    // The screen when line k (from 0) was asked for; Last: when input had run out.
    const platform::Screen_Model& Asked(std::size_t k) const { return Input.Seen.at(k); }
    const platform::Screen_Model& Last() const { return Input.Seen.back(); }
    std::size_t Questions() const { return Input.Seen.size(); }

    std::vector<uint8_t> Output(const std::string& name) const {
        return test_support::Read_Host_File(Dir.File(name));
    }
    bool Output_Exists(const std::string& name) const {
        return test_support::Host_File_Exists(Dir.File(name));
    }

    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
    platform::Memory_Disk Disk;
    Watching_Input Input;
    platform::Faulty_Host_Files Files;
    platform::Machine Machine;
    units::Units Units;
    volume::Volume Volume;
};

// len bytes of a row from column on.
inline std::string Text_At(const platform::Screen_Model& screen, int row, int column,
                           std::size_t len) {
    return screen.Row_Bytes(row).substr(static_cast<std::size_t>(column), len);
}

// Whether text stands at row, column.
inline bool Shows(const platform::Screen_Model& screen, int row, int column,
                  const std::string& text) {
    return Text_At(screen, row, column, text.size()) == text;
}

inline std::pair<int, int> Cursor(const platform::Screen_Model& screen) {
    return {screen.Cursor_Row(), screen.Cursor_Column()};
}

inline bool Row_Blank(const platform::Screen_Model& screen, int row) {
    return screen.Row_Bytes(row) == std::string(80, ' ');
}

inline bool Screen_Blank(const platform::Screen_Model& screen) {
    for (int row = 0; row < platform::Screen_Model::Rows; ++row) {
        if (!Row_Blank(screen, row))
            return false;
    }
    return true;
}

inline std::string Bytes_Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace dialogue_test

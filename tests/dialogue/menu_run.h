#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/dialogue.h"
#include "platform/doubles/faulty_host_files.h"
#include "platform/doubles/memory_disk.h"
#include "support/test_run.h"
#include "volume/emulated_run.h"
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

// What a menu run is assembled from: its own temporary directory, current while it lives,
// the disk, the watched input and the host files with faults on demand.
struct Menu_Doubles {
    explicit Menu_Doubles(const builder::Volume_Builder& volume)
        : Cwd(Dir.Path()), Disk(volume.Raw_Image()) {}
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
    platform::Memory_Disk Disk;
    Watching_Input Input;
    platform::Faulty_Host_Files Files;
};

// A whole menu program over test doubles: the disk in drive A, the lines given to Run
// typed in order and then end of input.
struct Menu_Run : Menu_Doubles, volume::Emulated_Run {
    explicit Menu_Run(const builder::Volume_Builder& volume = builder::Volume_Builder("WORK"))
        : Menu_Doubles(volume), Emulated_Run({.Files = Files, .Input = Input, .Drive_A = &Disk}) {
        Input.Screen = &Machine.Screen;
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

#include "image/mapfile.h"

#include <cinttypes>
#include <cstdio>

namespace image {

namespace {

char Status_Of(Image_Unit unit) {
    switch (unit) {
        case Image_Unit::Read:
            return '+';
        case Image_Unit::Unread:
            return '-';
        case Image_Unit::Absent:
            break;
    }
    return '?';
}

// A comment is one line, whatever a name in it holds.
std::string One_Line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

}  // namespace

std::vector<Mapfile_Run> Mapfile_Runs(const Sector_Image& image) {
    std::vector<Mapfile_Run> runs;
    for (std::size_t i = 0; i < image.Units.size(); ++i) {
        const char status = Status_Of(image.Units[i]);
        if (!runs.empty() && runs.back().Status == status) {
            runs.back().Size += Image_Unit_Bytes;
            continue;
        }
        runs.push_back({uint64_t{i} * Image_Unit_Bytes, Image_Unit_Bytes, status});
    }
    return runs;
}

std::string Mapfile_Text(const std::vector<std::string>& comments,
                         const std::vector<Mapfile_Run>& runs) {
    std::string text;
    for (const std::string& comment : comments)
        text += "# " + One_Line(comment) + "\n";
    // The rescue is finished: nothing of it is left to try at any position.
    text += "# current_pos  current_status  current_pass\n";
    text += "0x00000000     +               1\n";
    text += "#      pos        size  status\n";
    for (const Mapfile_Run& run : runs) {
        if (run.Size == 0) {
            text += "# " + One_Line(run.Comment) + "\n";
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c", run.Position,
                      run.Size, run.Status);
        text += line;
        if (!run.Comment.empty())
            text += "  # " + One_Line(run.Comment);
        text += '\n';
    }
    return text;
}

}  // namespace image

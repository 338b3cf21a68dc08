#pragma once

// psconv check's report of one volume (volume::Health_Report) as text, as a map of its
// blocks and as JSON, and the words these share.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "image/open_image.h"
#include "image/sector_map.h"
#include "volume/health_check.h"
#include "volume/volume.h"

namespace cli {

// One directory problem as a sentence about its entry: "its blocks 8 to 13 overlap those
// of entry 1, HELLO.TEXT (6 to 9)".
std::string Problem_Text(const volume::Volume& v, const volume::Directory_Problem& problem);
// The problem's kind in a word or two, as JSON keys and verdicts name it: "overlap".
std::string_view Problem_Key(volume::Problem_Kind kind);

// Where an unreadable block lies: "RUN1.SASU", "the directory", "free space".
std::string Location_Text(const volume::Volume& v, const volume::Health_Report& report,
                          const volume::Unreadable_Sector& sector);

// What a block of the volume belongs to, as Location_Text names it, for any block (one
// past the volume's end: "no block of the volume").
std::string Block_Location_Text(const volume::Volume& v, const volume::Health_Report& report,
                                int32_t block);
// The same as JSON's "in" names it: "file", "boot", "directory", "free", or "outside" the
// volume.
std::string_view Location_Key(const volume::Health_Report& report,
                              const std::vector<uint16_t>& entries, int32_t block);
// The entries whose extent holds the block (more than one where extents overlap).
std::vector<uint16_t> Entries_Holding(const volume::Volume& v, const volume::Health_Report& report,
                                      int32_t block);

// Where an unreadable block lies on the medium: "cylinder  1 head 0 sector  4", "track  3
// sectors 13 and 12", "bytes 4096 to 4607 of the image".
std::string Place_Text(const volume::Medium_Place& place);

// A file's verdict: "sound", "damaged (blocks 20 to 21 unreadable)", "suspect (overlap)".
std::string Verdict_Text(const volume::File_Health& file);

// The file's blocks as the report shows them: "6 to 9", or the stored words when its
// extent makes no sense.
std::string Extent_Text(const volume::Volume& v, uint16_t entry);

// The last line: "sound", or what is damaged and suspect.
std::string Summary_Text(const volume::Health_Report& report);

// shape_line: how the volume was read (Shape_Line), shown under the first line, and
// header_line what the image's header says (Header_Line), under it when there is one;
// sectors: the image's, whose tracks are told when it has any to tell of (Write_Tracks_Text).
void Write_Check_Text(std::ostream& out, const std::string& image, const volume::Volume& v,
                      const volume::Health_Report& report, std::string_view shape_line,
                      std::string_view header_line = {},
                      const image::Sector_Map* sectors = nullptr);

// What each track of a flux or bitstream image told beyond its sectors, as the report's
// lines and as a JSON array; nothing (and the empty string) for a map of no tracks.
void Write_Tracks_Text(std::ostream& out, const image::Sector_Map& map);
std::string Tracks_Json(const image::Sector_Map& map);

// One difference of the directory's two copies: "entry 5, name: OLD.TEXT in blocks 2 to 5,
// NEW.TEXT in blocks 6 to 9".
std::string Difference_Text(const volume::Directory_Difference& difference);
std::string_view Field_Name(volume::Directory_Field field);
// The report's lines of the two copies (on a volume that keeps a copy) and of the files
// that can be recovered (when there are any, or the whole volume was scanned).
void Write_Copies_Text(std::ostream& out, const volume::Health_Report& report);
void Write_Recoverable_Text(std::ostream& out, const volume::Volume& v,
                            const volume::Health_Report& report);
// The same as JSON values: an object, or null for a volume that keeps no copy; an array.
std::string Copies_Json(const volume::Health_Report& report);
std::string Recoverable_Json(const volume::Volume& v, const volume::Health_Report& report);

// How the sectors of the medium were read (report.Sectors), where one says more than that
// it read or which status it failed with: the text's lines (none when no sector does), a
// suffix of the last line ("; sectors: 2 recovered on a later revolution"), and the JSON
// member (empty, or ',\n   "sectors": {...}').
void Write_Sector_Readings_Text(std::ostream& out, const volume::Volume& v,
                                const volume::Health_Report& report);
std::string Sector_Summary_Text(const volume::Health_Report& report);
std::string Sector_Readings_Json(const volume::Volume& v, const volume::Health_Report& report);
// A sector's place as the reports name it: "cylinder  3 head 0 sector  5", or on an Apple
// disk "track  3 sector 13" (the sector as DOS 3.3 order numbers it, as for unreadable
// blocks).
std::string Sector_Place_Text(const image::Sector_Survey& survey,
                              const image::Surveyed_Sector& sector);
// How it was read: "read on the first revolution", "recovered on revolution 3 of 5",
// "good copies that disagree ...", "bad in all 5 revolutions", "missing ...".
std::string Reading_Text(const image::Sector_Record& record);

// The map's cells, a character a block: = boot blocks, # directory, . free, X unreadable,
// ? a block of a suspect file, ~ a block with a sector recovered on a later revolution, ! one
// whose good copies disagree, and a key (a to z, A to Z but X, 0 to 9, then +) for each
// file's blocks, in directory order.
std::string Map_Cells(const volume::Health_Report& report);

// The volume drawn one cell a block, in rows as its blocks lie on the disk, with a
// legend; colour when the output is a terminal.
void Write_Check_Map(std::ostream& out, const volume::Volume& v,
                     const volume::Health_Report& report, bool colour);

// The picture of the medium (check --svg): its tracks as rings and its sectors coloured by
// what was found, with a legend; check-svg-notes.md says how it is drawn. Svg_Refusal is
// the one line (after "IMAGE: ") that says why a report has no medium to draw, or empty.
std::string Svg_Refusal(const volume::Health_Report& report);
std::string Check_Svg(const std::string& image, const volume::Volume& v,
                      const volume::Health_Report& report);
// Where the middle of a sector lies in the picture, in its pixels.
struct Svg_Point {
    double X = 0, Y = 0;
};
Svg_Point Svg_Sector_Centre(const image::Sector_Survey& survey, const image::Sector_Address& at);

// The JSON object of one image's report, indented for the array of images; shape_json the
// fields of how the volume was read (Shape_Json). An image of tracks (opened) adds what its
// reader found amiss ("image_notes") and its "tracks".
std::string Check_Json(const std::string& image, const volume::Volume& v,
                       const volume::Health_Report& report, std::string_view shape_json,
                       const image::Opened_Image* opened = nullptr);

}  // namespace cli

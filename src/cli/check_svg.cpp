// psconv check --svg: the medium drawn as a disk, each side a disc of rings of tracks (track
// 0 outermost) cut into its sectors, each sector coloured by what was found there: what it
// holds when it read on the first revolution, else how it was read. SVG is text, so it is
// written here by hand; check-svg-notes.md has the geometry, the colours and why.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/text_out.h"
#include "image/sector_image.h"
#include "volume/directory.h"

namespace cli {

namespace {

using image::Sector_State;

// The picture's measures, in its pixels.
constexpr double Margin = 20;
constexpr double Disc_Radius = 300;
constexpr double Hub_Radius = 60;
constexpr double Disc_Gap = 40;
constexpr double Disc_Top = 60;
constexpr double Line_Height = 20;
constexpr double Swatch = 14;
constexpr double Column_Width = 310;
constexpr double Least_Width = 940;
constexpr double Pi = 3.14159265358979323846;

// What a sector's colour says.
struct Paint {
    const char* Fill;
    const char* Meaning;
};
constexpr Paint Boot_Paint = {"#54278f", "boot blocks"};
constexpr Paint Directory_Paint = {"#08519c", "directory"};
constexpr Paint Free_Paint = {"#e6e6e6", "free (unused)"};
constexpr Paint Outside_Paint = {"#ffffff", "outside the volume"};
constexpr Paint Recovered_Paint = {"#ff7f00", "recovered on a later revolution"};
constexpr Paint Conflict_Paint = {"#e7298a", "good copies disagree"};
constexpr Paint Bad_Paint = {"#d7191c", "bad in every revolution"};
constexpr Paint Missing_Paint = {"#1a1a1a", "missing"};
// The files' colours, in turn by entry: light, and far from the states' and the volume's own.
constexpr const char* File_Fills[] = {"#8dd3c7", "#ffffb3", "#bebada", "#80b1d3", "#b3de69",
                                      "#fccde5", "#e5c494", "#ccebc5", "#c2a5cf", "#d9ef8b"};

const char* File_Fill(uint16_t entry) {
    return File_Fills[(entry - 1u) % std::size(File_Fills)];
}

// Text as XML holds it: the markup's characters escaped, and a byte that is no part of
// UTF-8 (a host path may hold any) as the replacement character, so that the file parses.
std::string Xml_Text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80           ? 1
                           : (c >> 5) == 0x6  ? 2
                           : (c >> 4) == 0xE  ? 3
                           : (c >> 3) == 0x1E ? 4
                                              : 0;
        bool whole = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (c < 0x20)
                    out += "\xEF\xBF\xBD";
                else
                    out.append(text.substr(i, static_cast<std::size_t>(length)));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The discs' places: one a side (head), side by side.
struct Discs {
    int Count = 1;
    double Ring_Width = 0;
    double Centre_Y = Disc_Top + Disc_Radius;
    double Centre_X(int head) const {
        return Margin + Disc_Radius + head * (2 * Disc_Radius + Disc_Gap);
    }
    double Width() const {
        return std::max(Least_Width, Centre_X(Count - 1) + Disc_Radius + Margin);
    }
};

Discs Discs_Of(const image::Medium_Geometry& g) {
    Discs d;
    d.Count = std::max(g.Heads, 1);
    d.Ring_Width = (Disc_Radius - Hub_Radius) / std::max(g.Cylinders, 1);
    return d;
}

// A point at a radius and an angle clockwise from the top of the disc of head.
Svg_Point At_Angle(const Discs& d, int head, double radius, double degrees) {
    const double a = degrees * Pi / 180;
    return {d.Centre_X(head) + radius * std::sin(a), d.Centre_Y - radius * std::cos(a)};
}

const Paint& Paint_Of(const volume::Health_Report& r, const image::Surveyed_Sector& sector) {
    switch (sector.Record.State) {
        case Sector_State::Recovered:
            return Recovered_Paint;
        case Sector_State::Conflict:
            return Conflict_Paint;
        case Sector_State::Bad:
            return Bad_Paint;
        case Sector_State::Missing:
            return Missing_Paint;
        case Sector_State::Read:
            break;
    }
    const int32_t b = sector.Of.Block;
    if (b < 0 || static_cast<std::size_t>(b) >= r.Usage.Owner.size())
        return Outside_Paint;
    switch (r.Usage.Owner[static_cast<std::size_t>(b)]) {
        case volume::Boot_Block:
            return Boot_Paint;
        case volume::Directory_Block:
            return Directory_Paint;
        case volume::Free_Block:
            return Free_Paint;
        default:
            return Free_Paint;  // a file's: File_Fill gives its colour
    }
}

bool In_File(const volume::Health_Report& r, const image::Surveyed_Sector& sector) {
    const int32_t b = sector.Of.Block;
    if (sector.Record.State != Sector_State::Read || b < 0 ||
        static_cast<std::size_t>(b) >= r.Usage.Owner.size())
        return false;
    const uint8_t owner = r.Usage.Owner[static_cast<std::size_t>(b)];
    return owner != volume::Boot_Block && owner != volume::Directory_Block &&
           owner != volume::Free_Block;
}

std::string Sector_Path(const Discs& d, const image::Medium_Geometry& g,
                        const image::Surveyed_Sector& sector, const char* fill,
                        const std::string& title) {
    const int track = sector.At.Cylinder;
    const double outer = Disc_Radius - track * d.Ring_Width;
    const double inner = outer - d.Ring_Width;
    const double span = 360.0 / std::max(g.Sectors, 1);
    const double from = (sector.At.Sector - g.First_Sector) * span;
    const int head = sector.At.Head;
    const Svg_Point p[4] = {At_Angle(d, head, outer, from), At_Angle(d, head, outer, from + span),
                            At_Angle(d, head, inner, from + span), At_Angle(d, head, inner, from)};
    return "<path fill=\"" + std::string(fill) + "\" d=\"M" + Number(p[0].X) + " " +
           Number(p[0].Y) + "A" + Number(outer) + " " + Number(outer) + " 0 0 1 " + Number(p[1].X) +
           " " + Number(p[1].Y) + "L" + Number(p[2].X) + " " + Number(p[2].Y) + "A" +
           Number(inner) + " " + Number(inner) + " 0 0 0 " + Number(p[3].X) + " " + Number(p[3].Y) +
           "Z\"><title>" + Xml_Text(title) + "</title></path>\n";
}

std::string Text_At(double x, double y, const std::string& text, const char* extra = "") {
    return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\"" + extra + ">" + Xml_Text(text) +
           "</text>\n";
}

std::string Swatch_At(double x, double y, const char* fill) {
    return "<rect x=\"" + Number(x) + "\" y=\"" + Number(y - Swatch + 2) + "\" width=\"" +
           Number(Swatch) + "\" height=\"" + Number(Swatch) + "\" fill=\"" + fill +
           "\" stroke=\"#808080\" stroke-width=\"0.5\"/>\n";
}

// The legend's entries: what a colour says, and how many sectors have it.
struct Legend_Entry {
    const char* Fill;
    std::string Meaning;
};

// A part of the legend below y: its heading, then its entries in columns; y goes below it.
std::string Legend_Part(const char* heading, const std::vector<Legend_Entry>& entries,
                        std::size_t columns, double& y) {
    y += Line_Height;
    std::string part = Text_At(Margin, y, heading, " font-weight=\"bold\"");
    y += Line_Height;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double x = Margin + static_cast<double>(i % columns) * Column_Width;
        part += Swatch_At(x, y, entries[i].Fill) + Text_At(x + Swatch + 6, y, entries[i].Meaning);
        if (i % columns == columns - 1 || i + 1 == entries.size())
            y += Line_Height;
    }
    return part;
}

}  // namespace

std::string Svg_Refusal(const volume::Health_Report& report) {
    if (report.Sectors.Sectors.empty())
        return "a volume file has no tracks or sectors to draw (check --map draws its blocks); "
               "no picture written";
    return {};
}

Svg_Point Svg_Sector_Centre(const image::Sector_Survey& survey, const image::Sector_Address& at) {
    const image::Medium_Geometry& g = survey.Geometry;
    const Discs d = Discs_Of(g);
    const double radius = Disc_Radius - (at.Cylinder + 0.5) * d.Ring_Width;
    const double span = 360.0 / std::max(g.Sectors, 1);
    return At_Angle(d, at.Head, radius, (at.Sector - g.First_Sector + 0.5) * span);
}

std::string Check_Svg(const std::string& image, const volume::Volume& v,
                      const volume::Health_Report& r) {
    const image::Sector_Survey& survey = r.Sectors;
    const image::Medium_Geometry& g = survey.Geometry;
    const Discs d = Discs_Of(g);
    const bool apple = survey.Layout == image::Block_Layout::Apple_16;

    std::string sectors;
    int counts[5] = {0, 0, 0, 0, 0};
    bool outside = false;
    for (const image::Surveyed_Sector& sector : survey.Sectors) {
        const Paint& paint = Paint_Of(r, sector);
        const char* fill =
            In_File(r, sector) ? File_Fill(r.Usage.Owner[sector.Of.Block]) : paint.Fill;
        outside = outside || &paint == &Outside_Paint;
        ++counts[static_cast<int>(sector.Record.State)];
        const std::string title =
            Sector_Place_Text(survey, sector) + ", block " + std::to_string(sector.Of.Block) +
            ", " + Block_Location_Text(v, r, sector.Of.Block) + ": " + Reading_Text(sector.Record);
        sectors += Sector_Path(d, g, sector, fill, title);
    }

    std::vector<Legend_Entry> states = {
        {Recovered_Paint.Fill, Recovered_Paint.Meaning},
        {Conflict_Paint.Fill, Conflict_Paint.Meaning},
        {Bad_Paint.Fill, Bad_Paint.Meaning},
        {Missing_Paint.Fill, Missing_Paint.Meaning},
    };
    const Sector_State state_of[] = {Sector_State::Recovered, Sector_State::Conflict,
                                     Sector_State::Bad, Sector_State::Missing};
    for (std::size_t i = 0; i < states.size(); ++i)
        states[i].Meaning += " (" + std::to_string(counts[static_cast<int>(state_of[i])]) + ")";
    std::vector<Legend_Entry> held = {{Boot_Paint.Fill, Boot_Paint.Meaning},
                                      {Directory_Paint.Fill, Directory_Paint.Meaning},
                                      {Free_Paint.Fill, Free_Paint.Meaning}};
    if (outside)
        held.push_back({Outside_Paint.Fill, Outside_Paint.Meaning});
    for (const volume::File_Health& file : r.Files) {
        held.push_back(
            {File_Fill(file.Entry), Shown(volume::Entry(v, file.Entry).File_Name.View()) + " (" +
                                        Extent_Text(v, file.Entry) + ")"});
    }

    const double width = d.Width();
    const auto columns =
        static_cast<std::size_t>(std::max(1.0, (width - 2 * Margin) / Column_Width));
    double y = d.Centre_Y + Disc_Radius + 30;
    std::string below;
    for (int head = 0; head < d.Count; ++head) {
        const std::string label =
            apple ? std::to_string(g.Cylinders) + " tracks, track 0 outermost, " +
                        std::to_string(g.Sectors) +
                        " sectors a track in their order on the disk, sector 0 at the top"
                  : "side " + std::to_string(head) + " (head " + std::to_string(head) +
                        "), cylinder 0 outermost, sector 1 at the top";
        below += Text_At(d.Centre_X(head), y, label, " text-anchor=\"middle\"");
    }
    y += Line_Height;
    below += Legend_Part("How it was read, where not at once:", states, columns, y);
    below += Legend_Part("Read at once, by what it holds:", held, columns, y);
    const double height = y + Margin;

    std::string heading = Shown_Path(image) + ": ";
    if (r.Directory_Read)
        heading += "volume " + Shown(volume::Volume_Name(v).View()) + ", ";
    heading += image::Medium_Text(g, survey.Layout);

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
           Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
           "\" font-family=\"sans-serif\" font-size=\"14\">\n";
    svg += "<title>" + Xml_Text(heading) + "</title>\n";
    svg += "<rect width=\"" + Number(width) + "\" height=\"" + Number(height) +
           "\" fill=\"#ffffff\"/>\n";
    svg += Text_At(Margin, 30, heading, " font-size=\"16\" font-weight=\"bold\"");
    svg += "<g stroke=\"#ffffff\" stroke-width=\"0.6\">\n" + sectors + "</g>\n";
    for (int head = 0; head < d.Count; ++head) {
        svg += "<circle cx=\"" + Number(d.Centre_X(head)) + "\" cy=\"" + Number(d.Centre_Y) +
               "\" r=\"" + Number(Hub_Radius) + "\" fill=\"none\" stroke=\"#808080\"/>\n";
    }
    svg += below + "</svg>\n";
    return svg;
}

}  // namespace cli

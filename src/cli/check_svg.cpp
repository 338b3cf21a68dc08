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

// The character that starts at text[i] and its length in bytes, or length 0 when no
// well-formed UTF-8 starts there (a stray byte, an overlong form, a surrogate, past U+10FFFF).
struct Utf8_Character {
    uint32_t Code = 0;
    std::size_t Length = 0;
};
Utf8_Character Utf8_At(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return {c, 1};
    const std::size_t length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return {};
    uint32_t code = c & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        code = code << 6 | (next & 0x3Fu);
    }
    constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

// Text as XML holds it: the markup's characters escaped, and what XML may not hold (a byte
// that is no part of UTF-8, as a host path may have; a control character) as the replacement
// character, so that the file always parses.
std::string Xml_Text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8_Character ch = Utf8_At(text, i);
        const bool allowed = ch.Length > 0 && (ch.Code >= 0x20 || ch.Code == '\t') &&
                             ch.Code != 0xFFFE && ch.Code != 0xFFFF;
        if (!allowed) {
            out += "\xEF\xBF\xBD";
            i += std::max<std::size_t>(ch.Length, 1);
            continue;
        }
        switch (ch.Code) {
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
                out.append(text.substr(i, ch.Length));
        }
        i += ch.Length;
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

// A sector read on the first revolution that no block of the volume is.
bool Outside_Volume(const volume::Health_Report& r, const image::Surveyed_Sector& sector) {
    return sector.Record.State == Sector_State::Read &&
           (sector.Of.Block < 0 ||
            static_cast<std::size_t>(sector.Of.Block) >= r.Usage.Owner.size());
}

// What a sector is coloured: by how it was read, unless on the first revolution; then by
// what it holds.
const char* Fill_Of(const volume::Health_Report& r, const image::Surveyed_Sector& sector) {
    switch (sector.Record.State) {
        case Sector_State::Recovered:
            return Recovered_Paint.Fill;
        case Sector_State::Conflict:
            return Conflict_Paint.Fill;
        case Sector_State::Bad:
            return Bad_Paint.Fill;
        case Sector_State::Missing:
            return Missing_Paint.Fill;
        case Sector_State::Read:
            break;
    }
    if (Outside_Volume(r, sector))
        return Outside_Paint.Fill;
    switch (const uint8_t owner = r.Usage.Owner[static_cast<std::size_t>(sector.Of.Block)]) {
        case volume::Boot_Block:
            return Boot_Paint.Fill;
        case volume::Directory_Block:
            return Directory_Paint.Fill;
        case volume::Free_Block:
            return Free_Paint.Fill;
        default:
            return File_Fill(owner);
    }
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
    // A label is at most as wide as its disc.

    std::string sectors;
    int counts[5] = {0, 0, 0, 0, 0};
    bool outside = false;
    for (const image::Surveyed_Sector& sector : survey.Sectors) {
        const char* fill = Fill_Of(r, sector);
        outside = outside || Outside_Volume(r, sector);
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
            apple ? "track 0 outermost, physical sector 0 at the top"
                  : "side " + std::to_string(head) + ": cylinder 0 outermost, sector 1 at the top";
        below += Text_At(d.Centre_X(head), y, label, " text-anchor=\"middle\"");
    }
    y += Line_Height;
    below += Legend_Part("How it was read, where not at once:", states, columns, y);
    below += Legend_Part("Read at once, by what it holds:", held, columns, y);
    const double height = y + Margin;

    std::string heading = Shown_Path(image) + ": ";
    if (r.Directory_Read && !volume::Volume_Name(v).View().empty())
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

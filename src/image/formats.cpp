// The table of formats. Format facts and the reasons behind the choices: image-formats-notes.md.

#include "image/formats.h"

#include "image/image_readers.h"

namespace image {

namespace {

using namespace std::string_view_literals;
using images::Open_Libdsk;

constexpr Format_Row Rows[] = {
    {.Format = Image_Format::Automatic, .Name = "auto", .What = Holds::Blocks},
    {.Format = Image_Format::Raw,
     .Name = "raw",
     .Description = "a raw image",
     .What = Holds::Blocks,
     .Detection = Detected_By::Fallback,
     .Detect = images::Whole_Blocks},
    {.Format = Image_Format::Imd,
     .Name = "imd",
     .Called = "ImageDisk",
     .Description = "an ImageDisk image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "IMD "}}},
     .Libdsk_Driver = "imd",
     .Open = Open_Libdsk},
    // Normal and advanced compression.
    {.Format = Image_Format::Teledisk,
     .Name = "tele",
     .Called = "TeleDisk",
     .Description = "a TeleDisk image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "TD\0"sv}, {0, "td\0"sv}}},
     .Detect = images::Teledisk_Header_Fits,
     .Libdsk_Driver = "tele",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Dsk,
     .Name = "dsk",
     .Called = "CPCEMU",
     .Description = "a CPCEMU image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "MV - CPC"}}},
     .Libdsk_Driver = "dsk",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Edsk,
     .Name = "edsk",
     .Called = "extended CPCEMU",
     .Description = "an extended CPCEMU image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "EXTENDED CPC DSK"}}},
     .Libdsk_Driver = "edsk",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Copyqm,
     .Name = "copyqm",
     .Called = "CopyQM",
     .Description = "a CopyQM image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "CQ\x14"}}},
     .Libdsk_Driver = "copyqm",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Ldbs,
     .Name = "ldbs",
     .Called = "LDBS",
     .Description = "an LDBS image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "LBS\x01"}}},
     .Libdsk_Driver = "ldbs",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Qrst,
     .Name = "qrst",
     .Called = "QRST",
     .Description = "a QRST image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "QRST"}}},
     .Libdsk_Driver = "qrst",
     .Open = Open_Libdsk},
    // A 128-byte header, then the sectors in raw order.
    {.Format = Image_Format::Ydsk,
     .Name = "ydsk",
     .Called = "YAZE",
     .Description = "a YAZE image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "<CPM_Disk>"}}},
     .Fixed_Bytes = 128 + platform::Raw_Image_Bytes,
     .Libdsk_Driver = "ydsk",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Apridisk,
     .Name = "apridisk",
     .Called = "ApriDisk",
     .Description = "an ApriDisk image",
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "ACT Apricot disk image\x1a\x04"}}},
     .Libdsk_Driver = "apridisk",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Jv3,
     .Name = "jv3",
     .Called = "JV3",
     .Description = "a JV3 image",
     .Detection = Detected_By::Structure,
     .Detect = images::Is_Jv3,
     .May_Be_Raw = true,
     .Libdsk_Driver = "jv3",
     .Open = Open_Libdsk},
    // What dsktrans writes of this disk: 2 sides of 40 tracks of 10 sectors of 512 bytes.
    {.Format = Image_Format::Nanowasp,
     .Name = "nanowasp",
     .Called = "NanoWasp",
     .Description = "a NanoWasp image",
     .Detection = Detected_By::Size,
     .Fixed_Bytes = 409600,
     .May_Be_Raw = true,
     .Libdsk_Driver = "nanowasp",
     .Open = Open_Libdsk},
    // A header of 64 bytes, then an Apple disk in DOS 3.3 or ProDOS order (or its nibbles),
    // then a comment and the creator's data (a MiB for them is plenty). Of a ProDOS disk
    // larger than the largest volume only the volume at its start is read.
    {.Format = Image_Format::Two_Img,
     .Name = "2img",
     .Called = "2IMG",
     .Description = "a 2IMG image",
     .What = Holds::Framed,
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "2IMG"}}},
     .Largest_Bytes = 64 + images::Max_Read_Bytes + (1 << 20),
     .Frame = images::Frame_2img},
    // An Apple disk's nibbles, 35 tracks of 6656 bytes, which a raw volume of 455 blocks might
    // be too.
    {.Format = Image_Format::Nib,
     .Name = "nib",
     .Called = "NIB",
     .Description = "a NIB image",
     .What = Holds::Bitstream,
     .Detection = Detected_By::Size,
     .Fixed_Bytes = images::Nib_Image_Bytes,
     .May_Be_Raw = true,
     .Open = images::Open_Nib},
    // Flux images, decoded track by track as the volume's reads reach them.
    {.Format = Image_Format::Scp,
     .Name = "scp",
     .Called = "SuperCard Pro",
     .Description = "a SuperCard Pro flux image",
     .What = Holds::Flux,
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "SCP"}}},
     .Detect = images::Scp_Header_Fits,
     .Largest_Bytes = images::Largest_Flux_Bytes,
     .Open = images::Open_Scp},
    // A set of files, one a track, given as any of them (or as their directory).
    {.Format = Image_Format::Kryoflux,
     .Name = "kryoflux",
     .Called = "KryoFlux stream files",
     .Description = "a KryoFlux stream",
     .What = Holds::Flux,
     .Detection = Detected_By::Structure,
     .Detect = images::Is_Kryoflux_File,
     .Largest_Bytes = images::Largest_Flux_Bytes,
     .Open = images::Open_Kryoflux},
    // Bitstreams, decoded track by track likewise.
    {.Format = Image_Format::Woz,
     .Name = "woz",
     .Called = "WOZ",
     .Description = "a WOZ bitstream image",
     .What = Holds::Bitstream,
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "WOZ1\xFF\n\r\n"}, {0, "WOZ2\xFF\n\r\n"}}},
     .Largest_Bytes = images::Largest_Flux_Bytes,
     .Open = images::Open_Woz},
    {.Format = Image_Format::Hfe,
     .Name = "hfe",
     .Called = "HFE",
     .Description = "an HFE bitstream image",
     .What = Holds::Bitstream,
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "HXCPICFE"}, {0, "HXCHFEV3"}}},
     .Largest_Bytes = images::Largest_Flux_Bytes,
     .Open = images::Open_Hfe},
    // Applesauce's flux captures of Apple disks, known and refused: Applesauce writes the
    // same disk as WOZ, which is read.
    {.Format = Image_Format::A2r,
     .Name = "a2r",
     .Called = "A2R",
     .Description = "an A2R flux capture",
     .Offered = false,
     .Detection = Detected_By::Signature,
     .Signatures = {{{0, "A2R2\xFF\n\r\n"}, {0, "A2R3\xFF\n\r\n"}}},
     .Refusal = "an A2R flux capture (Applesauce's), which psconv does not read; Applesauce "
                "exports the disk as a WOZ image, which it reads"},
    // The formats libdsk writes for this disk but cannot give back, known to be refused.
    // SAP after a version byte: libdsk opens it, and its geometry tells why it cannot be read.
    {.Format = Image_Format::Sap,
     .Name = "sap",
     .Called = "SAP",
     .Description = "a SAP image",
     .Offered = false,
     .Detection = Detected_By::Signature,
     .Signatures = {{{1, "SYSTEME D'ARCHIVAGE PUKALL"}}},
     .Libdsk_Driver = "sap",
     .Open = Open_Libdsk},
    {.Format = Image_Format::Cfi,
     .Name = "cfi",
     .Called = "CFI",
     .Description = "a CFI image",
     .Offered = false,
     .Detection = Detected_By::Structure,
     .Detect = images::Is_Cfi,
     .Refusal = "a CFI (FDCOPY compressed) image, which libdsk cannot read back (its reader "
                "stops on a division by zero on images of this disk), so psconv does not; "
                "FDCOPY expands it to a raw image"},
    {.Format = Image_Format::Myz80,
     .Name = "myz80",
     .Called = "MYZ80",
     .Description = "a MYZ80 image",
     .Offered = false,
     .Detection = Detected_By::Structure,
     .Detect = images::Is_Myz80,
     .Refusal = "a MYZ80 hard disk image, whose fixed geometry cannot hold this floppy "
                "(libdsk reads other sectors back from one than were written to it)"},
    {.Format = Image_Format::Simh,
     .Name = "simh",
     .Called = "SIMH",
     .Description = "a SIMH image",
     .Offered = false,
     .Detection = Detected_By::Size,
     .Fixed_Bytes = 350687,
     .Refusal = "a SIMH (Altair) image, whose sectors of 137 bytes cannot hold this disk's "
                "512-byte sectors (libdsk keeps the first 137 bytes of each)"},
    // A drive is opened by its device's path (Open_Image), not from a file's content.
    {.Format = Image_Format::Floppy,
     .Name = "floppy",
     .Called = "a real drive",
     .Description = "a floppy drive",
     .Libdsk_Driver = "floppy"},
};

}  // namespace

std::span<const Format_Row> Format_Rows() {
    return Rows;
}

std::vector<std::string_view> Offered_Names() {
    std::vector<std::string_view> names;
    for (const Format_Row& row : Rows) {
        if (row.Offered)
            names.push_back(row.Name);
    }
    return names;
}

const Format_Row& Row_Of(Image_Format format) {
    for (const Format_Row& row : Rows) {
        if (row.Format == format)
            return row;
    }
    return Rows[0];
}

std::optional<Image_Format> Parse_Image_Format(std::string_view name) {
    for (const Format_Row& row : Rows) {
        if (row.Name == name)
            return row.Format;
    }
    return std::nullopt;
}

const char* Format_Description(Image_Format format) {
    return Row_Of(format).Description;
}

std::string Unknown_Format_Text(uint64_t size) {
    return "not an image format this program knows (no known signature), and " +
           std::string(images::Raw_Rule) + ", this file has " + std::to_string(size);
}

}  // namespace image

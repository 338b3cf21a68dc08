// The table of commands, and the names taken from it.
#include "cli/command_table.h"

namespace cli {

namespace {

constexpr Command_Row Rows[] = {
    {Command::List, "list", "list [-l | --names] [--sort KEY] [--json] IMAGE...",
     "list the files of p-System volumes",
     "Lists the volume name and date, its size, the block order it was read in and whether "
     "what its files hold verified that order, and every file of each image: name, class "
     "(TEXT, SASU, SADA, TASU, TADA, STSU, STDA, OTHER), kind, first and last block, bytes "
     "in the last block, size in bytes and date.\n"
     "\n"
     "  -l, --long   also the volume's size, its free blocks and the unused regions between "
     "the files, in block order\n"
     "  --sort KEY   order the files by name, block, date, size or kind (default: as the "
     "directory holds them; with -l by block)\n"
     "  --names      the stored names alone, a line each, as words that the shell and get "
     "take back (for scripts, and the completion of get's names)\n"
     "  --json       one JSON array with an object per image\n"
     "  --format F, --order ORDER   how to read the images\n"
     "  --member NAME   the file of each archive to read (default: its one disk image)\n"},
    {Command::Get, "get",
     "get IMAGE NAME... [-C DIR | -o OUT] [--raw] [--no-dates] [--eol lf] [--force | "
     "--skip-existing]\n"
     "get --blocks FIRST-LAST IMAGE [-o OUT] [--force | --skip-existing]",
     "convert files of a volume into DOS files, or copy them (or any run of blocks) as "
     "stored",
     "Converts each file NAME into a DOS file: a TEXT file (kind TEXT, or a name ending in "
     ".TEXT) by the text conversion, a data or setup file by the data conversion. Other "
     "files are refused unless --raw. NAME is the stored name exactly, else without regard to "
     "case, else a pattern: '*.TEXT' (* any characters, ? one, [...] one of those listed; "
     "case does not matter), quoted so that the shell leaves it. A file that several NAMEs "
     "give is converted once; a NAME that gives none is named, and the others are done.\n"
     "\n"
     "  -C, --directory DIR  write into DIR (created when missing; default: the current "
     "directory)\n"
     "  -o, --output OUT   the one file to write; an existing directory takes the derived "
     "name; - is standard output, and a FIFO, terminal or device is written as a stream\n"
     "  --raw              copy the file's bytes as stored, whatever its kind, under its "
     "stored name\n"
     "  --blocks FIRST-LAST  copy these blocks (both included) as they are, in the volume's "
     "block order, of any volume, damaged or not (without -o: BLOCKS10-13.BIN for --blocks "
     "10-13)\n"
     "  --no-dates         leave the file the time it was written (default: the p-System date "
     "of the file)\n"
     "  --eol lf           end a TEXT file's lines in LF alone, as Unix does (default: crlf, "
     "the DOS's CR LF)\n"
     "  --force            overwrite an existing output file (a damaged conversion never "
     "does: it is kept apart as NAME.damaged)\n"
     "  --skip-existing    leave an existing output file alone and count it as done\n"
     "  --format F, --order ORDER   how to read the image\n"
     "  --member NAME   the file of an archive to read (default: its one disk image)\n"
     "\n"
     "Derived names: RUN1.SASU gives RUN1.SAS, A.B.SADA gives AB.SAD, NOTES.TEXT gives "
     "NOTES.TXT, SYSTEM.SYNTAX (a TEXT file) gives SYSTEMSYNTAX.TXT.\n"},
    {Command::Get_All, "get-all",
     "get-all IMAGE... [-C DIR] [--text | --raw] [--recover] [--no-dates] [--eol lf] [--force | "
     "--skip-existing] [-j N]",
     "convert every data and setup file (and with --text every TEXT file), or with --raw "
     "copy every file as stored; with --recover removed files too",
     "Converts every data and setup file of each image under its derived name. With several "
     "images each gets a subdirectory named after the image file.\n"
     "\n"
     "  -C, --directory DIR   write into DIR (created when missing; default: the current "
     "directory)\n"
     "  --text                convert the TEXT files too, and name the files passed over\n"
     "  --raw                 copy every file as stored, under its stored name\n"
     "  --recover             also write what can be recovered of removed files (and, "
     "without a sound directory, of every file) into DIR/recovered\n"
     "  --no-dates            leave the files the time they were written\n"
     "  --eol lf              end the TEXT files' lines in LF alone (default: crlf, CR LF)\n"
     "  --force               overwrite existing output files\n"
     "  --skip-existing       leave existing output files alone and count them as done\n"
     "  -j, --jobs N          convert N images side by side (default: one a processor)\n"
     "  --format F, --order ORDER   how to read the images\n"
     "  --member NAME   the file of each archive to read (default: its one disk image)\n"},
    {Command::Check, "check", "check [--map | --json] [--svg FILE [--force]] IMAGE...",
     "read every block of each volume and tell which files its damage touches; how each "
     "sector was read; with --svg a picture of the disk",
     "Reads every block of each volume once (three tries each) and its directory, and tells: "
     "the volume's name, date, size, files, free blocks and unused regions; the directory's "
     "problems (entries outside the volume, reversed or overlapping, out of order, duplicate "
     "names, impossible last-block counts or dates, too many files); every unreadable sector "
     "and the file it lies in; for each file: sound, damaged (blocks that did not read) or "
     "suspect (a directory problem); the differences of the directory's two copies, on a "
     "volume that keeps a copy; the files that get-all can recover, each with how sure it is "
     "and why; and each sector that was not simply read on the first revolution: recovered "
     "on a later one, good copies that disagree, bad in every revolution, missing.\n"
     "\n"
     "  --map        draw the volume too, one cell a block as the blocks lie on the disk\n"
     "  --json       one JSON array with an object per image\n"
     "  --svg FILE   draw the disk as rings of tracks and sectors, coloured by what was "
     "found, into FILE (an SVG picture; one image only)\n"
     "  --force      replace an existing FILE\n"
     "  --format F, --order ORDER   how to read the images\n"
     "  --member NAME   the file of each archive to read (default: its one disk image)\n"
     "\n"
     "Exit status: 0 every volume sound, 1 something damaged or suspect (or an image that "
     "cannot be opened), 2 unusable arguments.\n"},
    {Command::Image, "image",
     "image IMAGE -o OUT [--mapfile MAP] [--order ORDER] [--read-order ORDER] [--force]",
     "write the sectors of any image as a sector image (.img, .po, .vol, .do, .dsk), those "
     "that did not read as zeros, with a ddrescue mapfile of them",
     "Writes the sectors of IMAGE (flux, a bitstream, the sectors of an archive, a raw image "
     "in any order) as a sector image in the order that the name OUT ends in: .img the PC "
     "floppy as dd dumps it (alternating), .po or .vol the volume's blocks (logical), .do or "
     ".dsk an Apple disk in DOS 3.3 order (dos33). Every sector of the medium is written, in "
     "the volume or not; one that does not read in three tries is written as zeros.\n"
     "\n"
     "  -o, --output OUT   the image to write\n"
     "  --mapfile MAP      also write a GNU ddrescue mapfile of OUT: + read, - did not read, "
     "positions and sizes in hex (ddrescuelog shows it; ddrescue merges a later capture into "
     "OUT by it)\n"
     "  --order ORDER      the order of OUT, whatever its name\n"
     "  --read-order ORDER  how a raw IMAGE lays out its blocks (what --order says for the "
     "other commands; without it, found from what IMAGE holds)\n"
     "  --force            replace an existing OUT or MAP\n"
     "  --format F         how to read IMAGE\n"
     "  --member NAME      the file of an archive to read (default: its one disk image)\n"
     "\n"
     "Exit status: 0 every sector read, 1 a sector that did not read (or an image that "
     "cannot be opened or written), 2 unusable arguments.\n"},
    {Command::Mount, "mount", "mount [-f] [--eol lf] IMAGE MOUNTPOINT",
     "show a volume's files read-only in a directory (FUSE), as stored and converted; "
     "unmount with fusermount3 -u MOUNTPOINT",
     "Mounts the volume of IMAGE read-only (FUSE) on MOUNTPOINT, an empty directory:\n"
     "  raw/        every file as stored, under its stored name, with its p-System date\n"
     "  dos/        every TEXT, data and setup file converted, as get-all writes it\n"
     "  check.txt   what psconv check says of the volume\n"
     "Names that are no plain file name are shown with %XX for each byte in the way; names "
     "given twice take ~2, ~3 before their extension. A read that meets a block that does "
     "not read fails (Input/output error) and the block is named on standard error; the rest "
     "of the file still reads.\n"
     "\n"
     "  -f, --foreground   serve the mount until it is unmounted or Ctrl-C (default: in the "
     "background, once it is mounted)\n"
     "  --eol lf           end the lines of dos/'s TEXT files in LF alone (default: crlf, "
     "CR LF)\n"
     "  --format F, --order ORDER   how to read the image\n"
     "  --member NAME   the file of an archive to read (default: its one disk image)\n"
     "\n"
     "Unmount with: fusermount3 -u MOUNTPOINT\n"
     "Exit status: 0 mounted (with -f: unmounted), 2 an image, mount point or FUSE that "
     "cannot be used, 128 + n ended by signal n (unmounted first).\n"},
    {Command::Help, "help", "help [COMMAND]",
     "show the usage of every command, or of one (as psconv COMMAND --help does)", ""},
};

}  // namespace

std::span<const Command_Row> Command_Rows() {
    return Rows;
}

const Command_Row& Row_Of(Command c) {
    for (const Command_Row& row : Rows) {
        if (row.Which == c)
            return row;
    }
    return Rows[0];
}

std::string_view Command_Name(Command c) {
    return Row_Of(c).Name;
}

std::optional<Command> Parse_Command(std::string_view name) {
    for (const Command_Row& row : Rows) {
        if (row.Name == name)
            return row.Which;
    }
    return std::nullopt;
}

std::string Command_Names_Text() {
    std::string text;
    for (std::size_t i = 0; i < std::size(Rows); ++i) {
        text += i == 0 ? "" : i + 1 == std::size(Rows) ? " and " : ", ";
        text += Rows[i].Name;
    }
    return text;
}

}  // namespace cli

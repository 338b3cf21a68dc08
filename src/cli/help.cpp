#include "cli/help.h"

namespace cli {

const std::string_view Overview_Help =
    "Usage: psconv [-a IMAGE] [-b IMAGE] [--format F] [--order ORDER]   (the menu program)\n"
    "       psconv list [-l] [--sort KEY] [--json] IMAGE...\n"
    "       psconv get IMAGE NAME [-o OUT] [--raw] [--no-dates] [--force | --skip-existing]\n"
    "       psconv get --blocks FIRST-LAST IMAGE [-o OUT] [--force | --skip-existing]\n"
    "       psconv get-all IMAGE... [-C DIR] [--text | --raw] [--recover] [--no-dates]\n"
    "                      [--force | --skip-existing]\n"
    "       psconv check [--map | --json] IMAGE...\n"
    "       psconv mount [-f] IMAGE MOUNTPOINT\n"
    "       psconv help [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  list     list the files of p-System volumes\n"
    "  get      convert one file of a volume into a DOS file, or copy it (or any run of\n"
    "           blocks) as stored\n"
    "  get-all  convert every data and setup file (and with --text every TEXT file), or\n"
    "           with --raw copy every file as stored; with --recover removed files too\n"
    "  check    read every block of each volume and tell which files its damage touches\n"
    "  mount    show a volume's files read-only in a directory (FUSE), as stored and\n"
    "           converted; unmount with fusermount3 -u MOUNTPOINT\n"
    "\n"
    "Every command takes --format F and --order ORDER (or --sides ORDER) for the images,\n"
    "as the menu program does, and --help. Without --order, each raw image's block order\n"
    "is found from what it holds. Orders: alternating, sequential (PC floppies), logical\n"
    "(volume files; also out-and-back, prodos), dos33 (Apple disks in DOS 3.3 order).\n"
    "An image may be compressed (gzip, xz, bzip2 and the like) or in an archive (zip,\n"
    "tar, 7-Zip): the archive's one disk image is read, or the file --member NAME names.\n"
    "Exit status: 0 all done (check: every volume sound), 1 something failed (named on\n"
    "standard error; check: something damaged or suspect), 2 unusable arguments, or an\n"
    "image whose block order is ambiguous (give --order), 3 nothing failed, but a file is\n"
    "damaged (blocks that did not read: kept apart as NAME.damaged, its map beside it).\n";

namespace {

constexpr std::string_view List_Help =
    "Usage: psconv list [-l] [--sort KEY] [--json] [--format F] [--order ORDER]\n"
    "                   [--member NAME] IMAGE...\n"
    "\n"
    "Lists the volume name, its size, the block order it was read in and whether what\n"
    "its files hold verified that order, and every file of each image: name, class\n"
    "(TEXT, SASU, SADA, TASU, TADA, STSU, STDA, OTHER), kind, first and end block, bytes\n"
    "in the last block, size in bytes and date.\n"
    "\n"
    "  -l, --long   also the volume's size, its free blocks and the unused regions\n"
    "               between the files, in block order\n"
    "  --sort KEY   order the files by name, block, date, size or kind (default: as the\n"
    "               directory holds them; with -l by block)\n"
    "  --json       one JSON array with an object per image\n";

constexpr std::string_view Get_Help =
    "Usage: psconv get [options] IMAGE NAME\n"
    "       psconv get --blocks FIRST-LAST [options] IMAGE\n"
    "\n"
    "Converts the file NAME (the stored name exactly, else without regard to case) into a\n"
    "DOS file: a TEXT file (kind TEXT, or a name ending in .TEXT) by the text conversion,\n"
    "a data or setup file by the data conversion. Other files are refused unless --raw.\n"
    "\n"
    "  -o, --output OUT   the file to write; an existing directory takes the derived name\n"
    "                     (default: the derived name in the current directory); - is\n"
    "                     standard output, and a FIFO, terminal or device is written as\n"
    "                     a stream\n"
    "  --raw              copy the file's bytes as stored, whatever its kind, under its\n"
    "                     stored name\n"
    "  --blocks FIRST-LAST  copy these blocks (both included) as they are, in the\n"
    "                     volume's block order, of any volume, damaged or not\n"
    "                     (without -o: BLOCKS10-13.BIN for --blocks 10-13)\n"
    "  --no-dates         leave the file the time it was written (default: the p-System\n"
    "                     date of the file)\n"
    "  --force            overwrite an existing output file (a damaged conversion never\n"
    "                     does: it is kept apart as NAME.damaged)\n"
    "  --skip-existing    leave an existing output file alone and count it as done\n"
    "  --format F, --order ORDER   how to read the image\n"
    "  --member NAME      the file of an archive to read (default: its one disk image)\n"
    "\n"
    "Derived names: RUN1.SASU gives RUN1.SAS, A.B.SADA gives AB.SAD, NOTES.TEXT gives\n"
    "NOTES.TXT, SYSTEM.SYNTAX (a TEXT file) gives SYSTEMSYNTAX.TXT.\n";

constexpr std::string_view Get_All_Help =
    "Usage: psconv get-all [options] IMAGE...\n"
    "\n"
    "Converts every data and setup file of each image under its derived name. With\n"
    "several images each gets a subdirectory named after the image file.\n"
    "\n"
    "  -C, --directory DIR   write into DIR (created when missing; default: the current\n"
    "                        directory)\n"
    "  --text                convert the TEXT files too, and name the files passed over\n"
    "  --raw                 copy every file as stored, under its stored name\n"
    "  --recover             also write what can be recovered of removed files (and,\n"
    "                        without a sound directory, of every file) into DIR/recovered\n"
    "  --no-dates            leave the files the time they were written\n"
    "  --force               overwrite existing output files\n"
    "  --skip-existing       leave existing output files alone and count them as done\n"
    "  --format F, --order ORDER   how to read the images\n"
    "  --member NAME         the file of each archive to read (default: its one disk\n"
    "                        image)\n";

constexpr std::string_view Check_Help =
    "Usage: psconv check [--map | --json] [--format F] [--order ORDER] [--member NAME]\n"
    "                    IMAGE...\n"
    "\n"
    "Reads every block of each volume once (three tries each) and its directory, and\n"
    "tells: the volume's name, size, files, free blocks and unused regions; the\n"
    "directory's problems (entries outside the volume, reversed or overlapping, out of\n"
    "order, duplicate names, impossible last-block counts or dates, too many files);\n"
    "every unreadable sector and the file it lies in; for each file: sound, damaged\n"
    "(blocks that did not read) or suspect (a directory problem); the differences of the\n"
    "directory's two copies, on a volume that keeps a copy; and the files that get-all\n"
    "can recover, each with how sure it is and why.\n"
    "\n"
    "  --map    draw the volume too, one cell a block as the blocks lie on the disk\n"
    "  --json   one JSON array with an object per image\n"
    "  --format F, --order ORDER   how to read the images\n"
    "  --member NAME   the file of each archive to read (default: its one disk image)\n"
    "\n"
    "Exit status: 0 every volume sound, 1 something damaged or suspect (or an image that\n"
    "cannot be opened), 2 unusable arguments.\n";

constexpr std::string_view Mount_Help =
    "Usage: psconv mount [-f] [--format F] [--order ORDER] [--member NAME] IMAGE\n"
    "                    MOUNTPOINT\n"
    "\n"
    "Mounts the volume of IMAGE read-only (FUSE) on MOUNTPOINT, an empty directory:\n"
    "  raw/        every file as stored, under its stored name, with its p-System date\n"
    "  dos/        every TEXT, data and setup file converted, as get-all writes it\n"
    "  check.txt   what psconv check says of the volume\n"
    "Names that are no plain file name are shown with %XX for each byte in the way;\n"
    "names given twice take ~2, ~3 before their extension. A read that meets a block\n"
    "that does not read fails (Input/output error) and the block is named on standard\n"
    "error; the rest of the file still reads.\n"
    "\n"
    "  -f, --foreground   serve the mount until it is unmounted or Ctrl-C (default:\n"
    "                     in the background, once it is mounted)\n"
    "  --format F, --order ORDER   how to read the image\n"
    "  --member NAME      the file of an archive to read (default: its one disk image)\n"
    "\n"
    "Unmount with: fusermount3 -u MOUNTPOINT\n"
    "Exit status: 0 mounted (with -f: unmounted), 2 an image, mount point or FUSE that\n"
    "cannot be used, 128 + n ended by signal n (unmounted first).\n";

}  // namespace

std::string_view Help_Of(Command c) {
    switch (c) {
        case Command::List:
            return List_Help;
        case Command::Get:
            return Get_Help;
        case Command::Get_All:
            return Get_All_Help;
        case Command::Check:
            return Check_Help;
        case Command::Mount:
            return Mount_Help;
    }
    return Overview_Help;
}

}  // namespace cli

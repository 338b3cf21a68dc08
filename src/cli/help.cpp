#include "cli/help.h"

namespace cli {

const std::string_view Overview_Help =
    "Usage: psconv [-a IMAGE] [-b IMAGE] [--format F] [--order ORDER]   (the menu program)\n"
    "       psconv list [--json] IMAGE...\n"
    "       psconv get IMAGE NAME [-o OUT] [--force | --skip-existing]\n"
    "       psconv get-all IMAGE... [-C DIR] [--text] [--force | --skip-existing]\n"
    "       psconv help [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  list     list the files of p-System volumes\n"
    "  get      convert one file of a volume into a DOS file\n"
    "  get-all  convert every data and setup file (and with --text every TEXT file)\n"
    "\n"
    "Every command takes --format F and --order ORDER (or --sides ORDER) for the images,\n"
    "as the menu program does, and --help. Without --order, each raw image's block order\n"
    "is found from what it holds. Orders: alternating, sequential (PC floppies), logical\n"
    "(volume files; also out-and-back, prodos), dos33 (Apple disks in DOS 3.3 order).\n"
    "Exit status: 0 all done, 1 something failed (named on standard error), 2 unusable\n"
    "arguments, or an image whose block order is ambiguous (give --order).\n";

namespace {

constexpr std::string_view List_Help =
    "Usage: psconv list [--json] [--format F] [--order ORDER] IMAGE...\n"
    "\n"
    "Lists the volume name, its size, the block order it was read in and whether what\n"
    "its files hold verified that order, and every file of each image: name, class\n"
    "(TEXT, SASU, SADA, TASU, TADA, STSU, STDA, OTHER), kind, first and end block, bytes\n"
    "in the last block, size in bytes and date.\n"
    "\n"
    "  --json    one JSON array with an object per image\n";

constexpr std::string_view Get_Help =
    "Usage: psconv get [options] IMAGE NAME\n"
    "\n"
    "Converts the file NAME (matched as the menu does: upper-cased, then compared with the\n"
    "stored name) into a DOS file: a TEXT file by the text conversion, a data or setup file\n"
    "by the data conversion. Other files are refused.\n"
    "\n"
    "  -o, --output OUT   the file to write; an existing directory takes the derived name\n"
    "                     (default: the derived name in the current directory)\n"
    "  --force            overwrite an existing output file\n"
    "  --skip-existing    leave an existing output file alone and count it as done\n"
    "  --format F, --order ORDER   how to read the image\n"
    "\n"
    "Derived names: RUN1.SASU gives RUN1.SAS, A.B.SADA gives AB.SAD, NOTES.TEXT gives\n"
    "NOTES.TXT.\n";

constexpr std::string_view Get_All_Help =
    "Usage: psconv get-all [options] IMAGE...\n"
    "\n"
    "Converts every data and setup file of each image under its derived name. With\n"
    "several images each gets a subdirectory named after the image file.\n"
    "\n"
    "  -C, --directory DIR   write into DIR (created when missing; default: the current\n"
    "                        directory)\n"
    "  --text                convert the TEXT files too\n"
    "  --force               overwrite existing output files\n"
    "  --skip-existing       leave existing output files alone and count them as done\n"
    "  --format F, --order ORDER   how to read the images\n";

}  // namespace

std::string_view Help_Of(Command c) {
    switch (c) {
        case Command::List:
            return List_Help;
        case Command::Get:
            return Get_Help;
        case Command::Get_All:
            return Get_All_Help;
    }
    return Overview_Help;
}

}  // namespace cli

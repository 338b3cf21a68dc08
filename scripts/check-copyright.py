#!/usr/bin/python3
"""Checks a package's copyright file: a machine-readable (DEP-5) file, read strictly, whose
paragraph for psconv's own files names HOLDER under the MIT licence, whose header names
the licences of what the program is built with (xxHash's header, the C++ runtime), each
with its text in a paragraph of its own, and which names libdsk's licence.
    scripts/check-copyright.py COPYRIGHT_FILE HOLDER
Needs python3-debian (Debian's own reader of the format)."""
import sys

from debian import copyright


def main() -> int:
    path, holder = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        c = copyright.Copyright(text.splitlines(keepends=True), strict=True)
    except (copyright.Error, ValueError) as e:
        print(f"{path}: not a DEP-5 file: {e}")
        return 1
    problems = []
    own = c.find_files_paragraph("src/main.cpp")
    # The MIT licence is Expat to DEP-5, where "MIT" names several licences.
    if own is None or own.copyright != holder or own.license.synopsis != "Expat":
        problems.append(f"psconv's own files are not {holder}'s under Expat (MIT)")
    named = c.header.license.synopsis.split(" and ") if c.header.license else []
    for built_in in ("BSD-2-clause", "GPL-3+ with GCC-Runtime-3.1 exception"):
        if built_in not in named:
            problems.append(f"the header does not name {built_in}")
    texts = {p.license.synopsis for p in c.all_license_paragraphs() if p.license.text.strip()}
    for name in named:
        if name not in texts:
            problems.append(f"no paragraph gives the text of {name}")
    if "LGPL-2+" not in text or "libdsk" not in text:
        problems.append("libdsk's licence (LGPL-2+) is not named")
    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

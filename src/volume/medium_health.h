#pragma once

// How each sector of a volume's medium was read, as its sector map recorded it (a raw image:
// read or failed; an archive: the states it records; flux or a bitstream: the merge of
// every revolution), for the health check's report: the sectors recovered on a later
// revolution, whose good copies disagree, bad in every revolution or missing.

#include <vector>

#include "image/sector_survey.h"

namespace volume {

struct Opened_Volume;
struct Unreadable_Sector;

// Every sector of the opened volume's medium; none for a volume file, whose blocks lie on no
// medium. A drive is not read once more: its sectors are as its blocks read (unreadable).
image::Sector_Survey Survey_Medium(const Opened_Volume& opened,
                                   const std::vector<Unreadable_Sector>& unreadable);

// Whether how the sector was read says more than that it read, or the BIOS status it failed
// with: a later revolution, good copies that disagree, deleted data, several revolutions
// that found it bad or did not find it.
bool Worth_Telling(const image::Sector_Record& record);

}  // namespace volume

#pragma once

// The scripted commands, each over one session; each gives its exit status.

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/session.h"

namespace cli {

int Run_List(Session& s, const Options& o);
int Run_Get(Session& s, const Options& o);
int Run_Get_All(Session& s, const Options& o);
int Run_Check(Session& s, const Options& o);
// One image of check, opened into the session already: its report (and picture) as o asks,
// the JSON object added to json. Whether it is sound and its picture was written.
bool Check_Loaded(Session& s, const Options& o, const std::string& image,
                  std::vector<std::string>& json);
// psconv image: the sectors of an image as a sector image, with a ddrescue mapfile.
int Run_Image(Session& s, const Options& o);
// get --blocks FIRST-LAST: blocks of a volume as they are.
int Run_Get_Blocks(Session& s, const Options& o);

// get-all --recover: opens the image as Load does, but a volume whose directory is sound in
// no copy and no order too (sound then says it is not; the line that says so is written).
bool Load_For_Recovery(Session& s, const std::string& image, const Options& o, std::string& error,
                       bool& sound);
// What the loaded volume holds outside its live files (or in all its blocks, when its
// directory is not sound), into the folder recovered of directory.
void Recover_Volume(Session& s, const std::string& image, const std::string& directory,
                    const Options& o, bool sound);

}  // namespace cli

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {

// Turns a DOS file name into a host path, as DOS would resolve it: an optional drive (C:
// or none; any other letter is an invalid drive), \ or / separators, "." and "..", every
// existing component matched case-insensitively (an exact spelling first, else the first
// match in byte order), a component that does not exist kept as spelled.
//
// DOS names are code page 437 and host names UTF-8: a host name is matched as its code
// page characters (Host_Name_To_DOS), and a component that does not exist goes to the host
// as the UTF-8 of its characters. Case is ignored for the letters a to z only, as DOS does.
struct Resolved_Name {
    uint16_t DOS_Error = 0;  // 0, or the error the DOS function reports for the name
    int Host_Error = 0;      // the host's errno when looking the name up failed on the host
    std::string Host_Path;   // the whole path, absolute
    std::string Directory;   // the host directory that holds the last component
    std::string Last;        // the last component as typed (may hold wildcards)
    // The last component, without wildcards, is none of the names the directory held when
    // this lookup read them (or found them unchanged): nothing had the name then.
    bool Absent = false;
};

// Refuses names that DOS refuses: control characters (DEL too) and " + , ; < = > [ ] | in
// any component, a colon anywhere but after the drive letter, wildcards unless allowed (in
// the last component only), and an empty last name. Every refusal, like an invalid drive
// or a missing directory, is path not found (3); so is a directory the host cannot list,
// except for want of descriptors, which is too many open files (4).
//
// listing, when given, keeps the names of the directory read last (Directory_Listing).
class Directory_Listing;
Resolved_Name Resolve_DOS_Name(Host_Files& files, std::string_view dos_name, bool allow_wildcards,
                               Directory_Listing* listing = nullptr);

// The names of the host directory read last, used again while the directory shows no change
// (its device and inode, and its modification and change times, are as they were when the
// names were last known to be right), or, for a directory this process has just made, as
// long as it is the one in use. The DOS services change names themselves (a create makes
// its temporary, a close renames it, a delete removes one): the names kept follow each such
// change, and the directory's state just after it becomes theirs, so that one listing
// serves every lookup while only DOS changes the directory. A change by another process
// shows in the directory's times; what can be missed, and why that is harmless:
// dos-names-notes.md.
class Directory_Listing {
  public:
    // The names in directory, as Host_Files::List gives them; 0 or the host errno of the
    // listing. names stays valid until the next call, Follow or Forget.
    int Names(Host_Files& files, const std::string& directory,
              const std::vector<std::string>*& names);
    // Before DOS changes a name of directory at a call that looked nothing up (a close):
    // the names are kept only if the directory shows no change since they were known.
    void Check(Host_Files& files, const std::string& directory);
    // After DOS has changed the names of directory: the host name gone is no longer there
    // and made is (either may be empty); made_new: made was no name there before (a create
    // that replaces nothing). A change that failed, or left it unknown what is there, is a
    // Forget.
    void Follow(Host_Files& files, const std::string& directory, std::string_view gone,
                std::string_view made, bool made_new = false);
    // The names of a directory known without reading it, one just made by this process and
    // named to no other: kept from now on without a look at it, following only the changes
    // DOS makes (dos-names-notes.md says what that misses).
    void Know(const std::string& directory, std::vector<std::string> names);
    void Forget() {
        Directory_.clear();
        Match_Kept_ = false;
    }
    // The names of directory as last known, without a look at the directory; nullptr when
    // none are kept for it.
    const std::vector<std::string>* Kept(const std::string& directory) const {
        return !Directory_.empty() && directory == Directory_ ? &Names_ : nullptr;
    }
    // Match_DOS_Component over the names kept, each compared by a form of it made once, as
    // it is read or made, not at every lookup.
    int Match(std::string_view typed) const;

  private:
    // Reads the names of directory, and its state before them.
    int Read(Host_Files& files, const std::string& directory);
    // Whether the names kept are still right: a directory just made, or one whose state is
    // unchanged. Forgets them when not.
    bool Still_Right(Host_Files& files);
    void Change(std::string_view gone, std::string_view made, bool made_new = false);
    // Folded_ made again for every name.
    void Fold_All();
    std::string Directory_;          // empty when nothing is kept
    bool Known_ = false;             // a directory just made: only DOS changes its names
    Host_Files::File_Status State_;  // the directory's when the names were last right
    std::vector<std::string> Names_;
    // Each name's code page characters with a to z upper-cased: the names that DOS takes for
    // one compare equal.
    std::vector<std::string> Folded_;
    // The last match, kept while no name folded as its name comes or goes: a file's name is
    // looked up by the command, by DOS's create and where it takes its name.
    mutable std::string Matched_Typed_;
    mutable std::string Matched_Key_;
    mutable int Matched_ = -1;
    mutable bool Match_Kept_ = false;
};

// The characters of a DOS name: the control characters (below 20h, and DEL), the
// wildcards, and every character DOS refuses in a name, the control characters and the
// colon among them (a colon is taken only after the drive letter).
inline bool Is_DOS_Control_Character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}
bool Is_DOS_Wildcard(char c);
bool DOS_Refuses_Character(char c);

// The host name that a typed component names among the names of one directory, each taken
// as its code page characters (Host_Name_To_DOS), as DOS compares names: the exact
// spelling when it is there, else the first name in byte order (of those characters) that
// equals it without regard to case. Gives -1 when none does.
int Match_DOS_Component(const std::vector<std::string>& names, std::string_view typed);

// The host path of an entry name in a host directory.
std::string Host_Path_In(const std::string& directory, std::string_view name);

// Whether two names are one to DOS: equal without regard to the case of a to z.
bool DOS_Same_Name(std::string_view a, std::string_view b);

// DOS wildcard match of a host name against a pattern with * and ?, without regard to case.
bool DOS_Wildcard_Match(std::string_view pattern, std::string_view name);

}  // namespace platform

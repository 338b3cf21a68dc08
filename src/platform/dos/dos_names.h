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
};

// Refuses names that DOS refuses: control characters (DEL too) and " + , ; < = > [ ] | in
// any component, a colon anywhere but after the drive letter, wildcards unless allowed (in
// the last component only), and an empty last name. Every refusal, like an invalid drive
// or a missing directory, is path not found (3); so is a directory the host cannot list,
// except for want of descriptors, which is too many open files (4).
Resolved_Name Resolve_DOS_Name(Host_Files& files, std::string_view dos_name, bool allow_wildcards);

// The characters of a DOS name: the control characters (below 20h, and DEL), the
// wildcards, and every character DOS refuses in a name, the control characters and the
// colon among them (a colon is taken only after the drive letter).
bool Is_DOS_Control_Character(char c);
bool Is_DOS_Wildcard(char c);
bool DOS_Refuses_Character(char c);

// The host name that a typed component names among the names of one directory, as DOS
// compares names: the exact spelling when it is there, else the first name in byte order
// that equals it without regard to case. Gives -1 when none does.
int Match_DOS_Component(const std::vector<std::string>& names, std::string_view typed);

// Whether two names are one to DOS: equal without regard to the case of a to z.
bool DOS_Same_Name(std::string_view a, std::string_view b);

// DOS wildcard match of a host name against a pattern with * and ?, without regard to case.
bool DOS_Wildcard_Match(std::string_view pattern, std::string_view name);

}  // namespace platform

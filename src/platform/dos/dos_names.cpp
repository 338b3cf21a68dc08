#include "platform/dos/dos_names.h"

#include <cerrno>

#include "platform/code_page_437.h"
#include "platform/dos/dos_errors.h"

namespace platform {

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Is_Separator(char c) {
    return c == '\\' || c == '/';
}

std::string Parent(const std::string& directory) {
    const auto slash = directory.find_last_of('/');
    if (slash == 0 || slash == std::string::npos)
        return "/";
    return directory.substr(0, slash);
}

Resolved_Name Refused() {
    Resolved_Name result;
    result.DOS_Error = DOS_Error::Path_Not_Found;
    return result;
}

// The host failed to look a part of the name up.
Resolved_Name Host_Failed(int host_error) {
    Resolved_Name result = Refused();
    result.Host_Error = host_error;
    if (host_error == EMFILE || host_error == ENFILE)
        result.DOS_Error = DOS_Error::Too_Many_Open_Files;
    return result;
}

enum class Likeness { Different, Same_Name, Same_Spelling };

Likeness Compare_DOS_Name(std::string_view name, std::string_view typed) {
    if (name == typed)
        return Likeness::Same_Spelling;
    return DOS_Same_Name(name, typed) ? Likeness::Same_Name : Likeness::Different;
}

// How a host name, taken as its code page characters (Host_Name_To_DOS), compares with a
// typed DOS name. Plain ASCII, the usual kind, is compared where it stands, each byte one
// character (a control byte shows as '?'); a name with other bytes is converted first.
Likeness Compare_Host_Name(const std::string& host_name, std::string_view typed) {
    // Most names differ in their first character: told so without a look at the rest.
    if (!host_name.empty() && !typed.empty()) {
        const auto first = static_cast<unsigned char>(host_name[0]);
        if (first >= 0x20 && first < 0x7F && Upper(host_name[0]) != Upper(typed[0]))
            return Likeness::Different;
    }
    bool exact = true;
    for (std::size_t i = 0; i < host_name.size(); ++i) {
        const char c = host_name[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return Compare_DOS_Name(Host_Name_To_DOS(host_name), typed);
        if (i >= typed.size())
            return Likeness::Different;
        const char shown = Is_DOS_Control_Character(c) ? '?' : c;
        if (shown != typed[i]) {
            if (Upper(shown) != Upper(typed[i]))
                return Likeness::Different;
            exact = false;
        }
    }
    if (host_name.size() != typed.size())
        return Likeness::Different;
    return exact ? Likeness::Same_Spelling : Likeness::Same_Name;
}

}  // namespace

std::string Host_Path_In(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool Is_DOS_Wildcard(char c) {
    return c == '*' || c == '?';
}

bool DOS_Refuses_Character(char c) {
    if (Is_DOS_Control_Character(c))
        return true;
    switch (c) {
        case '"':
        case '+':
        case ',':
        case ';':
        case '<':
        case '=':
        case '>':
        case '[':
        case ']':
        case '|':
        case ':':
            return true;
        default:
            return false;
    }
}

bool DOS_Same_Name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    }
    return true;
}

namespace {

// A name's code page characters, a to z upper-cased: DOS's names compare equal so.
std::string Folded(std::string_view dos_name) {
    std::string folded(dos_name);
    for (char& c : folded)
        c = Upper(c);
    return folded;
}

}  // namespace

int Match_DOS_Component(const std::vector<std::string>& names, std::string_view typed) {
    int best = -1;
    std::string best_name;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Likeness likeness = Compare_Host_Name(names[i], typed);
        if (likeness == Likeness::Same_Spelling)
            return static_cast<int>(i);
        if (likeness == Likeness::Different)
            continue;
        std::string name = Host_Name_To_DOS(names[i]);
        if (best < 0 || name < best_name) {
            best = static_cast<int>(i);
            best_name = std::move(name);
        }
    }
    return best;
}

int Directory_Listing::Match(std::string_view typed) const {
    if (Match_Kept_ && typed == Matched_Typed_)
        return Matched_;
    std::string key = Folded(typed);
    int best = -1;
    std::string best_name;
    for (std::size_t i = 0; i < Folded_.size(); ++i) {
        if (Folded_[i] != key)
            continue;
        std::string name = Host_Name_To_DOS(Names_[i]);
        if (name == typed) {
            best = static_cast<int>(i);
            break;
        }
        if (best < 0 || name < best_name) {
            best = static_cast<int>(i);
            best_name = std::move(name);
        }
    }
    Matched_Typed_ = typed;
    Matched_Key_ = std::move(key);
    Matched_ = best;
    Match_Kept_ = true;
    return best;
}

void Directory_Listing::Fold_All() {
    Match_Kept_ = false;
    Folded_.resize(Names_.size());
    for (std::size_t i = 0; i < Names_.size(); ++i)
        Folded_[i] = Folded(Host_Name_To_DOS(Names_[i]));
}

int Directory_Listing::Names(Host_Files& files, const std::string& directory,
                             const std::vector<std::string>*& names) {
    names = &Names_;
    if (!Directory_.empty() && directory == Directory_ && Still_Right(files))
        return 0;
    return Read(files, directory);
}

int Directory_Listing::Read(Host_Files& files, const std::string& directory) {
    Directory_.clear();
    Known_ = false;
    // Its state before it is read: a change while it is read shows next time.
    const bool stated = files.Status(directory, State_) == 0;
    const int error = files.List(directory, Names_);
    Fold_All();
    if (error != 0)
        return error;
    if (stated)
        Directory_ = directory;
    return 0;
}

bool Directory_Listing::Still_Right(Host_Files& files) {
    if (Known_)
        return true;
    Host_Files::File_Status state;
    if (files.Status(Directory_, state) == 0 && state.Same_State(State_))
        return true;
    Forget();
    return false;
}

void Directory_Listing::Check(Host_Files& files, const std::string& directory) {
    if (!Directory_.empty() && directory == Directory_)
        Still_Right(files);
}

void Directory_Listing::Follow(Host_Files& files, const std::string& directory,
                               std::string_view gone, std::string_view made, bool made_new) {
    if (Directory_.empty() || directory != Directory_)
        return;
    if (!Known_) {
        // The state just after the change; the same directory, or nothing is kept.
        Host_Files::File_Status state;
        if (files.Status(directory, state) != 0 || state.Device != State_.Device ||
            state.Inode != State_.Inode) {
            Forget();
            return;
        }
        State_ = state;
    }
    Change(gone, made, made_new);
}

void Directory_Listing::Know(const std::string& directory, std::vector<std::string> names) {
    Known_ = true;
    Names_ = std::move(names);
    Fold_All();
    Directory_ = directory;
}

// The name gone is looked for from the end, where DOS's own temporary, made last, stands.
void Directory_Listing::Change(std::string_view gone, std::string_view made, bool made_new) {
    if (!gone.empty()) {
        for (std::size_t i = Names_.size(); i-- > 0;) {
            if (Names_[i] == gone) {
                // The last match stands unless the name gone is one it may have matched; the
                // last name takes the place of the one gone.
                if (Folded_[i] == Matched_Key_)
                    Match_Kept_ = false;
                else if (Matched_ == static_cast<int>(Names_.size()) - 1)
                    Matched_ = static_cast<int>(i);
                Names_[i].swap(Names_.back());
                Names_.pop_back();
                Folded_[i].swap(Folded_.back());
                Folded_.pop_back();
                break;
            }
        }
    }
    if (made.empty())
        return;
    if (!made_new) {
        for (const std::string& name : Names_) {
            if (name == made)
                return;
        }
    }
    Names_.emplace_back(made);
    Folded_.push_back(Folded(Host_Name_To_DOS(made)));
    if (Folded_.back() == Matched_Key_)
        Match_Kept_ = false;
}

Resolved_Name Resolve_DOS_Name(Host_Files& files, std::string_view dos_name, bool allow_wildcards,
                               Directory_Listing* listing) {
    std::string_view rest = dos_name;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (Upper(rest[0]) != 'C')
            return Refused();
        rest.remove_prefix(2);
    }
    if (rest.empty())
        return Refused();

    // Every character is checked before anything is looked up, so that a refused name
    // never reaches the host.
    const auto last_separator = rest.find_last_of("\\/");
    const std::size_t last_start =
        last_separator == std::string_view::npos ? 0 : last_separator + 1;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (DOS_Refuses_Character(rest[i]))
            return Refused();
        if (Is_DOS_Wildcard(rest[i]) && (!allow_wildcards || i < last_start))
            return Refused();
    }

    std::string directory;
    if (Is_Separator(rest[0])) {
        directory.assign(1, '/');  // not = "/": that trips a GCC 12 -Wrestrict false positive
        rest.remove_prefix(1);
    } else if (const int error = files.Current_Directory(directory)) {
        return Host_Failed(error);
    }

    std::vector<std::string> own_names;
    while (true) {
        const auto separator = rest.find_first_of("\\/");
        const std::string_view component = rest.substr(0, separator);
        const bool last = separator == std::string_view::npos;
        if (component.empty())
            return Refused();

        if (component == "." || component == "..") {
            if (component == "..") {
                if (directory == "/")
                    return Refused();
                directory = Parent(directory);
            }
            if (last) {
                Resolved_Name result;
                result.Host_Path = directory;
                result.Directory = directory;
                result.Last = std::string(component);
                return result;
            }
            rest.remove_prefix(separator + 1);
            continue;
        }

        const std::vector<std::string>* names = &own_names;
        if (const int error = listing != nullptr ? listing->Names(files, directory, names)
                                                 : files.List(directory, own_names)) {
            return Host_Failed(error);
        }
        const bool has_wildcards = component.find_first_of("*?") != std::string_view::npos;
        const int match = has_wildcards        ? -1
                          : listing != nullptr ? listing->Match(component)
                                               : Match_DOS_Component(*names, component);
        const std::string host_name =
            match >= 0 ? (*names)[static_cast<std::size_t>(match)] : DOS_Name_To_Host(component);

        if (last) {
            Resolved_Name result;
            result.Host_Path = Host_Path_In(directory, host_name);
            result.Directory = directory;
            result.Last = std::string(component);
            result.Absent = match < 0 && !has_wildcards;
            return result;
        }

        if (match < 0)
            return Refused();
        const std::string next = Host_Path_In(directory, host_name);
        Host_Files::File_Status status;
        if (const int error = files.Status(next, status); error != 0 && error != ENOENT)
            return Host_Failed(error);
        if (!status.Is_Directory())
            return Refused();
        directory = next;
        rest.remove_prefix(separator + 1);
    }
}

bool DOS_Wildcard_Match(std::string_view pattern, std::string_view name) {
    // * takes any run of characters and ? any one; a star may be retried one character
    // further on, so the match costs at most pattern length times name length.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            break;
        }
    }
    if (n == name.size()) {
        while (p < pattern.size() && pattern[p] == '*')
            ++p;
        if (p == pattern.size())
            return true;
    }
    // As in DOS, "NAME.*" (and so "*.*") also takes a name that has no extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return DOS_Wildcard_Match(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

}  // namespace platform

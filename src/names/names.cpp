#include "names/names.h"

#include "platform/dos/dos_names.h"

namespace names {

namespace {

constexpr std::size_t DOS_Name_Capacity = 80;

}  // namespace

void Upcase_Name(uint8_t& length, uint8_t* chars) {
    for (uint8_t i = 0; i < length; ++i) {
        if (chars[i] >= 'a' && chars[i] <= 'z')
            chars[i] = static_cast<uint8_t>(chars[i] - 32);
    }
}

void Strip_Dots(units::LString<80>& s) {
    // Only the last component: the dots of "." and ".." before it are directories, and
    // a directory's own name may hold dots as any DOS name does.
    int first = 1;
    for (int i = 1; i <= s.Length; ++i) {
        if (s.At(i) == '\\' || s.At(i) == '/' || s.At(i) == ':')
            first = i + 1;
    }
    // From the end, so that a removal does not move a position still to be looked at.
    for (int i = static_cast<int>(s.Length) - 4; i >= first; --i) {
        if (s.At(i) != '.')
            continue;
        for (int j = i; j < s.Length; ++j)
            s.At(j) = s.At(j + 1);
        --s.Length;
    }
}

units::LString<80> Derived_DOS_Name(units::LString_Ref stored_name) {
    std::string_view stored = stored_name.View();
    units::LString<80> name;
    if (volume::Classify_Name(stored_name) == volume::File_Class::TEXT) {
        // ".TEXT" is the last five characters of a TEXT name.
        name.Assign(stored.substr(0, stored.size() - 5));
        for (char c : std::string_view(".TXT"))
            name.Chars[name.Length++] = static_cast<uint8_t>(c);
    } else {
        name.Assign(stored.substr(0, stored.empty() ? 0 : stored.size() - 1));
    }
    Strip_Dots(name);
    return name;
}

uint16_t Find_Entry(const volume::Volume& v, std::string_view name) {
    const uint16_t count = volume::File_Count(v);
    for (uint16_t index = 1; index <= count; ++index) {
        if (volume::Entry(v, index).File_Name.View() == name)
            return index;
    }
    return 0;
}

uint16_t Find_Entry_Any_Case(const volume::Volume& v, std::string_view name) {
    if (const uint16_t exact = Find_Entry(v, name))
        return exact;
    const uint16_t count = volume::File_Count(v);
    for (uint16_t index = 1; index <= count; ++index) {
        if (volume::Same_File_Name(volume::Entry(v, index).File_Name.View(), name))
            return index;
    }
    return 0;
}

volume::File_Class Command_Class(const volume::Directory_Entry& e) {
    if (e.File_Kind == volume::Kind::Text)
        return volume::File_Class::TEXT;
    return volume::Classify_Name(e.File_Name);
}

units::LString<80> Derived_Command_Name(const volume::Directory_Entry& e) {
    if (Command_Class(e) != volume::File_Class::TEXT)
        return Derived_DOS_Name(e.File_Name);
    const std::string_view stored = e.File_Name.View();
    units::LString<80> name;
    constexpr std::string_view Text_Suffix = ".TEXT";
    if (stored.size() > Text_Suffix.size() &&
        volume::Same_File_Name(stored.substr(stored.size() - Text_Suffix.size()), Text_Suffix)) {
        // .TEXT becomes .TXT in the case it is stored in: the E goes.
        const std::size_t e_at = stored.size() - 3;
        name.Assign(stored.substr(0, e_at));
        for (char c : stored.substr(e_at + 1))
            name.Chars[name.Length++] = static_cast<uint8_t>(c);
    } else {
        name.Assign(stored);
        for (char c : std::string_view(".TXT"))
            name.Chars[name.Length++] = static_cast<uint8_t>(c);
    }
    Strip_Dots(name);
    return name;
}

units::LString<80> Raw_Copy_Name(units::LString_Ref stored_name) {
    return units::LString<80>(stored_name.View());
}

bool Is_Data_Class(volume::File_Class c) {
    return c >= volume::File_Class::SASU && c <= volume::File_Class::STDA;
}

bool Is_Text_Class(volume::File_Class c) {
    return c == volume::File_Class::TEXT;
}

Name_Problem Check_Plain_Name(std::string_view name, Name_Source source) {
    if (name.empty())
        return Name_Problem::Empty;
    if (name.size() > DOS_Name_Capacity)
        return Name_Problem::Too_Long;
    if (name == "." || name == "..")
        return Name_Problem::Directory_Name;
    for (const char c : name) {
        if (c == '\\' || c == '/' || c == ':')
            return Name_Problem::Path_Or_Drive;
        if (platform::Is_DOS_Control_Character(c))
            return Name_Problem::Control_Character;
        if (platform::Is_DOS_Wildcard(c))
            return Name_Problem::Wildcard;
        if (platform::DOS_Refuses_Character(c))
            return Name_Problem::Refused_By_DOS;
    }
    if (source == Name_Source::From_Disk && name.front() == '.')
        return Name_Problem::Hidden;
    return Name_Problem::None;
}

std::string_view Describe(Name_Problem problem) {
    switch (problem) {
        case Name_Problem::None:
            return "it is a plain file name";
        case Name_Problem::Empty:
            return "it is empty";
        case Name_Problem::Too_Long:
            return "it is longer than the 80 characters of a DOS name";
        case Name_Problem::Directory_Name:
            return "it names a directory";
        case Name_Problem::Path_Or_Drive:
            return "it holds a path separator or drive";
        case Name_Problem::Control_Character:
            return "it holds a control character";
        case Name_Problem::Wildcard:
            return "it holds a wildcard";
        case Name_Problem::Refused_By_DOS:
            return "it holds a character that DOS refuses in a name";
        case Name_Problem::Hidden:
            return "it begins with a dot, which would hide the file";
    }
    return {};
}

}  // namespace names

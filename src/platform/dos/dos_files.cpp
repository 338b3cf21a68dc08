#include "platform/dos/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page_437.h"
#include "platform/dos/dos_entries.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {

namespace Attribute {
constexpr uint8_t Read_Only = 0x01;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
}  // namespace Attribute

constexpr std::size_t Transfer_Area_Size = 43;
constexpr std::size_t Directory_Buffer_Size = 64;

void Fail(Cpu_Registers& regs, uint16_t dos_error) {
    regs.AX = dos_error;
    regs.Carry = true;
}

void Succeed(Cpu_Registers& regs) {
    regs.Carry = false;
}

uint8_t Attribute_Of(const Host_Files::File_Status& status) {
    uint8_t attribute = status.Is_Directory() ? Attribute::Directory : Attribute::Archive;
    if (!status.Owner_Writable)
        attribute |= Attribute::Read_Only;
    return attribute;
}

void Put_Word(uint8_t* bytes, std::size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// DOS time and date in local time; DOS dates run from 1980 to 2107, and a time outside
// them is held at the nearer end.
void DOS_Time_Date(std::time_t when, uint16_t& time, uint16_t& date) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (local.tm_year > 207) {
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                 (std::min(local.tm_sec, 59) / 2));
    date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                 local.tm_mday);
}

}  // namespace

// Host errors as DOS reports them. A host error that DOS has no word for is a general
// failure, as an unreadable disk is under DOS.
//
//   0                                      0   success
//   ENOENT                                 2   file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP           3   path not found
//   EMFILE, ENFILE                         4   too many open files
//   EACCES, EPERM, EROFS, EISDIR, EEXIST,
//   ETXTBSY, EBUSY, ENOSPC, EDQUOT         5   access denied (a full directory is this in DOS)
//   EBADF                                  6   invalid handle
//   EFAULT                                 9   invalid memory block address
//   anything else (EIO, ...)               31  general failure
uint16_t DOS_Error_From_Host(int host_errno) {
    switch (host_errno) {
        case 0:
            return 0;
        case ENOENT:
            return DOS_Error::File_Not_Found;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return DOS_Error::Path_Not_Found;
        case EMFILE:
        case ENFILE:
            return DOS_Error::Too_Many_Open_Files;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case ETXTBSY:
        case EBUSY:
        case ENOSPC:
        case EDQUOT:
            return DOS_Error::Access_Denied;
        case EBADF:
            return DOS_Error::Invalid_Handle;
        case EFAULT:
            return DOS_Error::Invalid_Memory_Address;
        default:
            return DOS_Error::General_Failure;
    }
}

DOS::DOS(Address_Space& memory, Host_Files& files) : Memory_(memory), Files_(files) {
    PSP_Segment_ = Memory_.New_Segment();
    // The first paragraph of a segment is never placed, so the prefix goes in as two
    // pieces at their own offsets: 10h to 7Fh, and the transfer area from 80h.
    Memory_.Place(PSP_Segment_, PSP_ + 0x10, 0x70);
    Memory_.Place(PSP_Segment_, PSP_ + 0x80, 0x80);
    PSP_[0] = 0xCD;  // int 20h, as DOS builds every prefix
    PSP_[1] = 0x20;
    PSP_[0x81] = 0x0D;  // an empty command tail
    DTA_Segment_ = PSP_Segment_;
}

DOS::~DOS() {
    Close_All();
}

void DOS::Close_All() {
    Listing_.Forget();
    for (New_File& file : Open_)
        file.Discard(Files_);
    Held_.Discard(Files_);
}

int DOS::Host(int host_error) {
    if (host_error != 0)
        Host_Error_ = host_error;
    return host_error;
}

void DOS::Interrupt(Cpu_Registers& regs) {
    Host_Error_ = 0;
    switch (regs.AH()) {
        case 0x19:
            regs.Set_AL(2);  // C
            break;
        case 0x1A:
            DTA_Segment_ = regs.DS;
            DTA_Offset_ = regs.DX;
            break;
        case 0x2F:
            regs.ES = DTA_Segment_;
            regs.BX = DTA_Offset_;
            break;
        case 0x3C:
            Create_File(regs);
            break;
        case 0x3E:
            Close_File(regs);
            break;
        case 0x40:
            Write_File(regs);
            break;
        case 0x41:
            Delete_File(regs);
            break;
        case 0x43:
            File_Attributes(regs);
            break;
        case 0x47:
            Current_Directory(regs);
            break;
        case 0x4E:
            Find_First(regs);
            break;
        default:
            Fail(regs, DOS_Error::Invalid_Function);
            break;
    }
}

uint16_t DOS::Read_Name(uint16_t segment, uint16_t offset, const char*& name) const {
    // The name must end inside the object it starts in, and inside the segment.
    std::size_t available = 0;
    const uint8_t* start = Memory_.Resolve_Rest(segment, offset, available);
    if (start == nullptr)
        return DOS_Error::Invalid_Memory_Address;
    available = std::min<std::size_t>(available, std::size_t{0x10000} - offset);
    if (std::memchr(start, 0, available) == nullptr)
        return DOS_Error::Invalid_Memory_Address;
    name = reinterpret_cast<const char*>(start);
    return 0;
}

uint16_t DOS::Name_Argument(const Cpu_Registers& regs, bool allow_wildcards,
                            Resolved_Name& resolved) {
    const char* name = nullptr;
    if (const uint16_t error = Read_Name(regs.DS, regs.DX, name))
        return error;
    resolved = Resolve(name, allow_wildcards);
    Host_Error_ = resolved.Host_Error;
    return resolved.DOS_Error;
}

Resolved_Name DOS::Resolve(std::string_view dos_name, bool allow_wildcards) {
    return Resolve_DOS_Name(Files_, dos_name, allow_wildcards, &Listing_);
}

New_File* DOS::Open_Handle(uint16_t handle) {
    if (handle < First_Handle || handle >= First_Handle + Handle_Count)
        return nullptr;
    New_File& file = Open_[handle - First_Handle];
    return file.Is_Open() ? &file : nullptr;
}

void DOS::Create_File(Cpu_Registers& regs) {
    // A replay is for the create that follows, whatever becomes of it.
    const std::optional<New_File::Write_Failure> replay = std::exchange(Replay_Next_, std::nullopt);
    int slot = -1;
    for (int i = 0; i < Handle_Count; ++i) {
        if (!Open_[i].Is_Open()) {
            slot = i;
            break;
        }
    }
    if (Stream_Fd_ >= 0) {
        const char* name = nullptr;
        if (const uint16_t error = Read_Name(regs.DS, regs.DX, name))
            return Fail(regs, error);
        if (slot < 0)
            return Fail(regs, DOS_Error::Too_Many_Open_Files);
        Open_[slot].Open_Stream(std::exchange(Stream_Fd_, -1), name);
        regs.AX = static_cast<uint16_t>(First_Handle + slot);
        return Succeed(regs);
    }
    Resolved_Name resolved;
    if (const uint16_t error = Name_Argument(regs, false, resolved))
        return Fail(regs, error);

    // A name the directory did not hold just now is not looked at again: whatever takes it
    // from then on, the close finds, as it finds what takes it while the file is written.
    Host_Files::File_Status status;
    const int look =
        resolved.Absent || Hold_ ? ENOENT : Files_.Entry_Status(resolved.Host_Path, status);
    if (look == 0 && !Create_May_Replace(status))
        return Fail(regs, DOS_Error::Access_Denied);
    if (slot < 0)
        return Fail(regs, DOS_Error::Too_Many_Open_Files);

    // Hidden, system and archive bits have no host counterpart and are dropped.
    const unsigned mode = (regs.CL() & Attribute::Read_Only) ? 0444 : 0666;
    // A name that cannot be looked at cannot be made either, for the same reason.
    int host_error = look == ENOENT ? 0 : Host(look);
    if (host_error == 0)
        host_error = Host(Open_[slot].Open(Files_, resolved.Directory, resolved.Host_Path, mode,
                                           &Listing_, Modified_));
    Gather_Failure_.reset();
    if (host_error == 0 && Hold_)
        Gather_Or_Replay(Open_[slot], replay);
    if (host_error != 0) {
        // A create that finds no file is missing a directory on the way: DOS says path.
        return Fail(regs, host_error == ENOENT ? DOS_Error::Path_Not_Found
                                               : DOS_Error_From_Host(host_error));
    }
    regs.AX = static_cast<uint16_t>(First_Handle + slot);
    Succeed(regs);
}

void DOS::Gather_Or_Replay(New_File& file, const std::optional<New_File::Write_Failure>& replay) {
    if (replay) {
        file.Replay(*replay);
        return;
    }
    for (const New_File& other : Open_) {
        if (other.Is_Open() && other.Is_Gathering())
            return;
    }
    if (!Gather_Buffer_)
        Gather_Buffer_ = std::make_unique<uint8_t[]>(Gather_Bytes);
    file.Gather_Writes(Gather_Buffer_.get(), Gather_Bytes);
}

void DOS::Close_File(Cpu_Registers& regs) {
    New_File* file = Open_Handle(regs.BX);
    if (file == nullptr)
        return Fail(regs, DOS_Error::Invalid_Handle);
    // The handle is free again whatever the host says; the host descriptor is gone too.
    const int host_error = Host(file->Close(Files_, Hold_));
    Date_Error_ = file->Date_Error();
    if (file->Gather_Failure())
        Gather_Failure_ = file->Gather_Failure();
    if (file->Is_Held()) {
        Held_.Discard(Files_);
        Held_ = std::move(*file);
        *file = New_File();
    }
    if (host_error != 0)
        return Fail(regs, DOS_Error_From_Host(host_error));
    Succeed(regs);
}

void DOS::Write_File(Cpu_Registers& regs) {
    New_File* file = Open_Handle(regs.BX);
    if (file == nullptr)
        return Fail(regs, DOS_Error::Invalid_Handle);
    if (regs.CX == 0) {
        regs.AX = 0;
        return Succeed(regs);
    }
    const uint8_t* bytes = Memory_.Resolve(regs.DS, regs.DX, regs.CX);
    if (bytes == nullptr)
        return Fail(regs, DOS_Error::Invalid_Memory_Address);
    std::size_t written = 0;
    const int host_error = Host(file->Write(Files_, bytes, regs.CX, written));
    // DOS tells a full disk only by a short count, and so does any write that got part of
    // the way; a file grown to the process's size limit (EFBIG) is as a full disk.
    if (host_error != 0 && written == 0 && host_error != ENOSPC && host_error != EDQUOT &&
        host_error != EFBIG) {
        return Fail(regs, DOS_Error_From_Host(host_error));
    }
    regs.AX = static_cast<uint16_t>(written);
    Succeed(regs);
}

void DOS::Delete_File(Cpu_Registers& regs) {
    // A stream being written for that name: its bytes are out, and nothing is removed.
    const char* typed = nullptr;
    if (Read_Name(regs.DS, regs.DX, typed) == 0) {
        for (New_File& file : Open_) {
            if (file.Streams_For(typed)) {
                file.Abandon(Files_);
                return Succeed(regs);
            }
        }
    }
    Resolved_Name resolved;
    if (const uint16_t error = Name_Argument(regs, false, resolved))
        return Fail(regs, error);

    // The name of a file still being written: that file is the one deleted.
    bool abandoned = false;
    int host_error = 0;
    for (New_File& file : Open_) {
        if (file.Takes(resolved.Directory, resolved.Last)) {
            abandoned = true;
            if (file.Gather_Failure())
                Gather_Failure_ = file.Gather_Failure();
            if (const int error = Host(file.Abandon(Files_)))
                host_error = error;
        }
    }
    if (abandoned)
        return host_error == 0 ? Succeed(regs) : Fail(regs, DOS_Error_From_Host(host_error));

    Host_Files::File_Status status;
    if (const int error = Host(Files_.Entry_Status(resolved.Host_Path, status)))
        return Fail(regs, DOS_Error_From_Host(error));
    if (!Delete_May_Remove(status))
        return Fail(regs, DOS_Error::Access_Denied);
    if (const int error = Host(Files_.Remove(resolved.Host_Path))) {
        Listing_.Forget();
        return Fail(regs, DOS_Error_From_Host(error));
    }
    Listing_.Follow(Files_, resolved.Directory,
                    std::string_view(resolved.Host_Path).substr(resolved.Host_Path.rfind('/') + 1),
                    {});
    Succeed(regs);
}

void DOS::File_Attributes(Cpu_Registers& regs) {
    if (regs.AL() > 1)
        return Fail(regs, DOS_Error::Invalid_Function);
    Resolved_Name resolved;
    if (const uint16_t error = Name_Argument(regs, false, resolved))
        return Fail(regs, error);

    Host_Files::File_Status status;
    if (const int host_error = Host(Files_.Entry_Status(resolved.Host_Path, status))) {
        return Fail(regs, DOS_Error_From_Host(host_error));
    }
    if (regs.AL() == 0) {
        regs.CX = Attribute_Of(status);
        return Succeed(regs);
    }
    if (!Attributes_May_Change(status))
        return Fail(regs, DOS_Error::Access_Denied);
    // Only the read-only bit has a host counterpart; the others are taken and dropped.
    const bool writable = (regs.CL() & Attribute::Read_Only) == 0;
    if (status.Owner_Writable != writable) {
        if (const int host_error = Host(Files_.Set_Writable(resolved.Host_Path, writable))) {
            return Fail(regs, DOS_Error_From_Host(host_error));
        }
    }
    Succeed(regs);
}

void DOS::Current_Directory(Cpu_Registers& regs) {
    if (regs.DL() != 0 && regs.DL() != 3)
        return Fail(regs, DOS_Error::Invalid_Drive);
    uint8_t* buffer = Memory_.Resolve(regs.DS, regs.SI, Directory_Buffer_Size);
    if (buffer == nullptr)
        return Fail(regs, DOS_Error::Invalid_Memory_Address);
    std::string host;
    if (const int host_error = Host(Files_.Current_Directory(host))) {
        return Fail(regs, DOS_Error_From_Host(host_error));
    }
    const std::string text = DOS_Directory_Text(host, Directory_Buffer_Size - 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    Succeed(regs);
}

std::string DOS_Directory_Text(const std::string& host_directory, std::size_t max_length) {
    std::size_t start = 0;
    while (start < host_directory.size() && host_directory[start] == '/')
        ++start;
    std::string text = Host_Name_To_DOS(std::string_view(host_directory).substr(start));
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.size() <= max_length)
        return text;
    // The last components tell the user most: keep as many whole ones as fit after the
    // mark; a last component too long by itself keeps its end.
    const std::string_view mark = "...\\";
    std::size_t from = text.size();
    for (std::size_t at = text.rfind('\\'); at != std::string::npos && at > 0;
         at = text.rfind('\\', at - 1)) {
        if (mark.size() + (text.size() - at - 1) > max_length)
            break;
        from = at + 1;
    }
    if (from == text.size())
        return "..." + text.substr(text.size() - (max_length - 3));
    return std::string(mark) + text.substr(from);
}

void DOS::Find_First(Cpu_Registers& regs) {
    Resolved_Name resolved;
    if (const uint16_t error = Name_Argument(regs, true, resolved))
        return Fail(regs, error);
    uint8_t* area = Memory_.Resolve(DTA_Segment_, DTA_Offset_, Transfer_Area_Size);
    if (area == nullptr)
        return Fail(regs, DOS_Error::Invalid_Memory_Address);

    const bool wildcards = resolved.Last.find_first_of("*?") != std::string::npos;
    std::vector<std::string> names;
    if (wildcards) {
        if (const int host_error = Host(Files_.List(resolved.Directory, names))) {
            return Fail(regs, host_error == EMFILE || host_error == ENFILE
                                  ? DOS_Error::Too_Many_Open_Files
                                  : DOS_Error::Path_Not_Found);
        }
        // The host gives no order; the first match in byte order is the one reported.
        std::sort(names.begin(), names.end());
    } else if (resolved.Last != "." && resolved.Last != "..") {
        // A plain name is the one file that the name resolves to.
        names.push_back(resolved.Host_Path.substr(resolved.Host_Path.find_last_of('/') + 1));
    }
    const bool directories = (regs.CL() & Attribute::Directory) != 0;
    for (const std::string& candidate : names) {
        const std::string dos_name = Host_Name_To_DOS(candidate);
        if (!DOS_Wildcard_Match(resolved.Last, dos_name))
            continue;
        const std::string path = Host_Path_In(resolved.Directory, candidate);
        Host_Files::File_Status status;
        if (Files_.Entry_Status(path, status) != 0)
            continue;
        if (status.Is_Directory() && !directories)
            continue;

        std::fill(area, area + Transfer_Area_Size, uint8_t{0});
        area[0x15] = Attribute_Of(status);
        uint16_t time = 0, date = 0;
        DOS_Time_Date(status.Modified, time, date);
        Put_Word(area, 0x16, time);
        Put_Word(area, 0x18, date);
        const uint32_t size =
            static_cast<uint32_t>(std::min<uint64_t>(status.Size, uint64_t{0xFFFFFFFF}));
        Put_Word(area, 0x1A, static_cast<uint16_t>(size & 0xFFFF));
        Put_Word(area, 0x1C, static_cast<uint16_t>(size >> 16));
        const std::size_t length = std::min<std::size_t>(dos_name.size(), 12);
        std::copy_n(dos_name.begin(), length, area + 0x1E);
        return Succeed(regs);
    }
    Fail(regs, wildcards ? DOS_Error::No_More_Files : DOS_Error::File_Not_Found);
}

}  // namespace platform

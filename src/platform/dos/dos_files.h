#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/address_space.h"
#include "platform/cpu_registers.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_files.h"
#include "platform/dos/new_file.h"

namespace platform {

// Interrupt 21h over the host file system: functions 19h, 1Ah, 2Fh, 3Ch, 3Eh, 40h, 41h,
// 43h, 47h and 4Eh; any other function fails with Invalid_Function. Drive C (number 2 for
// 19h, 3 for 47h) is the host's root, and the current directory is the process's.
//
// Names resolve as Resolve_DOS_Name says, the directory's names read once and kept while
// only DOS changes them (Directory_Listing); a name that DOS would refuse is path
// not found for every function. Read-only is the owner's write permission, checked here
// rather than left to the host, since a process with privileges writes anything. The entry
// a name leads to is looked at itself, a symbolic link never followed, and what each
// function may do with it is dos_entries.h's: a link, FIFO, socket or device is found by a
// search and never opened, written or changed through (a create over one is access denied;
// a delete removes a link itself). No file is hidden or system, there are no volume labels,
// and the archive bit is always set on files. Handles 0 to 4 (the standard devices) are
// not modelled: any function on them fails with Invalid_Handle.
//
// A created file is a New_File: written under a temporary name, it takes its name at its
// close, replacing what had the name (or is held for the scripted commands, below). Until
// then the name shows what was there before; a delete of the name abandons the new file
// (the old one, if any, stays), so that a program that deletes an incomplete file before
// closing it never shows it under its name. A close that cannot give the file its name
// fails, and the file is gone.
//
// Host names are UTF-8 and DOS names code page 437: names are converted both ways where
// they cross (Resolve_DOS_Name; the directory of 47h and the names that 4Eh finds are
// given as their code page characters, '?' for one the code page lacks).
//
// 47h gives the directory as its host components joined by backslashes. DOS holds at most
// 63 characters there; a longer host directory is given as "...\" and as many of its last
// components as fit, so that it still says where files go.
//
// The host's own errno behind a failed call (or a write the host took only part of) is
// kept until the next call, so that a message can name the host's reason where the DOS
// error code is all that DOS itself can say.
class DOS {
  public:
    static constexpr int First_Handle = 5;
    static constexpr int Handle_Count = 15;  // handles 5 to 19

    DOS(Address_Space& memory, Host_Files& files);
    ~DOS();

    void Interrupt(Cpu_Registers& regs);

    // The segment of the program segment prefix; the default transfer area is at 80h in it.
    uint16_t PSP_Segment() const { return PSP_Segment_; }

    // Closes every handle still open, as DOS does when a program ends; a file that was never
    // closed is not known to be whole and is not kept.
    void Close_All();

    // The host errno behind the last call's failure, 0 when it had none from the host.
    int Host_Error() const { return Host_Error_; }

    // A DOS name resolved as the functions resolve theirs, with the directory listing they
    // keep (Directory_Listing).
    Resolved_Name Resolve(std::string_view dos_name, bool allow_wildcards);

    // The scripted commands give each file they write the date of its p-System file: a
    // file created while a time is set here takes it as its modification time at its
    // close, before it takes its name. Nothing sets one for the menu program, whose files
    // keep the time they were written.
    void Date_New_Files(std::optional<std::time_t> modified) {
        Modified_ = modified;
        Date_Error_ = 0;
    }
    // The host errno of dating the file closed last, 0 when it took its time (or had none).
    int Date_Error() const { return Date_Error_; }

    // The scripted commands name each file themselves, once they know what its conversion
    // came to (new-files-notes.md). While holding, a create does not look at what has the
    // name (the command has decided that), and a file that a close finishes is held under
    // its temporary name for Name_Held_File or Discard_Held_File. The menu program's files
    // take their names at their close, as under DOS. While holding, a file's writes are
    // gathered and reach the host in as few writes as its size needs.
    void Hold_New_Files(bool hold) { Hold_ = hold; }
    // What the host took of the gathered writes of the file created last, when it did not
    // take them all; the file is gone then (its close failed).
    const std::optional<New_File::Write_Failure>& Gathered_Write_Failure() const {
        return Gather_Failure_;
    }
    // The next file created is not written to the host: its writes take what failure says
    // the host took and then fail as the host did, so that a conversion made again meets the
    // failure at the write, and with the outcome, that a conversion not gathered meets it;
    // its close fails. The next create takes it, whether it makes a file or fails.
    void Replay_Next_File(const New_File::Write_Failure& failure) { Replay_Next_ = failure; }
    // The file held last, nullptr when none is.
    const New_File* Held_File() const { return Held_.Is_Held() ? &Held_ : nullptr; }
    // 0, or the host errno (EEXIST: the name is taken; the file is held still). path, when
    // given, is set to the path the file took.
    int Name_Held_File(std::string_view host_name, New_File::Replacing how,
                       std::string* path = nullptr);
    void Discard_Held_File();
    // The next file created is written to the open stream fd, which stays the caller's:
    // nothing is looked up, made or removed on the host for it.
    void Stream_Next_File(int fd) { Stream_Fd_ = fd; }

    // The host names of the current directory as the functions know them (read now when
    // they know none); nullptr when it cannot be read.
    const std::vector<std::string>* Current_Names();
    // The names of the current directory known without reading it (one just made), so that
    // they need not be read.
    void Know_Current_Names(std::vector<std::string> names);
    // Removes the entry of that host name in the current directory (a file, or a link
    // itself); 0 or the host errno.
    int Remove_Current_Entry(std::string_view host_name);
    // Writes bytes as a new file of that host name in the current directory, as a created
    // file is written (under a temporary name until it is whole), and names it without
    // replacing anything. 0 or the host errno (EEXIST: the name is taken; nothing is left).
    int Write_Current_File(std::string_view host_name, std::string_view bytes);

    // The temporaries of the current directory that a New_File of a process now gone
    // left (killed outright, say), removed; those of a process still running left alone
    // (it may be writing them now, or its id may have been given to another).
    struct Stale_Temporaries {
        std::vector<std::string> Removed;
        std::vector<std::string> Running;
        int Error = 0;  // the host errno of the listing, or of a removal that failed
    };
    Stale_Temporaries Remove_Stale_Temporaries();

  private:
    void Create_File(Cpu_Registers& regs);
    // A held file's writes gathered (one file at a time), or the failure to replay given.
    void Gather_Or_Replay(New_File& file, const std::optional<New_File::Write_Failure>& replay);
    void Close_File(Cpu_Registers& regs);
    void Write_File(Cpu_Registers& regs);
    void Delete_File(Cpu_Registers& regs);
    void File_Attributes(Cpu_Registers& regs);
    void Current_Directory(Cpu_Registers& regs);
    void Find_First(Cpu_Registers& regs);
    // The zero-terminated name at segment:offset, or Invalid_Memory_Address.
    uint16_t Read_Name(uint16_t segment, uint16_t offset, const char*& name) const;
    // The name at DS:DX, resolved to a host path; 0 or the DOS error for the name.
    uint16_t Name_Argument(const Cpu_Registers& regs, bool allow_wildcards,
                           Resolved_Name& resolved);
    // The file of an open DOS handle, or nullptr.
    New_File* Open_Handle(uint16_t handle);
    // Keeps a host call's error as the call's host error; gives it back.
    int Host(int host_error);

    Address_Space& Memory_;
    Host_Files& Files_;
    uint8_t PSP_[256] = {};
    uint16_t PSP_Segment_ = 0;
    uint16_t DTA_Segment_ = 0;
    uint16_t DTA_Offset_ = 0x80;
    New_File Open_[Handle_Count];
    int Host_Error_ = 0;
    Directory_Listing Listing_;
    std::optional<std::time_t> Modified_;
    int Date_Error_ = 0;
    bool Hold_ = false;
    New_File Held_;
    int Stream_Fd_ = -1;
    // Where a held file's writes are gathered: one at a time, so many bytes at most.
    static constexpr std::size_t Gather_Bytes = 64 * 1024;
    std::unique_ptr<uint8_t[]> Gather_Buffer_;
    std::optional<New_File::Write_Failure> Gather_Failure_;
    std::optional<New_File::Write_Failure> Replay_Next_;
};

// The directory as 47h gives it: the host directory (absolute) as code page 437 with
// backslashes and no leading one, shortened to "...\" and its last components when it is
// longer than max_length.
std::string DOS_Directory_Text(const std::string& host_directory, std::size_t max_length);

// The table from host errno values to DOS error codes, used by every DOS function.
uint16_t DOS_Error_From_Host(int host_errno);

}  // namespace platform

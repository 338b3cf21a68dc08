#pragma once

// libdsk opens the files it is given itself, reads them and, for some of its drivers,
// writes them: so every call into it is the host's business and sits here, with the
// private copy it is given and what it leaves behind. What a format is, and what the
// answers mean for this disk, is the image layer's (image/libdsk_image.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A sector id as libdsk lists one of a track.
struct Libdsk_Id {
    int Sector = 0;
    std::size_t Bytes = 0;
};

enum class Ids_Listed : uint8_t {
    Listed,           // the ids, as many as the track holds (none on an empty track)
    Not_Implemented,  // the driver keeps no ids to list (YAZE, NanoWasp)
    Failed,           // no track there (libdsk's NOADDR), or the listing failed
};

// An image or a drive open through one libdsk driver, read with libdsk's geometry of the
// PC floppy (FMT_320K: 2 x 40 x 8 x 512).
class Libdsk_Disk {
  public:
    virtual ~Libdsk_Disk() = default;
    // One read of a sector into 512 bytes: the BIOS status, libdsk's error as a controller
    // would report it. The address is the caller's to check: not every driver does.
    virtual uint8_t Read(int cylinder, int head, int sector, uint8_t* buffer) = 0;
    virtual Ids_Listed Track_Ids(int cylinder, int head, std::vector<Libdsk_Id>& ids) = 0;
};

// What an open gave: the disk, or why there is none.
struct Libdsk_Open {
    std::unique_ptr<Libdsk_Disk> Disk;
    // The private copy could not be made (Copy_Error, with Copy_Made false) or written.
    int Copy_Error = 0;
    bool Copy_Made = false;
    bool Not_Mine = false;  // the driver says the file is not of its format
    std::string Error;      // libdsk's error, "libdsk error N: what it means"
};

// libdsk as the image readers use it, so that a test double can stand for it.
class Libdsk {
  public:
    virtual ~Libdsk() = default;
    // An image file's bytes through the named driver. libdsk opens its files read-write and
    // some drivers write on close (LDBS rewrites its directory), so it is given a private
    // copy of them under the temporary directory, removed as soon as it is open; the
    // descriptors a failed open leaves on it are closed.
    virtual Libdsk_Open Open_Copy(const std::vector<uint8_t>& content, const char* driver);
    // A real drive through the named driver (libdsk's floppy driver), by its absolute path:
    // each read is one try of the medium, as libdsk itself does not retry.
    virtual Libdsk_Open Open_Drive(const std::string& device, const char* driver);
};

// The real libdsk.
Libdsk& Host_Libdsk();

// Standard error pointed at a private file while libdsk opens and checks an image: its
// drivers write their complaints about corrupt input there ("Unsupported IMD status
// 0x09"), and they are given back as lines for psconv to tell with its own prefix. When
// the capture cannot be set up, standard error is left as it is: nothing is lost.
class Captured_Complaints {
  public:
    Captured_Complaints();
    ~Captured_Complaints() { Restore(); }
    Captured_Complaints(const Captured_Complaints&) = delete;
    Captured_Complaints& operator=(const Captured_Complaints&) = delete;

    // Standard error given back, and the lines written meanwhile, without their line ends.
    std::vector<std::string> Lines();

  private:
    void Restore();

    int File_ = -1;
    int Saved_ = -1;
};

}  // namespace platform

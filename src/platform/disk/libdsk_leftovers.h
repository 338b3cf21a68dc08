#pragma once

// Private to the libdsk reader: what it does about what libdsk leaves behind on bad images,
// its lines on standard error, its descriptors and its leaks (image-formats-notes.md).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::images {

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

// "; libdsk says: ...", each line, to end a refusal's parentheses.
std::string Said(const std::vector<std::string>& lines);
// The same in parentheses of their own, after a refusal that has none.
std::string Said_Apart(const std::vector<std::string>& lines);

// The descriptors open on a file (its device and inode), other than those in before.
std::vector<int> Descriptors_On(dev_t device, ino_t inode, const std::vector<int>& before);
// Closes the descriptors a failed open of libdsk left on the file (see the notes).
void Close_Left_Open(dev_t device, ino_t inode, const std::vector<int>& before);

// Whether an ImageDisk file's header, a text up to a 1Ah byte, ends. libdsk's reader keeps
// the text it has read, never freed, when the end does not come; such a file is not one it
// can read, so it is never given it.
bool Imd_Header_Ends(const std::vector<uint8_t>& content);

}  // namespace platform::images

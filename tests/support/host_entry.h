#pragma once

#include <string>

namespace test_support {

// An entry that is not a file, put under a name for a test of what the program does with
// it. A link points at target, a file the test keeps elsewhere (a dangling one at
// target.new, which must never come to be; one to a FIFO at the FIFO target.fifo). A FIFO
// is held open for reading, without blocking, so that a write into it cannot hang the test
// and can be seen. A device has the numbers of /dev/null, a block device those of no disk;
// only a privileged process may make one.
class Host_Entry {
  public:
    enum class Kind {
        Dangling_Link,
        Link,
        Link_To_Read_Only,
        Link_To_Fifo,
        Fifo,
        Socket,
        Device,
        Block_Device
    };
    static constexpr Kind All[] = {Kind::Dangling_Link, Kind::Link,   Kind::Link_To_Read_Only,
                                   Kind::Fifo,          Kind::Socket, Kind::Device};
    // Those the commands' -o tells apart besides: a stream reached through a link, and a
    // disk, which is no stream.
    static constexpr Kind More[] = {Kind::Link_To_Fifo, Kind::Block_Device};
    static const char* Name(Kind kind);
    static bool Is_Link(Kind kind) { return kind <= Kind::Link_To_Fifo; }

    Host_Entry(Kind kind, const std::string& path, const std::string& target);
    ~Host_Entry();
    Host_Entry(const Host_Entry&) = delete;
    Host_Entry& operator=(const Host_Entry&) = delete;

    // False when this host does not let the test make it.
    bool Made() const { return Made_; }
    // Whether anything has been written into the FIFO.
    bool Fifo_Written() const;

  private:
    bool Made_ = false;
    int Fd_ = -1;
};

}  // namespace test_support

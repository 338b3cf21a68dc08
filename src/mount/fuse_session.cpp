// The mount's side of FUSE: libfuse's high-level operations answered from the mounted
// volume, the mount, the loop that serves it, and its end.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/outcome_text.h"
#include "mount/mount.h"
#include "mount/mount_host.h"
#include "mount/mounted_volume.h"
#include "platform/host_signals.h"

namespace mount {

namespace {

Mounted_Volume& Mounted() {
    return *static_cast<Mounted_Volume*>(fuse_get_context()->private_data);
}

int Get_Attributes(const char* path, struct stat* status, fuse_file_info*) {
    Node_Status node;
    if (const int error = Mounted().Status(path, node))
        return error;
    *status = {};
    status->st_mode = node.Directory ? S_IFDIR | 0555 : S_IFREG | 0444;
    status->st_nlink = node.Directory ? 2 : 1;
    status->st_size = static_cast<off_t>(node.Size);
    status->st_blocks = static_cast<blkcnt_t>((node.Size + 511) / 512);
    status->st_mtime = status->st_ctime = status->st_atime = node.Modified;
    status->st_uid = ::getuid();
    status->st_gid = ::getgid();
    return 0;
}

int Read_Directory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                   fuse_readdir_flags) {
    std::vector<std::string> names;
    if (const int error = Mounted().List(path, names))
        return error;
    for (const std::string& name : names)
        fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    uint64_t handle = 0;
    if (const int error = Mounted().Open(path, handle))
        return error;
    file->fh = handle;
    // Every read comes here, and a short one reaches the reader as it is: through the
    // page cache the kernel would fill the rest of a short read with zeros, which is just
    // what a block that does not read must not become.
    file->direct_io = 1;
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    return static_cast<int>(Mounted().Read(file->fh, static_cast<uint64_t>(offset), size, buffer));
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // Nothing on the volume changes while it is mounted.
    config->entry_timeout = 3600;
    config->attr_timeout = 3600;
    config->negative_timeout = 3600;
    return fuse_get_context()->private_data;
}

// What libfuse says while it mounts, kept for one line of the program's own.
std::string Fuse_Said;

void Keep_Fuse_Said(fuse_log_level, const char* format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (text.starts_with("fuse: "))
        text.erase(0, 6);
    if (!text.empty())
        Fuse_Said = text;
}

// A value in libfuse's -o list, where a comma parts options and a backslash escapes.
std::string Option_Value(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == ',' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

int Run_Mount(cli::Session& s, const cli::Options& o) {
    const std::string& image = o.Operands[0];
    const std::string& shown_point = o.Operands[1];
    const std::string mount_point = s.Absolute(shown_point);
    std::string error;
    if (!s.Load(image, o.Image, error)) {
        s.Say_Image_Error(image, error);
        return cli::Exit_Usage;
    }
    if (const std::string why = Mount_Point_Problem(mount_point); !why.empty()) {
        s.Say(shown_point, "", "not usable as a mount point: " + why);
        return cli::Exit_Usage;
    }
    if (const std::string why = Fuse_Problem(); !why.empty()) {
        s.Say(shown_point, "", "cannot mount: " + why);
        return cli::Exit_Usage;
    }
    platform::Host_Files::File_Status image_status;
    s.Files.Status(s.Absolute(image), image_status);
    Mounted_Volume mounted(s, image, image_status.Modified);

    fuse_operations operations{};
    operations.getattr = Get_Attributes;
    operations.readdir = Read_Directory;
    operations.open = Open;
    operations.read = Read;
    operations.init = Init;
    std::string options =
        "ro,default_permissions,subtype=psconv,fsname=" + Option_Value(s.Absolute(image));
    char program[] = "psconv", dash_o[] = "-o";
    char* argv[] = {program, dash_o, options.data(), nullptr};
    fuse_args arguments = FUSE_ARGS_INIT(3, argv);

    fuse_set_log_func(Keep_Fuse_Said);
    fuse* fuse = fuse_new(&arguments, &operations, sizeof operations, &mounted);
    fuse_session* session = fuse ? fuse_get_session(fuse) : nullptr;
    // libfuse takes the signals only from their default: it then ends the loop on them,
    // and the volume is unmounted before the program ends.
    platform::Leave_Signals_To_Default();
    if (!fuse || fuse_set_signal_handlers(session) != 0 ||
        fuse_mount(fuse, mount_point.c_str()) != 0) {
        fuse_set_log_func(nullptr);
        s.Say(shown_point, "", "cannot mount: " + (Fuse_Said.empty() ? "FUSE refused" : Fuse_Said));
        if (fuse) {
            fuse_remove_signal_handlers(session);
            fuse_destroy(fuse);
        }
        fuse_opt_free_args(&arguments);
        return cli::Exit_Usage;
    }
    fuse_set_log_func(nullptr);
    fuse_opt_free_args(&arguments);
    int status = cli::Exit_Done;
    if (!o.Foreground && !Detach()) {
        s.Say(shown_point, "", "cannot go on in the background: " + cli::Host_Cause(errno));
        status = cli::Exit_Failed;
    } else {
        // One request at a time: the emulated machine and its block reader are one.
        const int ended = fuse_loop(fuse);
        if (ended > 0)
            status = 128 + ended;
        else if (ended < 0)
            status = cli::Exit_Failed;
    }
    fuse_remove_signal_handlers(session);
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    return status;
}

}  // namespace mount

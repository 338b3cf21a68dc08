// floor_writer: copies a tree as the least a safe writer does, for bench/measure.sh to set
// beside get-all and cp -r. Each file is read whole, then written under a temporary name
// beside its own (O_CREAT | O_EXCL), in one write, and takes its name by a rename that
// replaces nothing (RENAME_NOREPLACE): what an interrupted run leaves is never a part of a
// file under its name. Every path is taken from an open directory, never looked up from
// the top again.
//   floor_writer FROM TO        (TO must not exist)
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char* Buffer;
static size_t Buffer_Bytes;
static long Pid;
static unsigned long Temporaries;

static int Fail(const char* what, const char* name) {
    fprintf(stderr, "floor_writer: %s %s: %s\n", what, name, strerror(errno));
    return -1;
}

// The whole of from_name, in Buffer; its size, or -1.
static ssize_t Read_Whole(int from_dir, const char* from_name) {
    const int fd = openat(from_dir, from_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail("cannot open", from_name);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return Fail("cannot stat", from_name);
    }
    const size_t size = (size_t)st.st_size;
    if (size > Buffer_Bytes) {
        free(Buffer);
        Buffer_Bytes = size;
        Buffer = malloc(size);
        if (Buffer == NULL) {
            close(fd);
            return Fail("no memory for", from_name);
        }
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, Buffer + done, size - done);
        if (n <= 0) {
            close(fd);
            return Fail("cannot read", from_name);
        }
        done += (size_t)n;
    }
    close(fd);
    return (ssize_t)size;
}

static int Copy_File(int from_dir, int to_dir, const char* name) {
    const ssize_t size = Read_Whole(from_dir, name);
    if (size < 0)
        return -1;
    char temporary[512];
    snprintf(temporary, sizeof temporary, ".%s.floor-%ld-%lu", name, Pid, ++Temporaries);
    const int fd = openat(to_dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail("cannot create", temporary);
    // One write takes a regular file's bytes whole; the loop is for a signal's short write.
    for (ssize_t done = 0; done < size;) {
        const ssize_t n = write(fd, Buffer + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlinkat(to_dir, temporary, 0);
            return Fail("cannot write", temporary);
        }
        done += n;
    }
    if (close(fd) != 0 || renameat2(to_dir, temporary, to_dir, name, RENAME_NOREPLACE) != 0) {
        const int error = errno;
        unlinkat(to_dir, temporary, 0);
        errno = error;
        return Fail("cannot name", name);
    }
    return 0;
}

// Copies the directory from_dir into the directory to_dir, which is new and empty.
static int Copy_Tree(int from_dir, int to_dir) {
    const int listed = dup(from_dir);
    DIR* dir = listed < 0 ? NULL : fdopendir(listed);
    if (dir == NULL)
        return Fail("cannot list", "a directory");
    int result = 0;
    for (struct dirent* e; result == 0 && (e = readdir(dir)) != NULL;) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (e->d_type == DT_REG) {
            result = Copy_File(from_dir, to_dir, e->d_name);
        } else if (e->d_type == DT_DIR) {
            if (mkdirat(to_dir, e->d_name, 0755) != 0)
                result = Fail("cannot make", e->d_name);
            const int from = openat(from_dir, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int to = openat(to_dir, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (result == 0 && (from < 0 || to < 0))
                result = Fail("cannot open", e->d_name);
            if (result == 0)
                result = Copy_Tree(from, to);
            if (from >= 0)
                close(from);
            if (to >= 0)
                close(to);
        } else {
            fprintf(stderr, "floor_writer: %s is neither a file nor a directory\n", e->d_name);
            result = -1;
        }
    }
    closedir(dir);
    return result;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: floor_writer FROM TO\n", stderr);
        return 2;
    }
    Pid = (long)getpid();
    const int from = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) {
        Fail("cannot open", argv[1]);
        return 1;
    }
    if (mkdir(argv[2], 0755) != 0) {
        Fail("cannot make", argv[2]);
        return 1;
    }
    const int to = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (to < 0) {
        Fail("cannot open", argv[2]);
        return 1;
    }
    return Copy_Tree(from, to) == 0 ? 0 : 1;
}

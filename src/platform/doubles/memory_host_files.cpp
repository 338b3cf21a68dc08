#include "platform/doubles/memory_host_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace platform {

namespace {

constexpr uint64_t Root = 1;

}  // namespace

Memory_Host_Files::Memory_Host_Files(const std::string& current_directory)
    : Current_(current_directory) {
    Node& root = Nodes_[Root];
    root.Directory = true;
    root.Inode = root.Parent = Next_Inode_++;
    Node* directory = &root;
    for (std::size_t at = 1; at < Current_.size();) {
        const std::size_t end = std::min(Current_.find('/', at), Current_.size());
        if (end > at)
            directory =
                &New_Node(*directory, std::string_view(Current_).substr(at, end - at), true);
        at = end + 1;
    }
    Current_Inode_ = directory->Inode;
}

Memory_Host_Files::Node& Memory_Host_Files::New_Node(Node& holder, std::string_view name,
                                                     bool directory) {
    const uint64_t inode = Next_Inode_++;
    Node& node = Nodes_[inode];
    node.Directory = directory;
    node.Modified = std::time(nullptr);
    node.Inode = inode;
    node.Parent = holder.Inode;
    holder.Names.emplace(name, inode);
    Changed(holder);
    return node;
}

Memory_Host_Files::Place Memory_Host_Files::Walk(std::string_view path) {
    Place place;
    if (path.empty()) {
        place.Error = ENOENT;
        return place;
    }
    // Most paths are a name in the current directory, spelled from it.
    if (path.size() > Current_.size() + 1 && path.starts_with(Current_) &&
        path[Current_.size()] == '/') {
        const std::string_view name = path.substr(Current_.size() + 1);
        if (name.find('/') == std::string_view::npos && name != "." && name != "..") {
            Node& directory = At(Current_Inode_);
            place.Holder = &directory;
            place.Name = name;
            const auto found = directory.Names.find(name);
            place.Named = found == directory.Names.end() ? nullptr : &At(found->second);
            return place;
        }
    }
    place.Named = &At(path.front() == '/' ? Root : Current_Inode_);
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;
        // What the name before named must be a directory, to be walked through.
        if (place.Named == nullptr || !place.Named->Directory) {
            const int error = place.Named == nullptr ? ENOENT : ENOTDIR;
            place = Place{};
            place.Error = error;
            return place;
        }
        Node& directory = *place.Named;
        place = Place{};
        if (name == ".") {
            place.Named = &directory;
        } else if (name == "..") {
            place.Named = &At(directory.Parent);
        } else {
            place.Holder = &directory;
            place.Name = name;
            const auto found = directory.Names.find(name);
            place.Named = found == directory.Names.end() ? nullptr : &At(found->second);
        }
    }
    return place;
}

void Memory_Host_Files::Unlink(Node& holder, std::string_view name) {
    const auto found = holder.Names.find(name);
    Node& node = At(found->second);
    holder.Names.erase(found);
    Changed(holder);
    node.Linked = false;
    // An open file keeps its bytes until it is closed; nothing reads them then.
    for (const auto& [fd, inode] : Open_) {
        if (inode == node.Inode)
            return;
    }
    Nodes_.erase(node.Inode);
}

void Memory_Host_Files::Note(const std::string& path) {
    if (Changes_ != nullptr)
        Changes_->push_back(path);
}

std::optional<uint64_t> Memory_Host_Files::File_Size(const std::string& path) {
    const Place place = Walk(path);
    if (place.Named == nullptr || place.Named->Directory)
        return std::nullopt;
    return place.Named->Size;
}

const std::string* Memory_Host_Files::File_Bytes(const std::string& path) {
    const Place place = Walk(path);
    if (!Keep_Bytes_ || place.Named == nullptr || place.Named->Directory)
        return nullptr;
    return &place.Named->Bytes;
}

std::vector<std::string> Memory_Host_Files::Paths() const {
    std::vector<std::string> paths = {"/"};
    std::vector<std::pair<std::string, uint64_t>> below = {{"", Root}};
    while (!below.empty()) {
        const auto [path, inode] = below.back();
        below.pop_back();
        for (const auto& [name, child] : Nodes_.at(inode).Names) {
            paths.push_back(path + "/" + name);
            below.emplace_back(paths.back(), child);
        }
    }
    return paths;
}

int Memory_Host_Files::Create_New(const std::string& path, unsigned mode, int& fd) {
    Note(path);
    const Place place = Walk(path);
    if (place.Error != 0)
        return place.Error;
    if (place.Holder == nullptr || place.Named != nullptr)
        return EEXIST;
    Node& node = New_Node(*place.Holder, place.Name, false);
    node.Writable = (mode & 0200) != 0;
    fd = Next_Fd_++;
    Open_[fd] = node.Inode;
    return 0;
}

int Memory_Host_Files::Write(int fd, const uint8_t* bytes, std::size_t count,
                             std::size_t& written) {
    written = 0;
    const auto open = Open_.find(fd);
    if (open == Open_.end())
        return EBADF;
    Node& node = At(open->second);
    if (Keep_Bytes_)
        node.Bytes.append(reinterpret_cast<const char*>(bytes), count);
    node.Size += count;
    Changed(node);
    written = count;
    return 0;
}

int Memory_Host_Files::Close(int fd) {
    const auto open = Open_.find(fd);
    if (open == Open_.end())
        return EBADF;
    const uint64_t inode = open->second;
    Open_.erase(open);
    if (!At(inode).Linked) {
        for (const auto& [other, held] : Open_) {
            if (held == inode)
                return 0;
        }
        Nodes_.erase(inode);
    }
    return 0;
}

int Memory_Host_Files::Move(const std::string& from, const std::string& to, bool replace) {
    const Place source = Walk(from);
    if (source.Error != 0)
        return source.Error;
    const Place target = Walk(to);
    if (target.Error != 0)
        return target.Error;
    if (source.Holder == nullptr || target.Holder == nullptr)
        return EBUSY;
    if (source.Named == nullptr)
        return ENOENT;
    Node& moved = *source.Named;
    if (target.Named == &moved)
        return 0;
    // A directory cannot go inside itself.
    if (moved.Directory) {
        for (const Node* above = target.Holder;; above = &At(above->Parent)) {
            if (above == &moved)
                return EINVAL;
            if (above->Inode == Root)
                break;
        }
    }
    if (target.Named != nullptr) {
        if (!replace)
            return EEXIST;
        if (moved.Directory && !target.Named->Directory)
            return ENOTDIR;
        if (!moved.Directory && target.Named->Directory)
            return EISDIR;
        if (!target.Named->Names.empty())
            return ENOTEMPTY;
        Unlink(*target.Holder, target.Name);
    }
    source.Holder->Names.erase(source.Holder->Names.find(source.Name));
    Changed(*source.Holder);
    target.Holder->Names.emplace(target.Name, moved.Inode);
    Changed(*target.Holder);
    moved.Parent = target.Holder->Inode;
    return 0;
}

int Memory_Host_Files::Rename(const std::string& from, const std::string& to) {
    Note(from);
    Note(to);
    return Move(from, to, true);
}

int Memory_Host_Files::Rename_New(const std::string& from, const std::string& to) {
    Note(from);
    Note(to);
    return Move(from, to, false);
}

int Memory_Host_Files::Status(const std::string& path, File_Status& status) {
    status = File_Status{};
    const Place place = Walk(path);
    if (place.Error != 0)
        return place.Error;
    if (place.Named == nullptr)
        return ENOENT;
    const Node& node = *place.Named;
    status.Type = node.Directory ? Kind::Directory : Kind::File;
    status.Owner_Writable = node.Writable;
    status.Size = node.Size;
    status.Modified = node.Modified;
    status.Device = 1;
    status.Inode = node.Inode;
    status.Modified_Ns = status.Changed_Ns = node.Changed;
    return 0;
}

int Memory_Host_Files::Entry_Status(const std::string& path, File_Status& status) {
    return Status(path, status);
}

int Memory_Host_Files::Set_Writable(const std::string& path, bool writable) {
    Note(path);
    const Place place = Walk(path);
    if (place.Error != 0)
        return place.Error;
    if (place.Named == nullptr)
        return ENOENT;
    place.Named->Writable = writable;
    Changed(*place.Named);
    return 0;
}

int Memory_Host_Files::Remove(const std::string& path) {
    Note(path);
    const Place place = Walk(path);
    if (place.Error != 0)
        return place.Error;
    if (place.Named == nullptr)
        return ENOENT;
    if (place.Named->Directory)
        return EISDIR;
    Unlink(*place.Holder, place.Name);
    return 0;
}

int Memory_Host_Files::Set_Modified(int fd, std::time_t modified) {
    const auto open = Open_.find(fd);
    if (open == Open_.end())
        return EBADF;
    At(open->second).Modified = modified;
    return 0;
}

int Memory_Host_Files::Make_Directory(const std::string& path) {
    Note(path);
    const Place place = Walk(path);
    if (place.Error != 0)
        return place.Error;
    if (place.Holder == nullptr || place.Named != nullptr)
        return EEXIST;
    New_Node(*place.Holder, place.Name, true);
    return 0;
}

int Memory_Host_Files::List(const std::string& directory, std::vector<std::string>& names) {
    names.clear();
    const Place place = Walk(directory);
    if (place.Error != 0)
        return place.Error;
    if (place.Named == nullptr)
        return ENOENT;
    if (!place.Named->Directory)
        return ENOTDIR;
    for (const auto& [name, inode] : place.Named->Names)
        names.push_back(name);
    return 0;
}

int Memory_Host_Files::Read_File(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    const Place place = Walk(path);
    if (place.Error != 0)
        return place.Error;
    if (place.Named == nullptr)
        return ENOENT;
    if (place.Named->Directory)
        return EINVAL;
    if (!Keep_Bytes_)
        return EIO;
    bytes.assign(place.Named->Bytes, 0, std::min(limit, place.Named->Bytes.size()));
    return 0;
}

int Memory_Host_Files::Current_Directory(std::string& path) {
    path = Current_;
    return 0;
}

int Memory_Host_Files::Open_Stream(const std::string&, int&, bool&) {
    return EINVAL;
}

bool Memory_Host_Files::Process_Ended(long id) {
    return id != static_cast<long>(::getpid());
}

}  // namespace platform

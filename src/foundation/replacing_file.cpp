#include "foundation/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/exceptions.h"

namespace ubrix {

namespace {

// The file a save replaces: a symbolic link is followed (a chain of them too)
// to the file it names, which is replaced in its own folder while the link
// stays. A link that names nothing yet gives the file it would name.
std::string FollowLinks(const std::string& target) {
    namespace fs = std::filesystem;
    std::string path = target;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hops == 40) throw io_error(io_error_message);  // a loop, as the system counts one
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0 || std::size_t(n) >= buffer.size()) throw io_error(io_error_message);
        const fs::path link_text(std::string(buffer.data(), std::size_t(n)));
        const fs::path here(path);
        path = (link_text.is_absolute() || !here.has_parent_path() ? link_text : here.parent_path() / link_text)
                   .string();
    }
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& given) {
    namespace fs = std::filesystem;
    if (given.empty()) throw io_error(io_error_message);
    target_ = FollowLinks(given);
    const std::string& target = target_;
    struct stat existing;
    if (lstat(target.c_str(), &existing) == 0) {
        // Only a regular file is replaced: a rename over a device node, a FIFO
        // or a socket would put a plain file in its place, and one over a
        // folder is no save at all.
        if (!S_ISREG(existing.st_mode)) throw io_error(io_error_message);
        // A file that may not be written is not replaced either: the rename
        // would otherwise get round its missing write permission.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw io_error(io_error_message);
    }
    const fs::path t(target);
    const fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
    // The temporary name adds eight characters to the target's; a target name
    // near the 255-byte limit gives up its tail so that its temporary fits.
    std::string base = t.filename().string();
    if (base.size() > 255 - 8) base.resize(255 - 8);
    std::string leaf = ".";
    leaf.append(base).append(".XXXXXX");
    const std::string pattern = (dir / leaf).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw io_error(io_error_message);
    // mkostemp creates the file 0600; give it the mode a plain create would
    // (or the target's own mode when it is replaced).
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // A temporary left 0600 would make the saved file unreadable to others.
    const bool moded = fchmod(fd, mode) == 0;
    const bool closed = close(fd) == 0;
    if (!moded || !closed) {
        std::remove(name.data());
        throw io_error(io_error_message);
    }
    temp_.assign(name.data());
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) std::remove(temp_.c_str());
}

namespace {

// True when fsync of the opened path succeeded; EINTR is retried. A path that
// cannot be opened gives unopenable_ok.
bool SyncPath(const char* path, int flags, bool unopenable_ok) {
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0) return unopenable_ok;
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
}

}  // namespace

void ReplacingFile::Commit() {
    // The data reaches the disk before the name does: otherwise a power cut
    // soon after the rename can leave an empty or partial file where a good
    // one stood.
    if (!SyncPath(temp_.c_str(), O_RDONLY, false)) throw io_error(io_error_message);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) throw io_error(io_error_message);
    committed_ = true;
    // The rename itself lives in the folder. A failing flush here means the
    // new contents are in place but may not survive a power cut: say so. A
    // folder without read permission cannot be opened to flush; nothing to do.
    const std::filesystem::path t(target_);
    const std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
    if (!SyncPath(dir.c_str(), O_RDONLY | O_DIRECTORY, true)) throw io_error(io_error_message);
}

}  // namespace ubrix

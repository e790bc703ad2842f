#include "foundation/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/exceptions.h"

namespace ubrix {

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    namespace fs = std::filesystem;
    if (target.empty()) throw io_error(io_error_message);
    // A file that may not be written is not replaced either: the rename would
    // otherwise get round its missing write permission.
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw io_error(io_error_message);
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
    const int fd = mkstemp(name.data());
    if (fd < 0) throw io_error(io_error_message);
    // mkstemp creates the file 0600; give it the mode a plain create would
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
    fchmod(fd, mode);
    close(fd);
    temp_.assign(name.data());
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) std::remove(temp_.c_str());
}

void ReplacingFile::Commit() {
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) throw io_error(io_error_message);
    committed_ = true;
}

}  // namespace ubrix

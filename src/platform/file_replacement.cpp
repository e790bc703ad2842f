#include "platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// As the system counts a loop of links.
constexpr int kMaxLinkHops = 40;

int SyncDescriptor(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

std::string FolderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// The names of a target's unique temporaries, made and recognised here
// only: ".<name>.vuma-" and six letters or digits. The marker keeps them
// apart from other programs' temporaries beside the file (".<name>." and six
// characters, as rsync makes them), which hold no flock, so a save would
// take them for leftovers of its own. Names of that plain form stay, this
// program's own older temporaries among them: nothing tells those apart.
class TemporaryNames {
public:
    explicit TemporaryNames(const fs::path& target)
        : folder_(target.has_parent_path() ? target.parent_path() : fs::path()) {
        // A target name near the 255-byte limit gives up its tail.
        std::string base = target.filename().string();
        if (base.size() > 255 - kAdded) base.resize(255 - kAdded);
        prefix_ = "." + base + std::string(kMarker);
    }
    // The folder the temporaries stand in; empty for the current one.
    const fs::path& folder() const { return folder_; }
    // A fresh name in the folder; a clash is met by O_EXCL and another try.
    std::string Make() const { return (folder_ / (prefix_ + RandomSuffix())).string(); }
    // Whether a name in the folder is one of them.
    bool IsOne(const std::string& name) const {
        if (name.size() != prefix_.size() + kSuffixLength || name.compare(0, prefix_.size(), prefix_) != 0)
            return false;
        for (std::size_t i = prefix_.size(); i < name.size(); ++i)
            if (!IsSuffixChar(name[i])) return false;
        return true;
    }

private:
    static constexpr std::string_view kMarker = ".vuma-";
    static constexpr std::size_t kSuffixLength = 6;
    static constexpr std::size_t kAdded = 1 + kMarker.size() + kSuffixLength;

    static bool IsSuffixChar(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    // kSuffixLength characters.
    static std::string RandomSuffix() {
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t v = std::uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull ^
                          std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (counter.fetch_add(1) << 24);
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdull;
        v ^= v >> 33;
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string s(kSuffixLength, 'x');
        for (char& c : s) {
            c = digits[v % 62];
            v /= 62;
        }
        return s;
    }

    fs::path folder_;
    std::string prefix_;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A replacement holds an exclusive flock on its temporary from its making
// until it is renamed or removed, so a temporary nobody holds is the
// leftover of a killed save. Removes those of one target, never one a
// live replacement holds, nor anything but a regular file of exactly their
// name form. A file system without flock keeps them all.
void RemoveLeftTemporaries(const TemporaryNames& names) {
    const std::string at = names.folder().empty() ? std::string(".") : names.folder().string();
    FileDescriptor dir(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return;
    // The stream owns a duplicate, so the descriptor stays for the removals.
    FileDescriptor listed(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
    DIR* stream = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!stream) return;
    listed.Release();
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(stream))
        if (names.IsOne(entry->d_name)) candidates.emplace_back(entry->d_name);
    ::closedir(stream);
    for (const std::string& name : candidates) {
        struct stat named {}, opened {};
        if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
        // Opening a regular file acts on nothing; a name changed to anything
        // else since is not followed (O_NOFOLLOW) nor waited on (O_NONBLOCK).
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        FileDescriptor fd(::openat(dir.get(), name.c_str(), O_RDONLY | flags));
        if (!fd.valid()) fd = FileDescriptor(::openat(dir.get(), name.c_str(), O_WRONLY | flags));
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(named, opened))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live save's, or no flock here
        // Still the file at the name while the lock is ours: no maker can
        // have taken it since (a maker checks its name once it holds the lock).
        if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, opened))
            continue;
        ::unlinkat(dir.get(), name.c_str(), 0);
    }
}

// Holds the temporary at name, made as fd, for its maker: 0 once held and
// still at its name; EAGAIN when another save's remover holds it or took it
// before the lock was ours (then the maker tries another name and leaves
// this one to the remover). The lock is only tried, never waited for: a
// remover stopped while it holds it (Ctrl+Z) must not stop this save too. A
// file system without flock leaves the temporary unheld, and its removers
// keep it too.
int HoldTemporary(const std::string& name, const FileDescriptor& fd) {
    int r;
    do r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) return errno == EWOULDBLOCK ? EAGAIN : 0;
    struct stat named {}, held {};
    if (::fstat(fd.get(), &held) != 0) return errno;
    if (::lstat(name.c_str(), &named) != 0 || !SameFile(named, held)) return EAGAIN;
    return 0;
}

// Creates the temporary, never through a link nor over anything that stands
// at its name (0666 less the umask, as a plain create would make the file).
// It is held (HoldTemporary) through a duplicate in *hold, kept until the
// temporary is renamed or removed.
int CreateTemporary(const std::string& target, std::string* temp, FileDescriptor* fd, FileDescriptor* hold) {
    // *temp names the temporary only once it is this replacement's, as the
    // replacement removes what it names.
    const TemporaryNames names{fs::path(target)};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = names.Make();
        OpenedFile made = OpenRegular(name, O_WRONLY, Creation::Only);
        if (made.result != OpenResult::Opened) {
            if (made.error != EEXIST) return made.error != 0 ? made.error : EINVAL;
            continue;
        }
        const int held = HoldTemporary(name, made.fd);
        if (held == EAGAIN) continue;
        if (held != 0) {
            ::unlink(name.c_str());
            return held;
        }
        FileDescriptor copy(::fcntl(made.fd.get(), F_DUPFD_CLOEXEC, 0));
        if (!copy.valid()) {
            const int error = errno;
            ::unlink(name.c_str());
            return error;
        }
        *temp = name;
        *fd = std::move(made.fd);
        *hold = std::move(copy);
        // Ours is held now, so the leftovers of killed saves can go, before
        // this one needs the room they take.
        RemoveLeftTemporaries(names);
        return 0;
    }
    return EEXIST;
}

}  // namespace

int ResolveLinks(const std::string& target, std::string* resolved) {
    std::string path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = path;
            return 0;
        }
        if (hops == kMaxLinkHops) return ELOOP;
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (std::size_t(n) >= buffer.size()) return ENAMETOOLONG;
        const fs::path link_text(std::string(buffer.data(), std::size_t(n)));
        const fs::path here(path);
        path = (link_text.is_absolute() || !here.has_parent_path() ? link_text : here.parent_path() / link_text)
                   .string();
    }
}

FileReplacement::~FileReplacement() {
    // Removed while still held, so no remover takes it for a leftover first.
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    fd_.Close();
    hold_.Close();
}

int FileReplacement::Begin(const std::string& given) {
    if (given.empty()) return ENOENT;
    if (const int error = ResolveLinks(given, &target_); error != 0) return error;
    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return EINVAL;
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    }
    if (const int error = CreateTemporary(target_, &temp_, &fd_, &hold_); error != 0) return error;
    if (!exists) return 0;
    // The replacement keeps what its owner set: a file kept private (0600)
    // stays private, one of another owner keeps that owner where the system
    // lets this process give it (root; the group for a member of it).
    struct stat made {};
    if (::fstat(fd_.get(), &made) != 0) return errno;
    if (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) {
        // Where neither is permitted, the new file is this user's, as any file it makes.
        const bool owned = ::fchown(fd_.get(), existing.st_uid, existing.st_gid) == 0 ||
                           ::fchown(fd_.get(), static_cast<uid_t>(-1), existing.st_gid) == 0;
        (void)owned;
    }
    // After the owner, since a change of owner clears the set-id bits.
    if (::fchmod(fd_.get(), existing.st_mode & 07777) != 0) return errno;
    return 0;
}

int FileReplacement::Commit() {
    if (committed_ || temp_.empty()) return EINVAL;
    // The data reaches the disk before the name does: otherwise a power cut
    // soon after the rename can leave an empty or partial file where a good
    // one stood. A failing close (a network file system's write-back) is a
    // failed write too.
    int error = SyncDescriptor(fd_.get());
    const int closed = fd_.Close();
    if (error == 0) error = closed;
    if (error != 0) return error;
    // The hold lasts through the rename: the temporary stays this
    // replacement's until it is the target.
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    hold_.Close();
    // The rename itself lives in the folder. A folder without read permission
    // cannot be opened to flush; nothing to do then.
    FileDescriptor folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return 0;
    return SyncDescriptor(folder.get());
}

}  // namespace platform

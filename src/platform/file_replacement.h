// The one way the program replaces a file of its own (settings, FFT wisdom,
// images, datasets): written whole under a temporary name beside the file and
// renamed over it once on disk, so a failed or killed write never leaves a
// partial file nor destroys the old one.
#pragma once

#include <string>

#include "platform/regular_open.h"

namespace platform {

class FileReplacement {
public:
    // The temporary has a fresh name (".<name>.vuma-XXXXXX") for every
    // replacement and is held with an flock from its making until it is
    // renamed or removed, so that the leftovers of killed replacements of the
    // same file (those nobody holds) are removed by the next one instead of
    // piling up, while other programs' temporaries stay.
    FileReplacement() = default;
    // Removes the temporary unless Commit renamed it.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Follows target's links (a chain of them too, relative ones from their
    // own folder) to the file they name, which is then replaced in its folder
    // while the links stay; a link that names nothing yet gives the file it
    // would name. Only a regular file is replaced (a rename over a device, a
    // FIFO or a folder would be no save), and only one that may be written
    // (the rename would get round its missing permission). Creates the
    // temporary beside it with the target's mode, and its owner and group
    // where permitted, or 0666 less the umask for a new file, then removes
    // the target's temporaries that no live replacement holds.
    // 0, or the error number (EINVAL for a target of another kind).
    int Begin(const std::string& target);

    // The temporary's descriptor, where the writer writes (directly or
    // through a duplicate it closes itself).
    int fd() const { return fd_.get(); }
    // The file Commit replaces: the given name with its links followed.
    const std::string& target() const { return target_; }

    // Flushes the temporary to disk, closes it (checked), renames it over
    // the target and flushes the folder. 0, or the error number; a failure
    // before the rename leaves the target as it was, one of the folder's
    // flush after it has the new contents in place that a power cut may undo.
    int Commit();

private:
    std::string target_;
    std::string temp_;
    FileDescriptor fd_;
    FileDescriptor hold_;  // a duplicate of fd_ holding the flock past fd_'s close
    bool committed_ = false;
};

// The file a replacement of path writes: its links followed. 0, or the error
// number (ELOOP for a loop).
int ResolveLinks(const std::string& path, std::string* resolved);

}  // namespace platform

// A write past the process's file-size limit (RLIMIT_FSIZE) is to fail with
// EFBIG, so a save takes its failure road, rather than SIGXFSZ ending the
// program with the unsaved work.
#pragma once

namespace platform {

// Ignores SIGXFSZ for the whole process; called once at start-up.
void IgnoreFileSizeSignal();

}  // namespace platform

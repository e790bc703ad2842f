// The frame every image operation runs in: the guard, nothing for an empty
// image (unless its row says otherwise), the operation's own checks, the busy indication of its row, the
// computation on the viewed image, display, one change notice, unlock and
// cursor, and a failure path that repairs only what the operation touched.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "viewer/operations/operation_host.h"
#include "viewer/operations/operation_rows.h"

namespace operations {

// What the computation of one run gets.
class OperationRun {
public:
    OperationRun(OperationHost& host, ubrix::ProgressInterface* progress) : host_(host), progress_(progress) {}
    // Asked afresh: a progress report may have run other commands.
    ip::RasterImage<unsigned short>& Image() { return host_.Image(); }
    // Null when the row has none or none could be made.
    ubrix::ProgressInterface* Progress() const { return progress_; }
    // Called before the first step that may leave the image changed when it
    // fails; a failure before it shows and tells nothing.
    void StartWriting() { writing_ = true; }
    bool Writing() const { return writing_; }

private:
    OperationHost& host_;
    ubrix::ProgressInterface* progress_;
    bool writing_ = false;
};

struct OperationSteps {
    // Before the busy indication: argument checks against the image, files
    // read, a warning. Throws to refuse; touches nothing else. May be empty.
    std::function<void(OperationHost&)> check;
    std::function<void(OperationRun&)> compute;
    // After the computation and before the display (e.g. the pixel size);
    // counts as writing. May be empty.
    std::function<void(OperationHost&)> finish;
};

// Runs one operation in the frame of its row. Failures pass on unchanged.
void RunOperation(OperationHost& host, OperationRowId row, const OperationSteps& steps);

}  // namespace operations

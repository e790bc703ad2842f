// adjust_pixels: the calibration by configuration file as an image operation.
#include <optional>
#include <string>

#include "calibration/calibrate_by_configuration.h"
#include "foundation/exceptions.h"
#include "viewer/operations/image_operations.h"
#include "viewer/operations/operation_frame.h"

namespace operations {

namespace {

// Passes every report on and remembers whether one was answered "stop".
class StopWatchingSink final : public ubrix::ProgressInterface {
public:
    explicit StopWatchingSink(ubrix::ProgressInterface& sink) : sink_(sink) {}
    bool Stopped() const { return stopped_; }

    bool ReportBytes(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Keep(sink_.ReportBytes(l1, l2, done, total));
    }
    bool ReportPixels(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Keep(sink_.ReportPixels(l1, l2, done, total));
    }
    bool ReportPercent(const char* l1, const char* l2, float done, float total) override {
        return Keep(sink_.ReportPercent(l1, l2, done, total));
    }
    bool ReportCount(const char* l1, const char* l2, unsigned done, unsigned total) override {
        return Keep(sink_.ReportCount(l1, l2, done, total));
    }
    bool ReportUnknown(const char* l1, const char* l2) override { return Keep(sink_.ReportUnknown(l1, l2)); }
    void Restart() override { sink_.Restart(); }

private:
    bool Keep(bool go_on) {
        if (!go_on) stopped_ = true;
        return go_on;
    }
    ubrix::ProgressInterface& sink_;
    bool stopped_ = false;
};

}  // namespace

void ImageOperations::AdjustPixels(const std::string& configuration) {
    if (configuration.empty()) return;  // not even the guard
    OperationSteps steps;
    steps.compute = [this, &configuration](OperationRun& run) {
        using Pixels = ubrix::array2d<unsigned short>;
        // The raw image stays until the whole calibration has run: a stop at
        // any step, or a failure, leaves it as it was.
        ip::RasterImage<unsigned short> copy;
        static_cast<Pixels&>(copy) = static_cast<const Pixels&>(run.Image());
        std::optional<StopWatchingSink> watch;
        if (run.Progress()) watch.emplace(*run.Progress());
        CalibrateByConfiguration(copy, configuration.c_str(), &copy, watch ? &*watch : nullptr, host_.Messages());
        if (watch && watch->Stopped()) return;
        // Only the pixels: pixel sizes and records edited meanwhile stay.
        static_cast<Pixels&>(run.Image()).swap(static_cast<Pixels&>(copy));
    };
    RunOperation(host_, OperationRowId::AdjustPixels, steps);
}

}  // namespace operations

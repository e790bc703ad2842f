// An operation host that records, in order, every call the frame makes of it
// (lock, progress window, hourglass, display, notice, ...), with a progress
// sink whose reports can interrupt or run other commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/operations/operation_host.h"

namespace operations_test {

using Image = ip::RasterImage<unsigned short>;

// Stands in for the program around an image operation: it hands out the image, answers the guard
// and turns calls into short texts in one list. The progress sink and the message log keep a
// reference to the host and write to that same list, so the order holds across all three objects.
// Progress reports are counted instead of listed, and the callback given by a test decides whether
// the work goes on. The host must outlive the sinks it hands out.
class RecordingHost : public operations::OperationHost {
public:
    ip::RasterImage<unsigned short> image;
    bool allowed = true;
    // When false, CreateProgress returns null and records nothing.
    bool windows = true;  // whether a progress window can be made
    double pixel_size = 0;
    std::vector<std::string> events;
    // Called at each progress report with its number (from 1); false interrupts.
    std::function<bool(int)> on_report;
    // Not reset between operations, so a second run on the same host goes on counting.
    int reports = 0;

    bool ImageOperationsAllowed() const override { return allowed; }
    void AllowImageOperations(bool allow) override {
        // The flag really changes, so an operation started from within another meets the guard as
        // it would in the program.
        allowed = allow;
        events.push_back(allow ? "unlock" : "lock");
    }
    ip::RasterImage<unsigned short>& Image() override { return image; }
    void ShowImage() override { events.push_back("display"); }
    void Notify(operations::ChangeNotice notice) override {
        // Indexed by the number of the notice, so the order must follow ChangeNotice and its
        // values must stay within 0 to 2.
        static const char* const names[] = {"notice values", "notice geometry", "notice replaced"};
        events.push_back(names[int(notice)]);
    }
    std::unique_ptr<ubrix::ProgressInterface> CreateProgress() override {
        if (!windows) return nullptr;
        events.push_back("progress");
        return std::make_unique<Sink>(*this);
    }
    void ShowHourglass() override { events.push_back("hourglass"); }
    void RestoreCursor() override { events.push_back("cursor"); }
    void SaveCursor() override { events.push_back("save cursor"); }
    double GetPixelSize() const override { return pixel_size; }
    void SetPixelSize(double mm) override {
        pixel_size = mm;
        // The image holds the size multiplied by 1000, as a float: 0.05 is stored there as 50,
        // while pixel_size keeps 0.05.
        image.pixel_size_x = image.pixel_size_y = float(mm * 1000.0);
        // std::to_string writes six decimals, so 0.05 is recorded as "pixel size 0.050000".
        events.push_back("pixel size " + std::to_string(mm));
    }
    void Warning(const std::string& text) override { events.push_back("warning " + text); }
    // Errors and warnings of compute code, recorded as events.
    ubrix::MessagingInterface* Messages() override { return &messages_; }

    std::string Events() const {
        std::string all;
        // The separator goes in front of every event but the first, so the string has no trailing
        // comma to match.
        for (const std::string& e : events) all += (all.empty() ? "" : ", ") + e;
        return all;
    }

private:
    class MessageLog final : public ubrix::MessagingInterface {
    public:
        explicit MessageLog(RecordingHost& host) : host_(host) {}
        void Error(const char* text) override { host_.events.push_back(std::string("error ") + text); }
        void Warning(const char* text) override { host_.events.push_back(std::string("warning ") + text); }
        void Information(const char* text) override { host_.events.push_back(std::string("information ") + text); }

    private:
        RecordingHost& host_;
    };
    MessageLog messages_{*this};

    class Sink : public ubrix::ProgressInterface {
    public:
        explicit Sink(RecordingHost& host) : host_(host) {}
        // Recording the destruction lets a test see when the operation lets go of the sink, for
        // example before the display is refreshed.
        ~Sink() override { host_.events.push_back("sink deleted"); }
        // The five report kinds drop their texts and amounts and share one counter, so a test
        // cannot tell from the host which kind was used.
        bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return Report(); }
        bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return Report(); }
        bool ReportPercent(const char*, const char*, float, float) override { return Report(); }
        bool ReportCount(const char*, const char*, unsigned, unsigned) override { return Report(); }
        bool ReportUnknown(const char*, const char*) override { return Report(); }

    private:
        bool Report() {
            // Counted before the callback runs, so the first report is number 1 and an interrupted
            // report is counted too.
            const int n = ++host_.reports;
            // Without a callback the work is told to continue.
            return host_.on_report ? host_.on_report(n) : true;
        }
        RecordingHost& host_;
    };
};

}  // namespace operations_test

// The pixel-size calibrator window: the true size of an object marked in the
// profiler gives the pixel size. The rules are the calibrator model's
// (viewer/profiler/pixelsize_calibrator.h); the window forwards its events.
#pragma once

#include <memory>

#include "viewer/profiler/pixelsize_calibrator.h"
#include "viewer/widgets/tool_window.h"

class QLabel;
class QPushButton;
class TPixelSizeForm;
class TProfilerForm;
class VisualEditableFloat;

// Pixel-size calibrator; keeps no placement and does not follow the main window.
class TPixelsizeCalibratorForm : public ToolWindow {
public:
    // Over the program's host: the profiler and the pixel size window, which
    // LinkWindows gives (the profiler is made after this window).
    explicit TPixelsizeCalibratorForm(QWidget* main_window = nullptr);
    // Over a host of the caller's, which outlives the window.
    explicit TPixelsizeCalibratorForm(profiler::PixelsizeCalibratorHost& host);
    ~TPixelsizeCalibratorForm() override;
    // For the program's host only.
    void LinkWindows(TProfilerForm* profiler, TPixelSizeForm* pixel_size);

    // Recalibrates from the profiler's markers (nothing reported on failure).
    void Calibrate();

    // Stays where the profiler put it, beside its own window.
    bool FollowsMainWindow() const override { return false; }

    QLabel* Instruction = nullptr;
    VisualEditableFloat* IntendedSize = nullptr;
    QLabel* UnitsLabel = nullptr;
    QPushButton* CloseButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TPixelsizeCalibratorForm(std::unique_ptr<profiler::PixelsizeCalibratorHost> own,
                             profiler::PixelsizeCalibratorHost* host, QWidget* main_window = nullptr);
    class ProgramHost;
    std::unique_ptr<profiler::PixelsizeCalibratorHost> own_host_;
    ProgramHost* program_host_ = nullptr;  // own_host_ when it is the program's
    std::unique_ptr<profiler::PixelsizeCalibrator> model_;
};

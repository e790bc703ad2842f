// What the Image menu's handlers need of the main window: the LUT question
// and transform, the command road, the settings store, the image's size and
// the modal runs of the parameter dialogs (file dialogs go through the dialog
// service). The program gives the main window's; tests give a recording one.
#pragma once

#include <memory>

class Registrator;

namespace viewer {
class CommandRoad;
}

namespace dialogs {

class FftModel;
class LosRemovalModel;
class PixelArithmeticFields;
class PseudoPlastModel;
class ResizeModel;
class RunningWinModel;

class ImageMenuHost {
public:
    virtual ~ImageMenuHost() = default;

    // Asks whether to apply a non-linear value LUT first; false when linear.
    virtual bool AskApplyLutFirst() = 0;
    // Transform through the current LUT; reports its own failure, throws nothing.
    virtual void ApplyLut() = 0;
    // The lines' way: mirrored under "image processing", run, failures shown.
    virtual viewer::CommandRoad& Road() = 0;
    // May be null (nothing is read or written then).
    virtual Registrator* Settings() = 0;
    virtual unsigned ImageWidth() const = 0;
    virtual unsigned ImageHeight() const = 0;

    // Modal runs: the dialog shows the model placed at the cursor inside the
    // work area and returns when it has closed (the model's confirmed says how).
    virtual void RunDialog(ResizeModel& model) = 0;
    virtual void RunDialog(RunningWinModel& model) = 0;
    virtual void RunDialog(FftModel& model) = 0;
    virtual void RunDialog(PseudoPlastModel& model) = 0;
    virtual void RunDialog(LosRemovalModel& model) = 0;
    // Creates the pixel-arithmetic dialog, runs it and hands back its fields
    // after the close; null when no such dialog is available.
    virtual std::unique_ptr<PixelArithmeticFields> RunPixelArithmeticDialog() = 0;
};

// What the handlers raise when a dialog or the open dialog cannot be made.
extern const char* const kDialogCreationFailed;      // "GUI error: failed to create dialog window (low memory?)."
extern const char* const kOpenDialogCreationFailed;  // "GUI error: failed to create OpenDialog object (low memory?)."

}  // namespace dialogs

/*
 * Turns a choice in the Image menu into one command line and issues it over the host's command
 * road. Every handler ends up in Sequence, which fixes the order of LUT question, collecting, LUT
 * transform, issue and follow-up. The handlers differ mainly in the collect function they pass: a
 * fixed word, a file dialog, or a dialog over its own fields or model. Collect returns nothing to
 * end quietly, and throws to have its failure shown after the lead-in.
 */
#include "viewer/dialogs/image_menu_handlers.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "foundation/text_helpers.h"
#include "platform/dialog_service.h"
#include "services/registrator.h"
#include "shell/pixel_operation_words.h"
#include "shell/quote_file_name.h"
#include "viewer/core/command_road.h"
#include "viewer/dialogs/fft_model.h"
#include "viewer/dialogs/image_menu_host.h"
#include "viewer/dialogs/los_removal_model.h"
#include "viewer/dialogs/pixel_arithmetic_fields.h"
#include "viewer/dialogs/pseudo_plast_model.h"
#include "viewer/dialogs/resize_model.h"
#include "viewer/dialogs/running_win_model.h"

namespace dialogs {

// Both become the text of a std::runtime_error, so the user reads them after the lead-in in place
// of a bare std::bad_alloc.
const char* const kDialogCreationFailed = "GUI error: failed to create dialog window (low memory?).";
const char* const kOpenDialogCreationFailed = "GUI error: failed to create OpenDialog object (low memory?).";

namespace {

// The two newlines that end each lead-in set the error text apart from it.
const char* const kFilterLeadIn = "Failed to filter due to the following error:\n\n";
const char* const kFilteringLeadIn = "Failed to perform filtering due to the following error:\n\n";
const char* const kOperationLeadIn = "Failed to perform operation due to the following error:\n\n";
const char* const kRotateLeadIn = "Failed to rotate image due to the following error:\n\n";
const char* const kFlipLeadIn = "Failed to flip image due to the following error:\n\n";
const char* const kResizeLeadIn = "Failed to resize image due to the following error:\n\n";
const char* const kProceedLeadIn = "Failed to proceed due to the following error:\n\n";

// One command. Word and arguments stay apart because Issue takes them separately; args is empty
// for a command without parameters.
struct Line {
    std::string word;
    std::string args;
};

// The shared sequence: the LUT question first, then collect (a dialog or a
// file dialog; nothing ends the handler quietly), the LUT transform, the line
// and after (what follows a good run). Every failure is shown after lead_in.
void Sequence(ImageMenuHost& host, bool asks_lut, const char* lead_in,
              const std::function<std::optional<Line>()>& collect, const std::function<void()>& after = {}) {
    // The question and the dialogs run inside RunReported as well, so an exception from any step
    // skips the rest and is reported with lead_in.
    host.Road().RunReported(lead_in, [&] {
        // Only the answer is taken here. The transform waits until collect has delivered a line,
        // so cancelling a dialog leaves the image as it was. With asks_lut false the host is not
        // asked at all.
        const bool apply_lut = asks_lut && host.AskApplyLutFirst();
        const std::optional<Line> line = collect();
        if (!line) return;
        if (apply_lut) host.ApplyLut();
        host.Road().Issue(MirrorCategory::ImageProcessing, line->word, line->args);
        // Reached only when Issue has returned without throwing.
        if (after) after();
    });
}

// A model made for one run; running out of memory on the way is the
// dialog's creation failure.
template <class Model>
std::unique_ptr<Model> MakeDialog(ImageMenuHost& host) {
    try {
        return std::make_unique<Model>(host.Settings());
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(kDialogCreationFailed);
    }
}

// Returns the chosen name; the callers take an empty one as a cancelled dialog. The dialog is
// given the folder stored under setting, or an empty one when there are no settings.
std::string ChooseFile(const char* setting, Registrator* settings, const char* filters) {
    std::string folder;
    if (settings) settings->FetchString(setting, &folder);
    try {
        return platform::Dialogs().OpenFile(folder, platform::ParseFileFilters(filters));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(kOpenDialogCreationFailed);
    }
}

// Collect cannot decline here, so the command is issued unless an earlier step throws.
void NoDialog(ImageMenuHost& host, const char* word, bool asks_lut, const char* lead_in) {
    Sequence(host, asks_lut, lead_in, [&]() -> std::optional<Line> { return Line{word, ""}; });
}

void Convolve(ImageMenuHost& host) {
    const char* const kSetting = "convolution_kernel_dir";
    // Declared outside both lambdas, because collect fills it and the follow-up reads it to find
    // the folder.
    std::string file;
    Sequence(
        host, true, kFilteringLeadIn,
        [&]() -> std::optional<Line> {
            file = ChooseFile(kSetting, host.Settings(), "ASCII Convolution Kernels (*.txt)|*.txt|All files (*.*)|*.*");
            if (file.empty()) return std::nullopt;
            return Line{"convolve", QuoteFileName(file)};
        },
        // Only after a good convolution: a failing one keeps the folder.
        [&] {
            if (Registrator* s = host.Settings()) s->StoreString(kSetting, FolderOf(file));
        });
}

// The mean and the median share one dialog; median selects the caption and is passed on when the
// model builds its line.
void RunningFilter(ImageMenuHost& host, bool median) {
    Sequence(host, true, kFilteringLeadIn, [&]() -> std::optional<Line> {
        auto model = MakeDialog<RunningWinModel>(host);
        // The field's limit is signed while the image size is unsigned. A width of 4000 passes
        // unchanged, but one above 2147483647 is held at that value, as the cast alone would make
        // it negative.
        model->XSize.Max = std::int32_t(std::min<unsigned>(host.ImageWidth(), INT32_MAX));
        model->YSize.Max = std::int32_t(std::min<unsigned>(host.ImageHeight(), INT32_MAX));
        model->caption = median ? "Median Filter" : "Running Average Filter";
        host.RunDialog(*model);
        if (!model->confirmed) return std::nullopt;
        // The model supplies the command word as well as the arguments, which is why DialogItem
        // with its fixed word does not fit here.
        RunningWinModel::Line line = model->CommandLine(median);
        return Line{std::move(line.word), std::move(line.args)};
    });
}

// Each dialog names its flag its own way.
bool Confirmed(const ResizeModel& m) { return m.confirmed; }
bool Confirmed(const FftModel& m) { return m.ok; }
bool Confirmed(const PseudoPlastModel& m) { return m.ok; }
bool Confirmed(const LosRemovalModel& m) { return m.ok; }

// The path for models that share a shape: a constructor taking the settings, Arguments() giving an
// optional string, and a Confirmed overload. A further dialog needs these and a RunDialog overload
// in the host.
template <class Model>
void DialogItem(ImageMenuHost& host, const char* word, bool asks_lut, const char* lead_in,
                const std::function<void(Model&)>& prepare = {}) {
    Sequence(host, asks_lut, lead_in, [&]() -> std::optional<Line> {
        auto model = MakeDialog<Model>(host);
        // Runs before the dialog is shown, so whatever it sets is in place when the user starts to
        // type.
        if (prepare) prepare(*model);
        host.RunDialog(*model);
        if (!Confirmed(*model)) return std::nullopt;
        // A confirmed model can still have no arguments, as FftModel has none with an invalid
        // filter size; nothing is issued then.
        std::optional<std::string> args = model->Arguments();
        if (!args) return std::nullopt;
        return Line{word, std::move(*args)};
    });
}

}  // namespace

// The filters pass true to have the LUT question asked; the geometry items, from Rotate180 on,
// pass false. There is no default case, so a new item needs its own or the click does nothing.
void OnImageMenuItemClick(ImageMenuHost& host, ImageMenuItem item) {
    switch (item) {
        case ImageMenuItem::EnhanceDetails: return NoDialog(host, "enhance_details", true, kFilterLeadIn);
        case ImageMenuItem::ExtractDetails: return NoDialog(host, "extract_details", true, kFilterLeadIn);
        case ImageMenuItem::IsoAdaptiveDetails: return NoDialog(host, "isoadaptive_details", true, kFilterLeadIn);
        case ImageMenuItem::AnisoAdaptiveDetails: return NoDialog(host, "anisoadaptive_details", true, kFilterLeadIn);
        case ImageMenuItem::BesselFft: return DialogItem<FftModel>(host, "bessel_fft", true, kFilteringLeadIn);
        case ImageMenuItem::Convolve: return Convolve(host);
        case ImageMenuItem::RunningMean: return RunningFilter(host, false);
        case ImageMenuItem::RunningMedian: return RunningFilter(host, true);
        case ImageMenuItem::PseudoPlast:
            // The limits come from the current image, while the model's constructor is given only
            // the settings, so they are set in the prepare step.
            return DialogItem<PseudoPlastModel>(host, "pseudoplast", true, kFilteringLeadIn, [&](PseudoPlastModel& m) {
                m.SetImageLimits(host.ImageWidth(), host.ImageHeight());
            });
        case ImageMenuItem::SpotRemoval: return NoDialog(host, "spot_removal", true, kFilterLeadIn);
        case ImageMenuItem::LosRemoval: return DialogItem<LosRemovalModel>(host, "los_removal", true, kOperationLeadIn);
        case ImageMenuItem::Rotate180: return NoDialog(host, "rotate_180", false, kRotateLeadIn);
        case ImageMenuItem::Rotate90CW: return NoDialog(host, "rotate_90cw", false, kRotateLeadIn);
        case ImageMenuItem::Rotate90CCW: return NoDialog(host, "rotate_90ccw", false, kRotateLeadIn);
        case ImageMenuItem::FlipHorizontal: return NoDialog(host, "flip_horizontal", false, kFlipLeadIn);
        case ImageMenuItem::FlipVertical: return NoDialog(host, "flip_vertical", false, kFlipLeadIn);
        case ImageMenuItem::Resize: return DialogItem<ResizeModel>(host, "resize", false, kResizeLeadIn);
    }
}

void OnAdjustPixelsMenuItemClick(ImageMenuHost& host) {
    Sequence(host, false, kProceedLeadIn, [&]() -> std::optional<Line> {
        const char* const kSetting = "pixel_calibration_dir";
        const std::string file =
            ChooseFile(kSetting, host.Settings(), "Pixel Calibrations (*.txt)|*.txt|All files (*.*)|*.*");
        // Returns before the store below, so cancelling keeps the remembered folder.
        if (file.empty()) return std::nullopt;
        // Before the run, so a failing calibration still remembers it.
        if (Registrator* s = host.Settings()) s->StoreString(kSetting, FolderOf(file));
        return Line{"adjust_pixels", QuoteFileName(file)};
    });
}

// With a comma as the user's decimal separator, scalar text "1,5", scale "1" and offset "0" give
// the operation word followed by " scalar 1.5 1 0".
std::string PixelArithmeticArguments(const PixelArithmeticFields& fields) {
    const int operation = fields.SelectedOperation();
    // Guards the array access below. The empty result tells the menu handler that there is nothing
    // to issue.
    if (operation < 0 || operation >= int(PixelOperationWords.size())) return {};
    // Takes the text by value, so the separator is replaced in a copy.
    const auto number = [](std::string text) {
        DecimalSeparatorToPoint(text);
        return text;
    };
    std::string args = PixelOperationWords[std::size_t(operation)];
    // Random is tested before image, and scalar is what remains, so exactly one operand goes into
    // the line.
    if (fields.RndChecked()) {
        args += " random " + number(fields.SigmaText());
    } else if (fields.ImageChecked()) {
        args += " image " + QuoteFileName(fields.ImageNameText());
    } else {
        args += " scalar " + number(fields.ScalarText());
    }
    return args + " " + number(fields.NormalizationScaleText()) + " " + number(fields.NormalizationOffsetText());
}

void OnPixelArithmeticsMenuClick(ImageMenuHost& host) {
    Sequence(host, true, kOperationLeadIn, [&]() -> std::optional<Line> {
        std::unique_ptr<PixelArithmeticFields> dialog;
        // The host makes this dialog itself, so MakeDialog's translation of std::bad_alloc is
        // repeated here.
        try {
            dialog = host.RunPixelArithmeticDialog();
        } catch (const std::bad_alloc&) {
            throw std::runtime_error(kDialogCreationFailed);
        }
        // An unavailable dialog and a cancelled one end alike, with no message.
        if (!dialog || !dialog->confirmed()) return std::nullopt;
        std::string args = PixelArithmeticArguments(*dialog);
        if (args.empty()) return std::nullopt;
        return Line{"pixel_arithmetics", std::move(args)};
    });
}

}  // namespace dialogs

/*
 * Shows the calibration instruction and the size editor, and passes show, hide and editor-exit
 * events to the calibrator model. The model acts through a host: either ProgramHost, which the
 * window owns, or one that the caller supplies. Both public constructors delegate to the private
 * one, which builds the widgets first and then the model over the size editor. While the window is
 * shown, direct input of the pixel size is disabled, and hiding the window enables it again.
 */
#include "viewer/profiler/pixelsize_calibrator_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <utility>

#include "controls/visual_editable_float.h"
#include "services/messaging.h"
#include "viewer/core/failure_boundary.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/profiler/profiler_form.h"

// The profiler and the pixel size window the program links, each reached
// while it exists.
class TPixelsizeCalibratorForm::ProgramHost final : public profiler::PixelsizeCalibratorHost {
public:
    // A QPointer becomes null when its widget is destroyed, so either window may go before this
    // one. The methods below test it at each call.
    QPointer<TProfilerForm> profiler;
    QPointer<TPixelSizeForm> pixel_size;

    const measurement::Profile* ProfilerProfile() override {
        return profiler ? profiler->Model().BoundProfile() : nullptr;
    }
    controls::EditableFloatModel* PixelSizeEditor() override { return pixel_size ? pixel_size->PixelSize : nullptr; }
    void UpdatePixelSizeText() override {
        if (pixel_size) pixel_size->PixelSize->UpdateText();
    }
    void ApplyPixelSizeEditor() override {
        if (pixel_size) pixel_size->OnPixelsizeChange(true);
    }
    // The spectrum switch is locked together with the editor and the button, because Calibrate
    // refuses a profile that shows its spectrum.
    void EnableDirectInput(bool on) override {
        if (pixel_size) pixel_size->PixelSize->setEnabled(on);
        if (profiler) {
            profiler->Model().EnableCalibrateButton(on);
            profiler->FTCheckBox->setEnabled(on);
        }
    }
};

namespace {

// Runs f inside the failure boundary with the program's messaging as receiver. AppMessaging is
// dereferenced here, so it must be set before an event reaches the window.
template <class F>
void Reported(F&& f) {
    viewer::RunReported(*AppMessaging, nullptr, std::forward<F>(f));
}

}  // namespace

TPixelsizeCalibratorForm::TPixelsizeCalibratorForm(QWidget* main_window)
    : TPixelsizeCalibratorForm(std::make_unique<ProgramHost>(), nullptr, main_window) {
    // The host has been moved into own_host_ by now, so the typed pointer is taken from there. It
    // owns nothing; own_host_ deletes the object.
    program_host_ = static_cast<ProgramHost*>(own_host_.get());
}

void TPixelsizeCalibratorForm::LinkWindows(TProfilerForm* profiler, TPixelSizeForm* pixel_size) {
    // A window over a caller's host has nothing to link, and the call does nothing.
    if (!program_host_) return;
    program_host_->profiler = profiler;
    program_host_->pixel_size = pixel_size;
}

TPixelsizeCalibratorForm::TPixelsizeCalibratorForm(profiler::PixelsizeCalibratorHost& host)
    : TPixelsizeCalibratorForm(nullptr, &host) {}

// One of own and host is given and the other is null; host wins if it is set.
TPixelsizeCalibratorForm::TPixelsizeCalibratorForm(std::unique_ptr<profiler::PixelsizeCalibratorHost> own,
                                                   profiler::PixelsizeCalibratorHost* host, QWidget* main_window)
    : ToolWindow("Pixel Size Calibrator", 263, 132, main_window), own_host_(std::move(own)) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    auto* layout = new QGridLayout(this);
    // The whole instruction is shown, in its own lines where the window is
    // wide enough for them and wrapped where it is not.
    Instruction = new QLabel(QString::fromUtf8(profiler::kCalibratorInstruction), this);
    Instruction->setTextFormat(Qt::PlainText);
    Instruction->setWordWrap(true);
    int widest = 0;
    for (const QString& line : Instruction->text().split(QLatin1Char('\n')))
        widest = std::max(widest, Instruction->fontMetrics().horizontalAdvance(line));
    // The longest line sets the minimum width, capped at 60 average characters. With an average of
    // 7 pixels the cap is 420, so a longest line of 300 gives 301, while one of 500 gives 420 and
    // is wrapped at that width.
    Instruction->setMinimumWidth(std::min(widest + 1, 60 * Instruction->fontMetrics().averageCharWidth()));
    IntendedSize = new VisualEditableFloat(this);
    IntendedSize->setToolTip(QStringLiteral("true object size (mm)"));
    UnitsLabel = new QLabel(QStringLiteral("mm"), this);
    CloseButton = new QPushButton(QStringLiteral("Finish Calibration"), this);
    CloseButton->setToolTip(QStringLiteral("close this window and finish calibration"));
    layout->addWidget(Instruction, 0, 0, 1, 3);
    layout->addWidget(IntendedSize, 1, 0);
    layout->addWidget(UnitsLabel, 1, 1);
    layout->addWidget(CloseButton, 1, 2);
    IntendedSize->Loaded();
    model_ = std::make_unique<profiler::PixelsizeCalibrator>(host ? *host : *own_host_, *IntendedSize);
    // The model's constructor has just set the editor's limits and value, so the shown text is
    // brought up to date after it.
    IntendedSize->UpdateText();
    IntendedSize->OnExit = [this] { Reported([&] { model_->OnIntendedSizeChange(); }); };
    // Hiding is enough to finish: hideEvent then gives direct input back, and the window can be
    // shown again.
    QObject::connect(CloseButton, &QPushButton::clicked, this, [this] { hide(); });
}

TPixelsizeCalibratorForm::~TPixelsizeCalibratorForm() {
    // The editor outlives the model while the widget tree is torn down.
    IntendedSize->OnExit = nullptr;
}

void TPixelsizeCalibratorForm::Calibrate() {
    Reported([&] { model_->Calibrate(); });
}

void TPixelsizeCalibratorForm::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Spontaneous events come from the window system, for example on minimising and restoring.
    // They are skipped so that direct input follows just the program's own showing and hiding.
    if (!event->spontaneous()) Reported([&] { model_->OnFormShow(); });
}

void TPixelsizeCalibratorForm::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) Reported([&] { model_->OnFormHide(); });
    ToolWindow::hideEvent(event);
}

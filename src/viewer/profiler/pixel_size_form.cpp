/*
 * Lays out the pixel size and SRb editors and turns a changed value into a command line. Leaving
 * an editor runs OnPixelsizeChange or OnBsrChange, which asks PixelSizeEditors for the command's
 * arguments and issues the command when it gets some. Key presses go to the same PixelSizeEditors
 * object, and both kinds of event run inside the road's RunReported.
 */
#include "viewer/profiler/pixel_size_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "controls/visual_editable_float.h"
#include "services/registrator.h"
#include "viewer/core/command_road.h"

TPixelSizeForm::TPixelSizeForm(viewer::CommandRoad& road, QWidget* main_window)
    : ToolWindow("Pixel Size Direct Input", 300, 100, main_window), road_(road) {
    KeepPlacement({.prefix = "pixelsize_panel"});
    auto* layout = new QGridLayout(this);
    PixelSize = new VisualEditableFloat(this);
    BasicSR = new VisualEditableFloat(this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    layout->addWidget(new QLabel(QStringLiteral("Pixel size:"), this), 0, 0);
    layout->addWidget(PixelSize, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("mm"), this), 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Basic spatial resolution (SRb):"), this), 1, 0);
    layout->addWidget(BasicSR, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("mm"), this), 1, 2);
    layout->addWidget(CloseButton, 2, 1);
    // The callback receives a model, not a widget, so the address tells which editor is meant.
    // PixelSize is converted to its model base before the comparison, because that base part need
    // not start where the widget does.
    editors_ = std::make_unique<PixelSizeEditors>(*PixelSize, *BasicSR, [this](controls::EditableFloatModel& e) {
        (&e == static_cast<controls::EditableFloatModel*>(PixelSize) ? PixelSize : BasicSR)->UpdateText();
    });
    PixelSize->Loaded();
    BasicSR->Loaded();
    PixelSize->OnExit = [this] { OnPixelsizeChange(true); };
    BasicSR->OnExit = [this] { OnBsrChange(true); };
    PixelSize->OnKeyPress = [this](char&) {
        road_.RunReported(nullptr, [this] { editors_->OnEditKeyPress(*PixelSize); });
    };
    BasicSR->OnKeyPress = [this](char&) { road_.RunReported(nullptr, [this] { editors_->OnEditKeyPress(*BasicSR); }); };
    QObject::connect(CloseButton, &QPushButton::clicked, this, [this] { close(); });
}

TPixelSizeForm::~TPixelSizeForm() = default;

// The calibrator's host calls this too, with true, after a computed value was put into PixelSize,
// so a calibrated size takes the same route as a typed one.
void TPixelSizeForm::OnPixelsizeChange(bool from_user) {
    road_.RunReported(nullptr, [&] {
        // No arguments means that there is nothing to send, and no command goes out.
        if (auto args = editors_->OnPixelsizeChange(from_user))
            road_.IssueReported(MirrorCategory::OtherCommands, "set_pixelsize", *args);
    });
}

void TPixelSizeForm::OnBsrChange(bool from_user) {
    road_.RunReported(nullptr, [&] {
        if (auto args = editors_->OnBsrChange(from_user))
            road_.IssueReported(MirrorCategory::OtherCommands, "set_basicspatialresolution", *args);
    });
}

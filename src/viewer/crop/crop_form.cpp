/*
 * Connects the crop window's widgets to a CropModel, which holds the rectangle and decides what is
 * valid. The nested Host is the model's way back: through it the model reads the image and
 * display, refreshes the edits and button, issues the command and closes the form. Leaving an edit
 * or clicking Crop enters the model through the command road's RunReported, so that failures are
 * shown there. Cancel and a successful crop both end in closeEvent, which runs on_close.
 */
#include "viewer/crop/crop_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/range_edit_grid.h"
#include "controls/visual_editable_int.h"
#include "foundation/constants.h"
#include "services/registrator.h"
#include "viewer/core/command_road.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/region_xor.h"
#include "viewer/widgets/main_window_parts.h"

class TCropForm::Host final : public crop::CropHost {
public:
    Host(TCropForm& form, viewer::CommandRoad& road, const RegionXor* region_xor)
        : form_(form), road_(road), region_xor_(region_xor) {}

    // The form's public image and display pointers are read at each call, so they may be set or
    // changed after construction; the model handles null.
    const ip::RasterImage<unsigned short>* Image() override { return form_.image; }
    GlimmetModel* Display() override { return form_.display; }
    void InvalidateDisplay() override {
        if (form_.display) form_.display->UpdateVideo();
    }
    bool DisplayDrawsRectangleInXor() override { return region_xor_ && region_xor_->DrawsDraggedFrame(); }
    void ShowEdits() override { controls::ShowRangeEdits(form_.RangeEdits()); }
    void EnableCrop(bool on) override { form_.CropButton->setEnabled(on); }
    bool IssueCommand(const std::string& word, const std::string& args) override {
        return road_.IssueRunFailureShown(MirrorCategory::ImageProcessing, word, args);
    }
    viewer::CommandRoad& Road() { return road_; }
    void Close() override { form_.close(); }

private:
    TCropForm& form_;
    viewer::CommandRoad& road_;
    const RegionXor* region_xor_;
};

TCropForm::TCropForm(const MainWindowParts& main) : ToolWindow("Crop to window", 195, 102, main.main_window) {
    KeepPlacement({.prefix = "cropping_panel"});
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    const controls::RangeEditWidgets range = controls::AddRangeEdits(*this, *grid, QStringLiteral("X"), QStringLiteral("Y"));
    // RangeEdits() is put together from these six fields, so they must be set before the exits are
    // installed below.
    xStart = range.x_start, xSize = range.x_size, xEnd = range.x_end;
    yStart = range.y_start, ySize = range.y_size, yEnd = range.y_end;
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    CropButton = new QPushButton(QStringLiteral("Crop"), this);
    CropButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(CropButton);
    buttons->addWidget(CancelButton);

    // The model keeps a reference to the host, so the host is made first; as host_ is also
    // declared first, it is destroyed last.
    host_ = std::make_unique<Host>(*this, *main.road, main.region_xor);
    model_ = std::make_unique<crop::CropModel>(*host_, crop::CropEdits{*xStart, *xSize, *xEnd, *yStart, *ySize, *yEnd});

    controls::SetRangeEditExits<crop::CropEdit>(RangeEdits(), [this](crop::CropEdit which) {
        host_->Road().RunReported(nullptr, [&] { model_->OnSetupChange(which); });
    });
    // The model shows a refusal of the command itself; what else fails (a
    // refused mirror, memory) the road shows, as for the edits.
    connect(CropButton, &QPushButton::clicked, this,
            [this] { host_->Road().RunReported(nullptr, [&] { model_->OnCropButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { model_->OnCancelButtonClick(); });
    // Comes last because the reset shows the edits and disables CropButton through the host, which
    // needs all those widgets in place.
    model_->ResetWindow();
}

TCropForm::~TCropForm() {
    // The exits call host_ and model_, which are destroyed right after this body and before the
    // base class; clearing them keeps a late exit from reaching a dead model.
    controls::ClearRangeEditExits(RangeEdits());
}

void TCropForm::ResetWindow() { model_->ResetWindow(); }

void TCropForm::UpdateLimits() { model_->UpdateLimits(); }

void TCropForm::SetWindow(int x0, int y0, int x1, int y1) { model_->SetWindow(x0, y0, x1, y1); }

TCropForm::Window TCropForm::Corners() const { return {model_->x0, model_->y0, model_->x1, model_->y1}; }

// The model's own flag is left alone: after off, a later on enables the button again only if the
// model still holds a valid rectangle.
void TCropForm::EnableCrop(bool on) { CropButton->setEnabled(on && model_->CropEnabled()); }

void TCropForm::ImageReplaced() {
    // The image pointer must already be the new one, since UpdateLimits reads its size; with no
    // image the rectangle is still cleared and the old limits stay.
    ResetWindow();
    UpdateLimits();
}

bool TCropForm::DrawOverlay(viewer::MouseMode mode, viewer::OverlayCanvas& canvas) {
    if (mode != viewer::MouseMode::Cropping) return false;
    canvas.DrawImageRect(model_->x0, model_->y0, model_->x1, model_->y1);
    return true;
}

void TCropForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (on_close) host_->Road().RunReported(nullptr, on_close);
}

/*
 * Builds the densitometry window's controls and connects them to a PenetrameterModel, which holds
 * the logic. Edits, boxes and buttons call the model through Guarded; the model reaches back
 * through Host, which reads the form's current image and region and updates the widgets, the
 * display and the command road. Mouse and command calls from outside go to the model directly.
 * Image, LUT and display are borrowed pointers that stay null until Attach.
 */
#include "viewer/penetrameter/penetrameter_form.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "placement/window_placement.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "shell/command_log.h"
#include "shell/penetrameter_commands.h"
#include "viewer/core/command_road.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/region_xor.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/widgets/main_window_parts.h"

// Reads the form's fields anew at each call and keeps no copy, so an image or display set later by
// Attach is seen without rebuilding the host or the model.
class TPenetrameterForm::Host final : public penetrameter::PenetrameterHost, public shell::CommandLog {
public:
    Host(TPenetrameterForm& form, viewer::CommandRoad& road) : form_(form), road_(road) {}

    // Null until Attach has run, as is the LUT.
    const measurement::Image16* Image() override { return form_.image_; }
    const measurement::ValueLut* Lut() override { return form_.lut_; }
    bool HasDisplay() override { return form_.display_ != nullptr; }
    void RepaintDisplay() override {
        if (form_.display_) form_.display_->update();
    }
    void DrawRegionXor(int index) override {
        // The region is looked up by index each time, because the list may have changed since the
        // last call. An index that no longer resolves draws nothing.
        const measurement::ROI* roi = form_.regions_.Region(index);
        if (roi && form_.region_xor_) form_.region_xor_->DrawRegion(*roi);
    }
    // An edit added to the form must also join one of these two lists, or it keeps its old text
    // when the model asks for a refresh.
    void ShowEdits() override {
        for (VisualEditableFloat* e : {form_.AttenuationCoefficient, form_.AttenuationCoefficientPrecision,
                                       form_.RefThickness, form_.RefThicknessPrecision, form_.MesThickness,
                                       form_.MesThicknessPrecision})
            e->UpdateText();
        for (VisualEditableInt* e : {form_.RefX, form_.RefY, form_.RefSize, form_.MesX, form_.MesY, form_.MesSize})
            e->UpdateText();
    }
    // In estimation mode µ is the result and the measured thickness is typed in; otherwise it is
    // the other way round. The reference thickness can be edited in both modes.
    void ShowMode(bool estimation) override {
        // The mode's result pair is read-only and bold.
        const auto style = [](VisualEditableFloat* e, bool result) {
            e->setReadOnly(result);
            // Changing a copy of the current font keeps its family and size.
            QFont f = e->font();
            f.setBold(result);
            e->setFont(f);
        };
        style(form_.AttenuationCoefficient, estimation);
        style(form_.AttenuationCoefficientPrecision, estimation);
        style(form_.MesThickness, !estimation);
        style(form_.MesThicknessPrecision, !estimation);
    }
    void ShowChecked(penetrameter::Box box, bool on) override {
        QCheckBox* b = box == penetrameter::Box::estimation ? form_.AttenuationCalcCheckBox : form_.OSDCheckBox;
        // setChecked emits toggled, which would call the model's OnBoxToggled as if the user had
        // clicked. The blocker holds the signal back until this method returns.
        const QSignalBlocker blocker(b);
        b->setChecked(on);
    }
    void EnableRecall(bool on) override { form_.RecallButton->setEnabled(on); }
    void MirrorCommand(const std::string& word, const std::string& args) override {
        road_.MirrorOnly(MirrorCategory::OtherCommands, word, args);
    }
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        road_.Log(word, args, groupable);
    }
    // Text sent this way is dropped.
    void AppendText(const std::string&) override {}
    bool RepresentationCommandsShown() const override { return true; }
    void IssueCommand(const std::string& word, const std::string& args) override {
        road_.Issue(MirrorCategory::OtherCommands, word, args);
    }
    void ShowMessage(const std::string& text) override {
        // Without a messaging service the text is lost and nothing else fails.
        if (AppMessaging) AppMessaging->Error(text.c_str());
    }
    Registrator* Store() override { return AppRegistrator; }
    // Hides the window and does not destroy it, so the model and its bound region are still there
    // at the next show.
    void Close() override { form_.hide(); }

private:
    TPenetrameterForm& form_;
    viewer::CommandRoad& road_;
};

namespace {

// The parent owns the edit, as usual in Qt, so the form never deletes it. Seven characters allow
// values from -999999 to 9999999.
VisualEditableInt* NewIntEdit(QWidget* parent) {
    auto* e = new VisualEditableInt(parent);
    e->setMaxLength(7);
    e->Loaded();
    return e;
}

VisualEditableFloat* NewFloatEdit(QWidget* parent, const char* hint = nullptr) {
    auto* e = new VisualEditableFloat(parent);
    // Without a hint the edit has no tooltip.
    if (hint) e->setToolTip(QString::fromUtf8(hint));
    e->Loaded();
    return e;
}

// The thickness pairs share their grid columns with the short area editors:
// room for a result such as "-1234.56" in bold, which they may show.
void FitThickness(VisualEditableFloat* e) {
    QFont bold = e->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Two average characters are added to the sample's width: a text of 60 pixels with an average
    // of 7 gives 74. It is only a minimum, so the layout may still widen the edit. It is measured
    // once, and ShowMode can later switch to bold without resizing.
    e->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("-1234.56")) + 2 * metrics.averageCharWidth());
}

// Captions contain µ and ±, which take more than one byte in UTF-8, so this source must stay in
// that encoding.
QLabel* NewLabel(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

template <class F>
void TPenetrameterForm::Guarded(F&& f) {
    // Qt does not support exceptions leaving a slot, so every handler set in ConnectHandlers runs
    // through here. SetRoi, Recalculate and the mouse methods do not, so a failure there reaches
    // their caller.
    road_.RunReported(nullptr, std::forward<F>(f));
}

// The region list and the road are kept as references and must outlive the form. main.road is
// dereferenced here and so must not be null, whereas region_xor may be.
TPenetrameterForm::TPenetrameterForm(roi_list::RegionAccess& regions, const MainWindowParts& main)
    : ToolWindow("Penetrameter", 341, 222, main.main_window), regions_(regions), road_(*main.road), region_xor_(main.region_xor) {
    // The keys read in LoadUnboundPlacement begin with this same prefix; change them together.
    KeepPlacement({.prefix = "penetrameter_panel"});
    auto* layout = new QVBoxLayout(this);
    BuildAttenuationPanel(*layout);
    BuildAreaPanels(*layout);
    BuildBottomRow(*layout);
    MakeModel();
    ConnectHandlers();
    // Comes last, when the controls already exist, and guarded so that a failed read of the stored
    // position does not stop the window from being built.
    Guarded([&] { LoadUnboundPlacement(AppRegistrator); });
}

// µ and its sigma, the estimation mode and the default.
void TPenetrameterForm::BuildAttenuationPanel(QVBoxLayout& layout) {
    KnownAbsorbsionCoefficientPanel = new QWidget(this);
    // Widgets added to this grid become children of the panel, although they are created with the
    // form as parent. Hiding or disabling the panel therefore acts on all of them.
    auto* mu_grid = new QGridLayout(KnownAbsorbsionCoefficientPanel);
    AttenuationCoefficientLabel = NewLabel("Effective attenuation coefficient (µ, 1/mm) :", this);
    AttenuationCoefficient = NewFloatEdit(this);
    PlusMinusLabel1 = NewLabel("±", this);
    AttenuationCoefficientPrecision = NewFloatEdit(this, "standard variation (sigma) of the attenuation coefficient");
    AttenuationCalcCheckBox = new QCheckBox(QString::fromUtf8("µ-estimation mode"), this);
    SetDefaultAttenuationKButton = new QPushButton(QStringLiteral("->  Default"), this);
    // The caption spans the three columns that hold value, sign and sigma below it.
    mu_grid->addWidget(AttenuationCoefficientLabel, 0, 0, 1, 3);
    mu_grid->addWidget(AttenuationCoefficient, 1, 0);
    mu_grid->addWidget(PlusMinusLabel1, 1, 1);
    mu_grid->addWidget(AttenuationCoefficientPrecision, 1, 2);
    mu_grid->addWidget(AttenuationCalcCheckBox, 2, 0);
    mu_grid->addWidget(SetDefaultAttenuationKButton, 2, 2);
    layout.addWidget(KnownAbsorbsionCoefficientPanel);
}

// The reference area and the measurement area: position, size and thickness each.
void TPenetrameterForm::BuildAreaPanels(QVBoxLayout& layout) {
    // The pointers come in by reference, so the lambda fills the form's own members. Both areas
    // share this one layout, and a change to it shows in both.
    const auto area_panel = [this, &layout](QWidget*& panel, QLabel*& position_label, const char* position_text,
                                            VisualEditableInt*& x, VisualEditableInt*& y, VisualEditableInt*& size,
                                            QLabel*& thickness_label, const char* thickness_text,
                                            VisualEditableFloat*& thickness, QLabel*& plus_minus,
                                            VisualEditableFloat*& sigma, const char* sigma_hint) {
        panel = new QWidget(this);
        auto* grid = new QGridLayout(panel);
        position_label = NewLabel(position_text, this);
        x = NewIntEdit(this);
        y = NewIntEdit(this);
        size = NewIntEdit(this);
        thickness_label = NewLabel(thickness_text, this);
        thickness = NewFloatEdit(this);
        plus_minus = NewLabel("±", this);
        sigma = NewFloatEdit(this, sigma_hint);
        // Both edits of a pair are fitted because ShowMode sets value and sigma in bold together.
        // The reference pair never turns bold but gets the same width, which keeps the two panels
        // alike.
        FitThickness(thickness);
        FitThickness(sigma);
        grid->addWidget(position_label, 0, 0);
        grid->addWidget(x, 0, 1);
        grid->addWidget(y, 0, 2);
        grid->addWidget(size, 0, 3);
        grid->addWidget(thickness_label, 1, 0);
        grid->addWidget(thickness, 1, 1);
        grid->addWidget(plus_minus, 1, 2);
        grid->addWidget(sigma, 1, 3);
        layout.addWidget(panel);
    };
    // Several parameters share a type, so swapping two of them would still compile; keep the order
    // x, y, size.
    area_panel(KnownBaseWallthicknessPanel, ReferenceAreaPositioningLabel, "Reference area (x/y/size) :", RefX, RefY,
               RefSize, ReferenceThicknessLabel, "Reference thickness (mm) :", RefThickness, PlusMinusLabel2,
               RefThicknessPrecision, "standard variation (sigma) of the reference thickness");
    area_panel(PittPanel, MeasurementAreaPositioningLabel, "Measurement area (x/y/size) :", MesX, MesY, MesSize,
               EstimatedThicknessLabel, "Measured thickness (mm) :", MesThickness, PlusMinusLabel3,
               MesThicknessPrecision, "standard variation (sigma) of the measured thickness");
}

void TPenetrameterForm::BuildBottomRow(QVBoxLayout& layout) {
    auto* bottom = new QHBoxLayout;
    layout.addLayout(bottom);
    MemButton = new QPushButton(QStringLiteral("Mem"), this);
    RecallButton = new QPushButton(QStringLiteral("Recall"), this);
    // Stays off until the model calls EnableRecall.
    RecallButton->setEnabled(false);
    OSDCheckBox = new QCheckBox(QStringLiteral("OSD"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(MemButton);
    bottom->addWidget(RecallButton);
    bottom->addWidget(OSDCheckBox);
    // Takes up the spare width, which puts Close at the right edge.
    bottom->addStretch();
    bottom->addWidget(CloseButton);
}

// The model binds the edits, so it comes once they all exist.
void TPenetrameterForm::MakeModel() {
    // The host must exist before the model that refers to it. It is also declared first in the
    // class, so on destruction the model goes before its host.
    host_ = std::make_unique<Host>(*this, road_);
    // The edits are matched by position, and neighbours have the same type, so a swapped pair
    // would compile and bind the wrong value.
    model_ = std::make_unique<penetrameter::PenetrameterModel>(
        *host_, regions_,
        penetrameter::PenetrameterEdits{*AttenuationCoefficient, *AttenuationCoefficientPrecision, *RefX, *RefY,
                                        *RefSize, *RefThickness, *RefThicknessPrecision, *MesX, *MesY, *MesSize,
                                        *MesThickness, *MesThicknessPrecision},
        penetrameter::AttenuationDefaults{default_attenuation_k, default_attenuation_k_precision});
    // Runs before the handlers are connected, so filling the edits cannot call back into the
    // model.
    host_->ShowEdits();
    // Starts in measuring mode, which agrees with the estimation box being unchecked at first.
    host_->ShowMode(false);
}

// Needs the finished model, since every handler dereferences model_.
void TPenetrameterForm::ConnectHandlers() {
    using penetrameter::FloatEdit;
    const std::pair<VisualEditableFloat*, FloatEdit> float_edits[] = {
        {AttenuationCoefficient, FloatEdit::attenuation},
        {AttenuationCoefficientPrecision, FloatEdit::attenuation_precision},
        {RefThickness, FloatEdit::ref_thickness},
        {RefThicknessPrecision, FloatEdit::ref_thickness_precision},
        {MesThickness, FloatEdit::mes_thickness},
        {MesThicknessPrecision, FloatEdit::mes_thickness_precision}};
    // Each handler copies its own which, because the loop variable is gone by the time an edit is
    // left. The copy is named in the capture since C++17 lambdas cannot capture a structured
    // binding directly.
    for (const auto& [edit, which] : float_edits)
        edit->OnExit = [this, which = which] { Guarded([&] { model_->OnEditorExit(which); }); };
    // All six geometry edits share one handler that is not told which of them changed.
    for (VisualEditableInt* e : {RefX, RefY, RefSize, MesX, MesY, MesSize})
        e->OnExit = [this] { Guarded([&] { model_->OnChangeOfGeometryGUI(); }); };
    // toggled also fires when code changes the box, not just on a click, which is why ShowChecked
    // blocks it.
    connect(AttenuationCalcCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { Guarded([&] { model_->OnBoxToggled(penetrameter::Box::estimation, on); }); });
    connect(OSDCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { Guarded([&] { model_->OnBoxToggled(penetrameter::Box::osd, on); }); });
    connect(SetDefaultAttenuationKButton, &QPushButton::clicked, this,
            [this] { Guarded([&] { model_->OnSetDefaultAttenuationKButtonClick(); }); });
    connect(MemButton, &QPushButton::clicked, this, [this] { Guarded([&] { model_->OnMemButtonClick(); }); });
    connect(RecallButton, &QPushButton::clicked, this, [this] { Guarded([&] { model_->OnRecallButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Guarded([&] { model_->OnCloseButtonClick(); }); });
}

TPenetrameterForm::~TPenetrameterForm() {
    // The model is destroyed with the form's members, but the child widgets live on until the base
    // class destructor. An edit that loses focus in between would call a handler on a model that
    // is gone.
    for (VisualEditableFloat* e : {AttenuationCoefficient, AttenuationCoefficientPrecision, RefThickness,
                                   RefThicknessPrecision, MesThickness, MesThicknessPrecision})
        e->OnExit = nullptr;
    for (VisualEditableInt* e : {RefX, RefY, RefSize, MesX, MesY, MesSize}) e->OnExit = nullptr;
    // The boxes get the same treatment; only their connections to this form are cut.
    disconnect(AttenuationCalcCheckBox, nullptr, this, nullptr);
    disconnect(OSDCheckBox, nullptr, this, nullptr);
}

void TPenetrameterForm::Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut,
                               Glimmet* display) {
    // All three are stored before the recalculation, because the model fetches them through the
    // host while it runs. The form does not own them.
    image_ = image;
    lut_ = lut;
    display_ = display;
    model_->Recalculate();
}

void TPenetrameterForm::SetRoi(int index) { model_->SetRoi(index); }
void TPenetrameterForm::Recalculate() { model_->Recalculate(); }

bool TPenetrameterForm::ExecuteCommand(const std::string& line, std::string* reply) {
    // A fresh interpreter serves each line, so anything that must last from one command to the
    // next has to be kept in the model or the form.
    return shell::PenetrameterInterpreter(*model_, host_.get()).ExecuteCommand(line, reply);
}

// Coordinates go on as they come, with no range check on this side.
void TPenetrameterForm::SetGeometry(int ref_x, int ref_y, int mes_x, int mes_y) {
    model_->SetGeometry(ref_x, ref_y, mes_x, mes_y);
}
void TPenetrameterForm::MoveReference(int x, int y) { model_->MoveReference(x, y); }
void TPenetrameterForm::MoveMeasurement(int x, int y) { model_->MoveMeasurement(x, y); }

// Before Attach no display is bound and the stored offsets count from (0, 0):
// the hidden window stands at them until its first show places it against
// the main window.
void TPenetrameterForm::LoadUnboundPlacement(Registrator* store) {
    // Without a store the window stays where it is.
    if (!store) return;
    // Empty means no stored value, which differs from a stored 0. Either offset may be missing
    // without the other.
    std::optional<int> top, left;
    int v = 0;
    // v is shared by both reads and taken over only after a successful fetch, so a failed one
    // cannot pass on the other's number.
    if (store->FetchInt("penetrameter_panel_top", &v)) top = v;
    if (store->FetchInt("penetrameter_panel_left", &v)) left = v;
    const FormPlacement frame = FrameAtOffsets(FrameRectOf(this), std::nullopt, left, top);
    MoveFrameTo(this, frame.left, frame.top);
    // Follows the move because it judges the place the window now has; a position saved with
    // another screen layout may lie out of sight.
    KeepFormInWorkArea(this);
}

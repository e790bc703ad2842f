/*
 * Lays out the controls of a window statistics panel and connects them to a
 * statistics::StatisticsModel. Clicks and edit exits go through Guarded into the model, which
 * answers through the nested Host: it reads the attached image, LUT and display there and hands
 * back results and commands. The model works directly on the form's edits, so these are built
 * before it and must outlive it. The basic spatial resolution may belong to another editor, which
 * this form copies before it calculates.
 */
#include "viewer/statistics/statistics_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

#include "controls/range_edit_grid.h"
#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "controls/visual_float.h"
#include "services/registrator.h"
#include "viewer/core/command_road.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/region_xor.h"
#include "viewer/widgets/main_window_parts.h"

// The model's view of the form. It reads the form's pointers at each call, so whatever Attach sets
// later is seen without rebinding; until then they are null and the model gets no image, LUT or
// view.
class TStatisticsForm::Host final : public statistics::StatisticsHost {
public:
    Host(TStatisticsForm& form, viewer::CommandRoad& road) : form_(form), road_(road) {}

    const measurement::Image16* Image() override { return form_.image_; }
    const measurement::ValueLut* Lut() override { return form_.lut_; }
    bool View(statistics::DisplayView* view) override {
        const Glimmet* s = form_.display_;
        // With no display the view is left unfilled, so a caller must test the result before using
        // it.
        if (!s) return false;
        *view = {s->ControlWidth(), s->ControlHeight(), s->offset_x, s->offset_y, s->zoom};
        return true;
    }
    void RepaintDisplay() override {
        if (form_.display_) form_.display_->update();
    }
    void DrawRegionXor(int index) override {
        // The index is resolved at each call, so a region that has left the list is simply not
        // drawn.
        const measurement::ROI* roi = form_.regions_.Region(index);
        if (roi && form_.region_xor_) form_.region_xor_->DrawRegion(*roi);
    }
    void ShowEdits() override { controls::ShowRangeEdits(form_.RangeEdits()); }
    void ShowResults(const statistics::Results& r) override {
        form_.SamplesCount->setText(QString::fromStdString(r.samples));
        // The order here must match the order of StatLabel, because entry i of the results goes to
        // label i. A label moved in only one of the two would show another statistic's number.
        VisualFloat* labels[statistics::StatLabelCount] = {form_.Min,  form_.Median,         form_.Max,
                                                           form_.Mean, form_.Std,            form_.MeanToStd,
                                                           form_.MedianLineMean, form_.MedianLineStd,
                                                           form_.UnnormSNR, form_.SNR};
        for (int i = 0; i < statistics::StatLabelCount; ++i) {
            const statistics::LabelShow& l = r.labels[i];
            if (l.has_value) {
                labels[i]->SetValue(float(l.value));
            } else {
                // Tells a statistic that has no number (NaN) from one with nothing to show
                // (blank). The text is set before Clear so that it is in place when the label
                // loses its value.
                labels[i]->UndefinedText = l.nan ? "NaN" : "";
                labels[i]->Clear();
            }
        }
    }
    void EnableRecord(bool on) override { form_.RecordButton->setEnabled(on); }
    void MirrorCommand(const std::string& word, const std::string& args) override {
        // MirrorOnly and Log tell of a window the model stores itself in SetWindow. IssueCommand
        // serves typed corners, which the model does not store: they come back through
        // ApplyWindowCommand.
        road_.MirrorOnly(MirrorCategory::OtherCommands, word, args);
    }
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        road_.Log(word, args, groupable);
    }
    void IssueCommand(const std::string& word, const std::string& args) override {
        road_.Issue(MirrorCategory::OtherCommands, word, args);
    }
    void ShowMessage(const std::string& text) override { road_.ShowFailure(nullptr, text.c_str()); }
    Registrator* Store() override { return AppRegistrator; }
    const std::string* ImageName() override { return form_.image_file_name_; }
    void ShowExportName(const std::string& name) override {
        // The name is held as bytes in the local encoding. An empty one blanks the field, which is
        // how the model shows that no recording is open.
        form_.ExportfileName->setText(QString::fromLocal8Bit(name.data(), qsizetype(name.size())));
    }

private:
    TStatisticsForm& form_;
    viewer::CommandRoad& road_;
};

namespace {

VisualFloat* NewResult(QWidget* parent, float relative_resolution) {
    auto* l = new VisualFloat(parent);
    l->RelativeResolution = relative_resolution;
    return l;
}

}  // namespace

// The header only declares this template, so it can be used in this source file alone and is
// defined ahead of its first use.
template <class F>
void TStatisticsForm::Guarded(F&& f) {
    road_.RunReported(nullptr, std::forward<F>(f));
}

TStatisticsForm::TStatisticsForm(roi_list::RegionAccess& regions, const MainWindowParts& main)
    : ToolWindow("Statistics in window", 360, 300, main.main_window), regions_(regions), road_(*main.road), region_xor_(main.region_xor) {
    KeepPlacement({.prefix = "statistics_panel"});
    auto* layout = new QVBoxLayout(this);
    BuildRangeEdits(*layout);
    BuildResults(*layout);
    BuildFileRows(*layout);
    MakeModel();
    ConnectHandlers();
    // Gives the new window its starting state: range edits undefined, labels blank, no export file
    // named and Record disabled. It needs both the widgets and the model, hence its place at the
    // end.
    model_->ClearResults(false);
}

void TStatisticsForm::BuildRangeEdits(QVBoxLayout& layout) {
    auto* grid = new QGridLayout;
    layout.addLayout(grid);
    const controls::RangeEditWidgets range =
        controls::AddRangeEdits(*this, *grid, QStringLiteral("horizontal"), QStringLiteral("vertical"));
    // Kept as separate members; RangeEdits() puts the six together again for the helpers that take
    // them as a set.
    xStart = range.x_start, xSize = range.x_size, xEnd = range.x_end;
    yStart = range.y_start, ySize = range.y_size, yEnd = range.y_end;
}

// The results, a caption beside each, and the resolution the SNR is normalised by.
void TStatisticsForm::BuildResults(QVBoxLayout& layout) {
    auto* results = new QGridLayout;
    layout.addLayout(results);
    int row = 0;
    // Each call fills one grid row, and the shared row counter makes the order of calls the order
    // on screen.
    auto add = [&](const char* caption, QWidget* w) {
        results->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        results->addWidget(w, row, 1);
        ++row;
    };
    SamplesCount = new QLabel(this);
    add("samples in window :", SamplesCount);
    Min = NewResult(this, 0.01f);
    Median = NewResult(this, 0.01f);
    Max = NewResult(this, 0.01f);
    Mean = NewResult(this, 0.001f);
    Std = NewResult(this, 0.001f);
    MeanToStd = NewResult(this, 0.001f);
    add("min", Min);
    add("median", Median);
    add("max", Max);
    add("mean", Mean);
    add("stdev", Std);
    add("mean/stdev", MeanToStd);
    // The heading spans both columns and advances the counter itself, since it does not go through
    // add.
    results->addWidget(new QLabel(QStringLiteral("SNR measurements according to EN 14784:"), this), row++, 0, 1, 2);
    MedianLineMean = NewResult(this, 0.001f);
    MedianLineStd = NewResult(this, 0.001f);
    UnnormSNR = NewResult(this, 0.01f);
    SNR = NewResult(this, 0.01f);
    add("median single line mean :", MedianLineMean);
    add("median single line stdev :", MedianLineStd);
    add("unnnormalized SNR:", UnnormSNR);
    BasicSR = new VisualEditableFloat(this);
    BasicSR->Loaded();
    add("basic spatial resolution (mm):", BasicSR);
    add("Normalised SNR:", SNR);
}

// The recording file's row, then Mem and Recall.
void TStatisticsForm::BuildFileRows(QVBoxLayout& layout) {
    auto* file_row = new QHBoxLayout;
    layout.addLayout(file_row);
    ExportfileName = new QLineEdit(this);
    ExportfileName->setReadOnly(true);
    SelectFileButton = new QPushButton(QStringLiteral("..."), this);
    SelectFileButton->setToolTip(QStringLiteral("select file for statistics recording"));
    RecordButton = new QPushButton(QStringLiteral("Record"), this);
    // Stays disabled until UpdateRecord in the model finds both an open export file and computed
    // statistics.
    RecordButton->setEnabled(false);
    file_row->addWidget(ExportfileName);
    file_row->addWidget(SelectFileButton);
    file_row->addWidget(RecordButton);
    auto* mem_row = new QHBoxLayout;
    layout.addLayout(mem_row);
    MemButton = new QPushButton(QStringLiteral("Mem"), this);
    RecallButton = new QPushButton(QStringLiteral("Recall"), this);
    mem_row->addStretch();
    mem_row->addWidget(MemButton);
    mem_row->addWidget(RecallButton);
}

// The model binds the edits, so it comes once they all exist.
void TStatisticsForm::MakeModel() {
    // The host comes first because the model keeps a reference to it. Members are destroyed in
    // reverse order of declaration, so the model also goes before the host.
    host_ = std::make_unique<Host>(*this, road_);
    model_ = std::make_unique<statistics::StatisticsModel>(
        *host_, regions_, statistics::StatisticsEdits{*xStart, *xSize, *xEnd, *yStart, *ySize, *yEnd, *BasicSR});
    // Done after the model's constructor has set the edit's range and decimals. While the edit
    // holds no valid value, the model calculates with a resolution of 0.
    BasicSR->Value = UndefinedFloat;
    BasicSR->UpdateText();
}

void TStatisticsForm::ConnectHandlers() {
    // The exit tells which edit was left, so the model knows which of start, size and end leads
    // when it brings the other two into line.
    controls::SetRangeEditExits<statistics::StatEdit>(
        RangeEdits(), [this](statistics::StatEdit which) { Guarded([&] { model_->OnSetupChange(which); }); });
    // Goes to the form and not straight to the model, because a typed resolution may have to be
    // handed to the linked editor.
    BasicSR->OnExit = [this] { Guarded([&] { OnBasicSRChange(); }); };
    connect(MemButton, &QPushButton::clicked, this, [this] { Guarded([&] { model_->OnMemButtonClick(); }); });
    connect(RecallButton, &QPushButton::clicked, this, [this] { Guarded([&] { model_->OnRecallButtonClick(); }); });
    connect(SelectFileButton, &QPushButton::clicked, this,
            [this] { Guarded([&] { model_->OnSelectFileButtonClick(); }); });
    connect(RecordButton, &QPushButton::clicked, this, [this] { Guarded([&] { model_->OnRecordButtonClick(); }); });
}

TStatisticsForm::~TStatisticsForm() {
    // The edits are child widgets and live until the base class is destroyed, when the model is
    // already gone. An exit raised in between would call into a dead model, so the handlers are
    // removed first.
    controls::ClearRangeEditExits(RangeEdits());
    BasicSR->OnExit = nullptr;
    model_.reset();  // before the edits it binds
}

void TStatisticsForm::MainWindowCloses() {
    Guarded([&] { model_->CloseExportFile(); });
}

void TStatisticsForm::Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut,
                             Glimmet* display, const std::string* image_file_name) {
    // Only the pointers are kept, so the caller's objects must stay alive. The bound region does
    // not change; its statistics are computed at once for the new image, or cleared when the image
    // or LUT is null.
    image_ = image;
    lut_ = lut;
    display_ = display;
    image_file_name_ = image_file_name;
    Calculate();
}

void TStatisticsForm::SetRoi(int index) {
    // The model reads the resolution from BasicSR while it calculates, so the linked value has to
    // arrive first.
    FollowBasicSR();
    model_->SetRoi(index);
}

void TStatisticsForm::Calculate() {
    FollowBasicSR();
    model_->Calculate();
}

// The pixel size window holds the program's basic spatial resolution.
void TStatisticsForm::FollowBasicSR() {
    if (!pixel_size_basic_sr_) return;
    // The decimals are copied before the texts are compared and rewritten, so that both editors
    // format a number alike. Equal texts leave the edit untouched.
    BasicSR->Decimals = pixel_size_basic_sr_->Decimals;
    if (BasicSR->text() != pixel_size_basic_sr_->text()) {
        BasicSR->Value = pixel_size_basic_sr_->Value;
        BasicSR->UpdateText();
    }
}

// Without a linked editor the typed resolution is used here at once. With one, the text is entered
// there, and the new value returns through Calculate and FollowBasicSR; leaving the edit unchanged
// does nothing.
void TStatisticsForm::OnBasicSRChange() {
    if (!pixel_size_basic_sr_) {
        model_->Calculate();
        return;
    }
    if (BasicSR->text() == pixel_size_basic_sr_->text()) return;
    // An entry that is no valid value stays here, already reported; the
    // value in force stays.
    if (BasicSR->HoldsInvalidEntry()) return;
    // Its exit issues set_basicspatialresolution, which recomputes the statistics.
    pixel_size_basic_sr_->EnterText(BasicSR->text());
}

void TStatisticsForm::ApplyWindowCommand(int x0, int y0, int x1, int y1) {
    FollowBasicSR();
    model_->ApplyWindowCommand(x0, y0, x1, y1);
}
void TStatisticsForm::SetWindow(int x0, int y0, int x1, int y1) { model_->SetWindow(x0, y0, x1, y1); }
void TStatisticsForm::SetWindowStart(int x, int y) { model_->SetWindowStart(x, y); }
void TStatisticsForm::SetWindowEnd(int x, int y) { model_->SetWindowEnd(x, y); }

void TStatisticsForm::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Qt does not support exceptions that leave an event handler, so a failure is reported inside
    // it. The resolution is fetched first because OnFormShow may place a default window and
    // calculate.
    Guarded([&] {
        FollowBasicSR();
        model_->OnFormShow();
    });
}

/*
 * Builds the profiler window's widgets and joins them to a ProfilerModel, which holds the state
 * and the rules. Input goes from a widget's signal or OnExit through Handle into a model handler.
 * The model answers through the ProfilerView methods at the end, which set the widgets, and
 * reaches its surroundings through a ProfilerHost. That host is either ProgramHost, owned by the
 * window, or one the caller supplies. The widgets must be built before the model, because it is
 * given references to the eight editors.
 */
#include "viewer/profiler/profiler_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <utility>

#include "controls/field_width.h"
#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "controls/visual_float.h"
#include "placement/window_placement.h"
#include "measurement/roi.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "shell/profiler_commands.h"
#include "viewer/console/text_console_form.h"
#include "viewer/core/command_road.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/region_xor.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/profiler/pixelsize_calibrator_form.h"
#include "viewer/profiler/profiler_plot_box.h"
#include "viewer/roi_list/region_access.h"
#include "viewer/widgets/main_window_parts.h"

namespace {

using profiler::ProfilerBox;
using profiler::ProfilerEdit;
using profiler::Readout;

// Messaging may be absent, and the text is then dropped.
void ShowError(const char* text) {
    if (AppMessaging) AppMessaging->Error(text);
}

}  // namespace

// The profiler's surroundings in the program; the calibration windows are the
// ones the program links, each reached while it exists.
class TProfilerForm::ProgramHost final : public profiler::ProfilerHost {
public:
    // Members are initialised in the order of their declaration, so main_ is filled before road_
    // reads it. The road is taken from main_ because the parameter has been moved from by then,
    // and it must not be null.
    ProgramHost(roi_list::RegionAccess& regions, MainWindowParts main)
        : regions_(regions), main_(std::move(main)), road_(*main_.road) {}

    QPointer<TPixelSizeForm> pixel_size;
    QPointer<TPixelsizeCalibratorForm> calibrator;
    // Set by the window's constructor once the host exists; it serves to measure the frame.
    QPointer<QWidget> profiler;  // the window itself

    measurement::ROI* Region(int index) override { return regions_.Region(index); }
    void SetRoiValueNumber(int index, float value, const std::string& unit) override {
        regions_.SetRoiValueNumber(index, value, unit);
    }
    void SetRoiValue(int index, const std::string& text) override { regions_.SetRoiValue(index, text); }
    void MarkDatasetModified() override { regions_.MarkDatasetModified(); }
    void InvalidateDisplay() override {
        if (main_.display) main_.display->update();
    }
    void DrawRegionXor(const measurement::ROI& roi) override {
        if (main_.region_xor) main_.region_xor->DrawRegion(roi);
    }
    // Gives 0 when the main window supplies no function for the pixel size.
    float PixelSizeMm() override { return main_.pixel_size_mm ? main_.pixel_size_mm() : 0; }
    void IssueCommand(const std::string& word, const std::string& args) override {
        road_.IssueReported(MirrorCategory::OtherCommands, word, args);
    }
    // Mirrors and logs a line without issuing it, in contrast to IssueCommand.
    void MirrorAndLog(const std::string& word, const std::string& args) override {
        road_.MirrorOnly(MirrorCategory::OtherCommands, word, args);
        road_.Log(word, args, true);
    }
    void Error(const std::string& text) override { ShowError(text.c_str()); }
    void Information(const std::string& text) override {
        if (AppMessaging) AppMessaging->Information(text.c_str());
    }
    Registrator* Settings() override { return AppRegistrator; }
    bool CalibratorVisible() override { return calibrator && calibrator->isVisible(); }
    void Calibrate() override {
        if (calibrator) calibrator->Calibrate();
    }
    void CloseCalibratorAndPixelSizeWindow() override {
        // Hiding a visible calibrator runs its hideEvent, which enables direct input of the pixel
        // size and the calibrate button again.
        if (calibrator) calibrator->hide();
        if (pixel_size) pixel_size->hide();
    }
    profiler::WindowFrame ProfilerFrame() override {
        if (!profiler) return {};
        const FormPlacement g = FrameRectOf(profiler);
        return {g.left, g.top, g.width, g.height};
    }
    // A missing window counts as height 0, so OnCalibrateButtonClick leaves no gap for it.
    int PixelSizeWindowHeight() override { return pixel_size ? FrameRectOf(pixel_size).height : 0; }
    int CalibratorHeight() override { return calibrator ? FrameRectOf(calibrator).height : 0; }
    // Each window is placed before it is shown, so it does not appear at its old position first.
    // The calibrator comes last and is activated, which leaves the keyboard with it. Showing it
    // also runs its showEvent, which disables direct input in the pixel size window that was just
    // opened.
    void ShowCalibrationWindows(int left, int pixel_size_top, int calibrator_top) override {
        if (pixel_size) {
            pixel_size->PlaceFrameAt(left, pixel_size_top);
            pixel_size->show();
        }
        if (calibrator) {
            calibrator->PlaceFrameAt(left, calibrator_top);
            calibrator->show();
            calibrator->activateWindow();
            calibrator->setFocus();
        }
    }

private:
    roi_list::RegionAccess& regions_;
    MainWindowParts main_;
    viewer::CommandRoad& road_;
};

namespace {

// Tooltip, text colour and rounding step of one readout. In the table below positions use a step
// of 0.01 and grey values one of 0.001.
struct ReadoutSpec {
    const char* hint;
    const char* color;
    float resolution;
};
// In the order of profiler::Readout.
const ReadoutSpec kReadouts[profiler::kReadoutCount] = {
    {"minimum grey value on the plot", "black", 0.001f},
    {"maximum grey value on the plot", "black", 0.001f},
    {"median of plot grey values", "black", 0.001f},
    {"mean of plot grey values", "black", 0.001f},
    {"standard variation of plot grey values", "black", 0.001f},
    {"position of cursor in the profile plot", "black", 0.01f},
    {"gray value at the cursor position", "black", 0.001f},
    {"position of the left mark", "green", 0.01f},
    {"gray value at the left marker position", "green", 0.001f},
    {"position of the right mark", "navy", 0.01f},
    {"gray value at the right marker position", "navy", 0.001f},
    {"difference in the marker positions", "red", 0.01f},
    {"difference of grey values at the marker positions", "red", 0.001f},
};

// An item's position is the mode number that profile_automation sends, so the order must follow
// the mode constants. The three wall modes have to stay adjacent, as IsWallDetection tests a
// range.
const char* const kAutomationItems[] = {
    "manual measurements",
    "outer diameter (outer-outer walls)",
    "inner diameter (pipe inner-inner walls)",
    "wall thickness (pipe inner-outer walls)",
    "16%-84% edge unsharpness after Klasens",
    "50%-90% edge unsharpness (EN 12543-5)",
    "50%-84% edge unsharpness (ASTM)",
};

}  // namespace

TProfilerForm::TProfilerForm(roi_list::RegionAccess& regions, const MainWindowParts& main)
    : TProfilerForm(std::make_unique<ProgramHost>(regions, main), nullptr, main.main_window) {
    // The delegated constructor has moved the host into own_host_, so the typed pointer is taken
    // from there. It stays null for a caller's host, which LinkWindows relies on.
    program_host_ = static_cast<ProgramHost*>(own_host_.get());
    program_host_->profiler = this;
}

// Until this is called, the host treats both calibration windows as missing: their heights are 0
// and showing them does nothing.
void TProfilerForm::LinkWindows(TPixelSizeForm* pixel_size, TPixelsizeCalibratorForm* calibrator,
                                TTextConsoleForm* console) {
    if (program_host_) {
        program_host_->pixel_size = pixel_size;
        program_host_->calibrator = calibrator;
    }
    // Kept for either kind of host, since ExecuteCommand uses the console without going through
    // the host.
    console_ = console;
}

// The window keeps just a reference to this host, so the host must outlive it.
TProfilerForm::TProfilerForm(profiler::ProfilerHost& host) : TProfilerForm(nullptr, &host) {}

TProfilerForm::TProfilerForm(std::unique_ptr<profiler::ProfilerHost> own, profiler::ProfilerHost* host,
                             QWidget* main_window)
    : ToolWindow("Profiler", 570, 372, main_window), own_host_(std::move(own)), host_(host ? *host : *own_host_) {
    KeepPlacement({.prefix = "profiler_panel", .size = true});
    // Creates the editors to which the model takes references below. The handlers connected in it
    // look at model_ when they run, so they can be attached while it is still null.
    Build();
    profiler::ProfilerView& view = *this;
    model_ = std::make_unique<profiler::ProfilerModel>(
        host_, view,
        profiler::ProfilerEdits{*StartX, *StartY, *EndX, *EndY, *ProfileWidth, *ProfileSmooth, *PlotYMin, *PlotYMax});
    // The plot box was made before the model and gets its pointer now.
    ProfilePlotPaintBox->model = model_.get();
    PrintProfileButton->setVisible(false);
}

TProfilerForm::~TProfilerForm() {
    // The edits outlive the model while the widget tree is torn down: a focus
    // change then reaches no handler.
    for (VisualNumericEdit* e : std::initializer_list<VisualNumericEdit*>{StartX, StartY, EndX, EndY, ProfileWidth,
                                                                         ProfileSmooth, PlotYMin, PlotYMax})
        e->OnExit = nullptr;
}

// Made for the program or for a host of its own, the window has no road of
// its own: its handlers report to the program's messages.
template <class F>
void TProfilerForm::Handle(F&& f) {
    viewer::RunReported(*AppMessaging, nullptr, std::forward<F>(f));
}

void TProfilerForm::Build() {
    // The window paints its background in the palette's colours: its
    // captions are drawn on it. Only the plot paints all of itself.
    auto* layout = new QVBoxLayout(this);
    BuildGeometryRow(*layout);
    BuildSwitchesRow(*layout);
    BuildChoicesRow(*layout);
    // The plot panel's grid is handed on, so the readouts land on the same white panel, below the
    // plot.
    BuildReadouts(BuildPlotPanel(*layout));

    // Runs when all eight editors exist and none has a handler yet, so nothing done here can reach
    // the model, which is not made at this point.
    for (VisualNumericEdit* e : std::initializer_list<VisualNumericEdit*>{StartX, StartY, EndX, EndY, ProfileWidth,
                                                                         ProfileSmooth, PlotYMin, PlotYMax})
        e->Loaded();
    ConnectHandlers();
}

void TProfilerForm::BuildGeometryRow(QVBoxLayout& layout) {
    const auto int_edit = [this](int max_length, const char* hint) {
        auto* e = new VisualEditableInt(this);
        e->setMaxLength(max_length);
        e->setToolTip(QString::fromUtf8(hint));
        return e;
    };
    auto* geometry = new QHBoxLayout();
    layout.addLayout(geometry);
    StartX = int_edit(5, "x-coordinate of profile start");
    StartY = int_edit(5, "y-coordinate of profile start");
    EndX = int_edit(5, "x-coordinate of profile end");
    EndY = int_edit(5, "y-coordinate of profile end");
    // Three characters allow numbers up to 999, the upper limit that the width and smoothing
    // handlers check.
    ProfileWidth = int_edit(3, "integration width");
    ProfileSmooth = int_edit(3, "size of smoothing window (along profile)");
    geometry->addWidget(new QLabel(QStringLiteral("Start (x,y):"), this));
    geometry->addWidget(StartX);
    geometry->addWidget(StartY);
    geometry->addWidget(new QLabel(QStringLiteral("End (x,y):"), this));
    geometry->addWidget(EndX);
    geometry->addWidget(EndY);
    geometry->addWidget(new QLabel(QStringLiteral("Width:"), this));
    geometry->addWidget(ProfileWidth);
    geometry->addWidget(new QLabel(QStringLiteral("Smooth:"), this));
    geometry->addWidget(ProfileSmooth);
    geometry->addStretch();
}

void TProfilerForm::BuildSwitchesRow(QVBoxLayout& layout) {
    const auto box = [this](const char* caption, const char* hint) {
        auto* b = new QCheckBox(QString::fromUtf8(caption), this);
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    auto* switches = new QHBoxLayout();
    layout.addLayout(switches);
    SubTrendCheckBox = box("Detrend", "subtract background trend");
    DerivativeCheckBox = box("1st derivative", "show first derivative");
    IntegrationCheckBox = box("Integration", "integrate intensity along the profile");
    FTCheckBox = box("Spectrum magnitude", "show magnitude of fourier spectrum");
    LogYCheckBox = box("Log Y", "use logarithmic scale on y-axis");
    for (QCheckBox* b : {SubTrendCheckBox, DerivativeCheckBox, IntegrationCheckBox, FTCheckBox, LogYCheckBox})
        switches->addWidget(b);
    switches->addStretch();
}

void TProfilerForm::BuildChoicesRow(QVBoxLayout& layout) {
    const auto button = [this](const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setToolTip(QString::fromUtf8(hint));
        // A short caption may take less than the style's usual button width
        // when the window is narrow: the row holds the longest mode besides.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        // Asks the style for the size of a button whose content is 1000 pixels wide and takes the
        // 1000 off again, which leaves the style's margins. Such wide content keeps a usual
        // minimum width from distorting the result. With margins of 16 and a caption of 30 the
        // button may shrink to 46.
        const int margins =
            style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(1000, text.height()), b).width() - 1000;
        b->setMinimumWidth(text.width() + margins);
        return b;
    };
    auto* choices = new QHBoxLayout();
    layout.addLayout(choices);
    AutomationComboBox = new QComboBox(this);
    // Wide enough for every mode, whichever is shown.
    AutomationComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AutomationComboBox->setToolTip(QStringLiteral("markers automation"));
    for (const char* item : kAutomationItems) AutomationComboBox->addItem(QString::fromUtf8(item));
    RepresentationComboBox = new QComboBox(this);
    RepresentationComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RepresentationComboBox->setToolTip(QStringLiteral("profile plot representation"));
    // The position is the number that is stored as the setting and compared with kFirstOrder, so
    // the order of the two items matters.
    RepresentationComboBox->addItem(QStringLiteral("zero-order"));
    RepresentationComboBox->addItem(QStringLiteral("first-order"));
    MemorizeGeometryButton = button("Mem", "save current profile coordinates in system registry");
    RecallAndApplyGeometryButton = button("Recall", "recall and apply stored profile coordinates");
    CalibratePixelSizeButton = button("Calibrate Pixel Size", "determine pixel size");
    PrintProfileButton = button("Print", "print profile plot (full paper size)");
    SaveProfileButton = button("Save", "save profile data as an ASCII file");
    PrintProfileButton->setEnabled(false);
    SaveProfileButton->setEnabled(false);
    choices->addWidget(AutomationComboBox);
    choices->addWidget(new QLabel(QStringLiteral("Plot:"), this));
    choices->addWidget(RepresentationComboBox);
    choices->addWidget(MemorizeGeometryButton);
    choices->addWidget(RecallAndApplyGeometryButton);
    choices->addWidget(CalibratePixelSizeButton);
    choices->addWidget(SaveProfileButton);
    choices->addWidget(PrintProfileButton);
    choices->addStretch();
}

QGridLayout& TProfilerForm::BuildPlotPanel(QVBoxLayout& layout) {
    ProfilePlotPanel = new QWidget(this);
    // A plain child widget does not fill its own background. With filling on and a white Window
    // colour, the plot and the readouts stand on white whatever the theme.
    ProfilePlotPanel->setAutoFillBackground(true);
    QPalette white = ProfilePlotPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    ProfilePlotPanel->setPalette(white);
    layout.addWidget(ProfilePlotPanel, 1);
    auto* panel = new QGridLayout(ProfilePlotPanel);
    PlotYMax = new VisualEditableFloat(ProfilePlotPanel);
    PlotYMax->setToolTip(QStringLiteral("enter profile top limit; double-click to reset"));
    PlotYMin = new VisualEditableFloat(ProfilePlotPanel);
    PlotYMin->setToolTip(QStringLiteral("enter profiler lower limit; double-click to reset"));
    // Room for a range such as "-123456.7" in the field's font.
    PlotYMax->setFixedWidth(FieldWidthFor(*PlotYMax, QStringLiteral("-123456.7")));
    PlotYMin->setFixedWidth(FieldWidthFor(*PlotYMin, QStringLiteral("-123456.7")));
    ProfilePlotPaintBox = new ProfilerPlotBox(ProfilePlotPanel);
    ProfilePlotPaintBox->setToolTip(QStringLiteral(
        "Left-Click to Set or Right-Click to Move measurement points; Ctrl-Click to cancel a measurement point"));
    // Qt then does not clear the box before a paint event, so the box has to paint all of its
    // pixels itself.
    ProfilePlotPaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    ProfilePlotPaintBox->setMinimumSize(200, 120);
    // The limits share column 0, the upper at the top of row 0 and the lower at the bottom of row
    // 1. The plot spans both rows in column 1, so each field sits beside the end of the axis that
    // it sets.
    panel->addWidget(PlotYMax, 0, 0, Qt::AlignTop);
    panel->addWidget(PlotYMin, 1, 0, Qt::AlignBottom);
    panel->addWidget(ProfilePlotPaintBox, 0, 1, 2, 1);
    // Spare room goes to the plot's column and, in equal parts, to its two rows. The readouts in
    // row 2 get no stretch and keep their height.
    panel->setColumnStretch(1, 1);
    panel->setRowStretch(0, 1);
    panel->setRowStretch(1, 1);
    return *panel;
}

void TProfilerForm::BuildReadouts(QGridLayout& panel) {
    auto* readouts = new QGridLayout();
    panel.addLayout(readouts, 2, 0, 1, 2);
    // Holds the addresses of the label members, so the loop can create each label from the row of
    // kReadouts with the same index. ReadoutLabel repeats this order, and a new readout has to
    // take the same place in all three lists.
    VisualFloat** labels[profiler::kReadoutCount] = {&Min,     &Max,    &Median, &Mean,   &Std,    &CursorX, &CursorY,
                                                    &LMarkX, &LMarkY, &RMarkX, &RMarkY, &DeltaX, &DeltaY};
    for (int i = 0; i < profiler::kReadoutCount; ++i) {
        auto* v = new VisualFloat(ProfilePlotPanel);
        v->setToolTip(QString::fromUtf8(kReadouts[i].hint));
        v->setStyleSheet(QStringLiteral("color: %1").arg(QString::fromUtf8(kReadouts[i].color)));
        v->RelativeResolution = kReadouts[i].resolution;
        // A usual readout ("-1234.5") fits, and a wider one widens its column.
        v->setMinimumWidth(v->fontMetrics().horizontalAdvance(QStringLiteral("-1234.5")));
        v->Clear();
        *labels[i] = v;
    }
    const char* const stat_names[] = {"min:", "max:", "median:", "mean:", "std:"};
    // The statistics are the first five readouts and fill row 0 in caption and value pairs: the
    // median, i = 2, takes columns 4 and 5.
    for (int i = 0; i < 5; ++i) {
        readouts->addWidget(new QLabel(QString::fromUtf8(stat_names[i]), ProfilePlotPanel), 0, 2 * i);
        readouts->addWidget(*labels[i], 0, 2 * i + 1);
    }
    // Puts value, colon and value into three neighbouring columns of row 1. The calls below
    // therefore step by 3: the last begins at 9 and ends at 11, which leaves 12 for the percentage
    // and 13 for the OSD switch.
    const auto pair = [&](int column, VisualFloat* x, VisualFloat* y) {
        readouts->addWidget(x, 1, column);
        readouts->addWidget(new QLabel(QStringLiteral(":"), ProfilePlotPanel), 1, column + 1);
        readouts->addWidget(y, 1, column + 2);
    };
    pair(0, CursorX, CursorY);
    pair(3, LMarkX, LMarkY);
    pair(6, RMarkX, RMarkY);
    pair(9, DeltaX, DeltaY);
    // Shows the model's initial text until ShowReadouts runs with a model.
    Percentage = new QLabel(QString::fromUtf8(profiler::kPercentageInitial), ProfilePlotPanel);
    Percentage->setToolTip(QStringLiteral(
        "relative contrast, i.e. (cursor_gv - min_marker_gv) / abs(marker1_gv - marker2_gv)"));
    Percentage->setStyleSheet(QStringLiteral("color: red"));
    // Room for a long value is reserved, so the row does not shift as the percentage changes.
    Percentage->setMinimumWidth(Percentage->fontMetrics().horizontalAdvance(QStringLiteral("(-100.0%)")));
    readouts->addWidget(Percentage, 1, 12);
    OSDCheckBox = new QCheckBox(QStringLiteral("OSD"), ProfilePlotPanel);
    OSDCheckBox->setToolTip(QStringLiteral("show markers in the image viewer window (OSD)"));
    readouts->addWidget(OSDCheckBox, 1, 13);
}

void TProfilerForm::ConnectHandlers() {
    // A user's toggle differs from the model's state, so its handler runs;
    // the model's own changes come back with the signals blocked.
    const std::pair<QCheckBox*, ProfilerBox> boxes[] = {
        {SubTrendCheckBox, ProfilerBox::SubTrend}, {DerivativeCheckBox, ProfilerBox::Derivative},
        {IntegrationCheckBox, ProfilerBox::Integration}, {FTCheckBox, ProfilerBox::FT},
        {LogYCheckBox, ProfilerBox::LogY}, {OSDCheckBox, ProfilerBox::OSD}};
    // The box's identity is copied into the lambda, because the loop variable is gone when the
    // signal fires.
    for (auto [b, which] : boxes) {
        QObject::connect(b, &QCheckBox::toggled, this,
                         [this, which = which](bool on) { Handle([&] { model_->SetChecked(which, on); }); });
    }
    // activated is emitted for a user's choice even if the same item is picked again; the
    // handler's comparison with the region then keeps a repeated command back.
    QObject::connect(AutomationComboBox, &QComboBox::activated, this, [this](int index) {
        Handle([&] {
            // The model takes over the choice first, because its handler reads the index from the
            // model and has no parameter for it.
            model_->ShowAutomation(index);
            model_->OnAutomationComboBoxChange();
        });
    });
    QObject::connect(RepresentationComboBox, &QComboBox::activated, this, [this](int index) {
        Handle([&] {
            model_->ShowRepresentation(index);
            model_->OnRepresentationComboBoxChange();
        });
    });
    // The four coordinates share one handler, since a line is checked and sent as a whole.
    for (VisualEditableInt* e : {StartX, StartY, EndX, EndY})
        e->OnExit = [this] { Handle([&] { model_->OnChangeOfStartEndGUI(); }); };
    ProfileWidth->OnExit = [this] { Handle([&] { model_->OnChangeOfWidthGUI(); }); };
    ProfileSmooth->OnExit = [this] { Handle([&] { model_->OnChangeOfProfileSmoothing(); }); };
    PlotYMin->OnExit = [this] { Handle([&] { model_->OnPlotRangeManualChange(); }); };
    PlotYMax->OnExit = [this] { Handle([&] { model_->OnPlotRangeManualChange(); }); };
    // A double click concerns one limit, so the handler is told which; leaving either field runs
    // the common range handler above.
    OnDoubleClick(PlotYMin, [this] { Handle([&] { model_->OnPlotRangeDblClick(profiler::ProfilerEdit::PlotYMin); }); });
    OnDoubleClick(PlotYMax, [this] { Handle([&] { model_->OnPlotRangeDblClick(profiler::ProfilerEdit::PlotYMax); }); });
    // Pointers to member functions are listed, not calls on an object, because the model does not
    // exist yet. It is looked up through model_ at each click.
    const std::pair<QPushButton*, void (profiler::ProfilerModel::*)()> clicks[] = {
        {MemorizeGeometryButton, &profiler::ProfilerModel::OnButtonMemClick},
        {RecallAndApplyGeometryButton, &profiler::ProfilerModel::OnRecallAndApplyGeometryButtonClick},
        {CalibratePixelSizeButton, &profiler::ProfilerModel::OnCalibrateButtonClick},
        {PrintProfileButton, &profiler::ProfilerModel::OnPrintProfileButtonClick},
        {SaveProfileButton, &profiler::ProfilerModel::OnSaveProfileButtonClick}};
    for (auto [b, handler] : clicks) {
        QObject::connect(b, &QPushButton::clicked, this,
                         [this, handler = handler] { Handle([&] { ((*model_).*handler)(); }); });
    }
}

// ---- the model's operations, as the main window and the list call them ----

void TProfilerForm::Attach(ip::RasterImage<unsigned short>* image, ip::Lut<unsigned short, unsigned short>* lut,
                           Glimmet* display) {
    display_ = display;
    // The model learns only whether there is a display; the pointer itself stays with the window.
    Handle([&] { model_->Attach(image, lut, display != nullptr); });
}

void TProfilerForm::SetRoi(int index) {
    Handle([&] { model_->SetRoi(index); });
}

// Not wrapped in Handle, so a failure goes to the caller and is not reported here.
void TProfilerForm::Recalculate() { model_->Recalculate(); }

bool TProfilerForm::ExecuteCommand(const std::string& line, std::string* reply) {
    // The console is asked at each line: it may go before this window.
    return shell::ProfilerInterpreter(*model_, console_.data()).ExecuteCommand(line, reply);
}

// The markers and the line ends set from outside go straight to the model, inside the same failure
// boundary as the widgets' own events.
void TProfilerForm::SetMarkers(float a, float b) {
    Handle([&] { model_->SetMarkers(a, b); });
}
void TProfilerForm::SetStartEnd(int x0, int y0, int x1, int y1) {
    Handle([&] { model_->SetStartEnd(x0, y0, x1, y1); });
}
void TProfilerForm::MoveStart(int x, int y) {
    Handle([&] { model_->MoveStart(x, y); });
}
void TProfilerForm::MoveEnd(int x, int y) {
    Handle([&] { model_->MoveEnd(x, y); });
}
// Handle returns nothing, so this query asks the model directly.
bool TProfilerForm::IsDraggingOsdMarkers() const { return model_->IsDraggingOsdMarkers(); }

// ---- placement ----

void TProfilerForm::hideEvent(QHideEvent* event) {
    // Minimising by the window system leaves everything as it is. Otherwise a plot drag still
    // under way is ended, as the hidden plot will not see its end, and the calibration windows,
    // which work on this window's markers, are hidden along with it.
    if (!event->spontaneous()) {
        Handle([&] {
            model_->EndPlotDrag();
            host_.CloseCalibratorAndPixelSizeWindow();
        });
    }
    ToolWindow::hideEvent(event);
}

// ---- ProfilerView ----

void TProfilerForm::UpdateText(ProfilerEdit edit) {
    // There is no default case, so a compiler warning can point to an enumerator that is added and
    // not handled.
    switch (edit) {
        case ProfilerEdit::StartX: StartX->UpdateText(); break;
        case ProfilerEdit::StartY: StartY->UpdateText(); break;
        case ProfilerEdit::EndX: EndX->UpdateText(); break;
        case ProfilerEdit::EndY: EndY->UpdateText(); break;
        case ProfilerEdit::ProfileWidth: ProfileWidth->UpdateText(); break;
        case ProfilerEdit::ProfileSmooth: ProfileSmooth->UpdateText(); break;
        case ProfilerEdit::PlotYMin: PlotYMin->UpdateText(); break;
        case ProfilerEdit::PlotYMax: PlotYMax->UpdateText(); break;
    }
}

void TProfilerForm::ShowChecked(ProfilerBox box, bool on) {
    // Indexed by the enumerator's number, so the order must be that of ProfilerBox.
    QCheckBox* const boxes[] = {SubTrendCheckBox, DerivativeCheckBox, IntegrationCheckBox,
                                FTCheckBox,       LogYCheckBox,       OSDCheckBox};
    QCheckBox* b = boxes[int(box)];
    // setChecked emits toggled when the state changes. Unblocked, that would send the model's own
    // change back into SetChecked.
    const QSignalBlocker block(b);
    b->setChecked(on);
}

// No signal blocker is needed for the two combo boxes: setCurrentIndex does not emit activated,
// the signal that ConnectHandlers uses.
void TProfilerForm::ShowAutomation(int index) { AutomationComboBox->setCurrentIndex(index); }
void TProfilerForm::ShowRepresentation(int index) { RepresentationComboBox->setCurrentIndex(index); }

// Finds the label by the enumerator's number, in the order in which BuildReadouts created the
// labels.
VisualFloat* TProfilerForm::ReadoutLabel(Readout r) const {
    VisualFloat* const labels[profiler::kReadoutCount] = {Min,    Max,    Median, Mean,   Std,    CursorX, CursorY,
                                                          LMarkX, LMarkY, RMarkX, RMarkY, DeltaX, DeltaY};
    return labels[int(r)];
}

void TProfilerForm::ShowReadouts() {
    for (int i = 0; i < profiler::kReadoutCount; ++i) {
        // A call that comes before model_ is assigned gets an empty reading and clears the labels.
        // The reference keeps such a temporary alive to the end of the loop body.
        const profiler::ReadoutValue& v = model_ ? model_->Reading(Readout(i)) : profiler::ReadoutValue{};
        VisualFloat* label = ReadoutLabel(Readout(i));
        // The flag decides and not the number, so a reading of 0 is displayed like any other.
        if (v.shown)
            label->SetValue(v.value);
        else
            label->Clear();
    }
    if (model_) {
        Percentage->setText(QString::fromStdString(model_->PercentageText()));
        QFont f = DeltaX->font();
        // The font is set only when the weight changes, which spares Qt a new layout at each
        // refresh.
        if (f.bold() != model_->DeltaXBold()) {
            f.setBold(model_->DeltaXBold());
            DeltaX->setFont(f);
        }
    }
    SaveProfileButton->setEnabled(false);
    PrintProfileButton->setEnabled(false);
}

// update only schedules a repaint, so several changes made in one handler are painted together.
void TProfilerForm::InvalidatePlot() { ProfilePlotPaintBox->update(); }
// Two conditions turn this button off through the model: a spectrum on display and an open
// calibrator window.
void TProfilerForm::EnableCalibrateButton(bool on) { CalibratePixelSizeButton->setEnabled(on); }

/*
 * Puts the controls for the black point, white point, gamma and histogram range on a tool window
 * and joins them to a levers::LeversModel, which does the work. Input travels from a widget's
 * signal or an edit's exit into a model method, mostly through the command road; the host
 * functions here carry results back to the widgets, the display, the command road and the stored
 * settings. The plot is cached in plot_image_ and rebuilt at the next paint once plot_stale_ is
 * set. Controls are made first, then the model that refers to them, then the connections.
 */
#include "viewer/levers/levers_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controls/field_width.h"
#include "controls/visual_editable_float.h"
#include "controls/visual_editable_int.h"
#include "foundation/rounding.h"
#include "platform/canvas.h"
#include "platform/ui_locale.h"
#include "services/registrator.h"
#include "viewer/display/image_drawing.h"
#include "viewer/levers/levers_math.h"
#include "viewer/display/glimmet.h"
#include "viewer/core/command_road.h"

// The histogram plot: shows the form's plot image; the mouse sets the info marker.
class LeversPlotBox : public QWidget {
public:
    // Opaque, because paintEvent covers the box with the cached image and erasing first would only
    // flicker. The least size set here is raised later by BuildPlotColumn.
    explicit LeversPlotBox(TLeversForm& form) : QWidget(&form), form_(form) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::SplitHCursor);
        setMinimumSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image is rebuilt only when stale, so uncovering the window or toggling the marker
        // column costs just a copy. PaintPlot clears the flag itself.
        if (form_.plot_stale_) form_.PaintPlot();
        QPainter p(this);
        p.drawImage(0, 0, form_.plot_image_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The image is drawn unscaled at 0, 0, so a widget x is also a plot column.
        const int x = int(e->position().x());
        const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
        form_.road_.RunReported(nullptr, [&] { form_.model_->OnPlotMouseDown(x, ctrl); });
    }
    // Mouse tracking is left off, Qt's default, so moves arrive only while a button is held and
    // hovering does not shift the marker.
    void mouseMoveEvent(QMouseEvent* e) override {
        const int x = int(e->position().x());
        form_.road_.RunReported(nullptr, [&] { form_.model_->OnPlotMouseMove(x); });
    }
    void mouseReleaseEvent(QMouseEvent*) override { form_.model_->OnPlotMouseUp(); }
    // The plot's own size decides its columns, whenever the layout gives it one.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // Set before OnResize runs, so that a DrawInfoMarker call made meanwhile leaves the image
        // of the old size alone.
        form_.plot_stale_ = true;
        form_.road_.RunReported(nullptr, [&] { form_.model_->OnResize(); });
    }

private:
    TLeversForm& form_;
};

// The histogram range out of the full 16 bits, 0..4096 in steps of 16 values,
// shown as a selection on a groove.
class LeversRangeBar : public QWidget {
public:
    explicit LeversRangeBar(QWidget* parent) : QWidget(parent) { setMinimumSize(40, 12); }
    void SetSelection(int first, int last) {
        // first_ is clamped before last_ because it is the lower limit for last_, which keeps the
        // selection from being reversed: SetSelection(3000, 100) gives 3000 to 3000.
        first_ = std::clamp(first, 0, 4096);
        last_ = std::clamp(last, first_, 4096);
        update();
    }
    int First() const { return first_; }
    int Last() const { return last_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width() - 1, mid = height() / 2;
        p.fillRect(QRect(0, mid - 2, w, 4), palette().color(QPalette::Mid));
        // The product is formed in 64 bits so that it cannot overflow. At a width of 401, w is 400
        // and the selection 1024 to 2048 covers x 100 to 200.
        const int x0 = int(std::int64_t(first_) * w / 4096), x1 = int(std::int64_t(last_) * w / 4096);
        // At least one pixel wide, so that an empty or very narrow selection stays visible.
        p.fillRect(QRect(x0, mid - 3, std::max(1, x1 - x0), 6), palette().color(QPalette::Highlight));
    }

private:
    int first_ = 0;
    int last_ = 4096;
};

namespace {

// The parent owns the button. The text is read as UTF-8 because some callers pass bytes beyond
// ASCII.
QPushButton* SmallButton(const char* text, QWidget* parent, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setToolTip(QString::fromUtf8(hint));
    b->setMaximumWidth(28);
    return b;
}

// The field's greatest width is measured for one zero more than chars: with chars 5 the sample is
// "000000". The parent owns the edit.
template <class Edit>
Edit* NumberEdit(QWidget* parent, int chars, const char* hint) {
    auto* e = new Edit(parent);
    e->setToolTip(QString::fromUtf8(hint));
    e->setMaximumWidth(FieldWidthFor(*e, QString(chars + 1, QLatin1Char('0'))));
    e->Loaded();
    return e;
}

// Covers the full 16-bit range until ShowTrackBar puts the model's own limits in its place. A page
// step of 1 makes a click in the groove move by a single grey value instead of Qt's default of 10.
QSlider* PointSlider(QWidget* parent, const char* hint, QSlider::TickPosition ticks) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, 65535);
    s->setTickInterval(1024);
    s->setTickPosition(ticks);
    s->setPageStep(1);
    s->setToolTip(QString::fromUtf8(hint));
    return s;
}

}  // namespace

TLeversForm::TLeversForm(viewer::CommandRoad& road, QWidget* main_window)
    : ToolWindow("Data to screen mapping", 569, 262, main_window), road_(road) {
    KeepPlacement({.prefix = "levers_panel", .size = true});
    BuildControls();
    levers::LeversHost& host = *this;  // a private base, reachable only here
    // The edits are dereferenced here, so BuildControls must already have made them.
    model_ = std::make_unique<levers::LeversModel>(
        host, levers::LeversEdits{*BlackPoint, *WhitePoint, *Gamma, *KeepArea, *HistogramStart, *HistogramEnd});
    Connect();
    // These values stand as the defaults when there is no registrator.
    bool log_histogram = true, latitude = false, negative = false;
    float keep = 99.0f;
    if (AppRegistrator) {
        AppRegistrator->FetchBool("levers_log_histogram", &log_histogram);
        AppRegistrator->FetchBool("levers_latitude_warning", &latitude);
        AppRegistrator->FetchBool("levers_display_negative", &negative);
        AppRegistrator->FetchFloat("levers_keep_area", &keep);
    }
    // Comes after Connect, so the widgets, the model and the connections are all in place when the
    // model calls back into the form.
    road_.RunReported(nullptr, [&] { model_->Initialise(log_histogram, latitude, negative, keep); });
}

// Members are destroyed before the base class deletes the child widgets, so the edits outlive the
// model that was given them.
TLeversForm::~TLeversForm() = default;

void TLeversForm::BuildControls() {
    // The order of these builders is also the order in which the widgets are created, and Qt takes
    // that as the default tab order: range row, plot column, gamma column, bottom grid.
    QHBoxLayout* top = BuildRangeRow();
    QVBoxLayout* plot_column = BuildPlotColumn();
    QVBoxLayout* gamma_column = BuildGammaColumn();
    auto* middle = new QHBoxLayout;
    // The plot column has the only stretch in this row and the row has the only stretch in the
    // window's layout, so a larger window gives its extra space to the plot.
    middle->addLayout(plot_column, 1);
    middle->addLayout(gamma_column);
    QGridLayout* bottom = BuildBottomGrid();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
}

// The histogram's limits around the range bar, with their step buttons.
QHBoxLayout* TLeversForm::BuildRangeRow() {
    auto* top = new QHBoxLayout;
    auto* start_dec = SmallButton("<", this, "");
    auto* start_inc = SmallButton(">", this, "");
    HistogramStart = NumberEdit<VisualEditableInt>(this, 5, "left (lower) histogram limit");
    SetHistogramStartButton = SmallButton("\xce\x94", this, "set left (lower) histogram limit from info-marker");
    // Both set buttons start disabled; EnableSetLimitButtons switches them later.
    SetHistogramStartButton->setEnabled(false);
    RangeTrackBar = new LeversRangeBar(this);
    RangeTrackBar->setToolTip(QStringLiteral("shows actually visible range (out of full 16 bits)"));
    SetHistogramEndButton = SmallButton("\xce\x94", this, "set right (higher) histogram limit from info-marker");
    SetHistogramEndButton->setEnabled(false);
    HistogramEnd = NumberEdit<VisualEditableInt>(this, 5, "right (higher) histogram limit");
    auto* end_dec = SmallButton("<", this, "");
    auto* end_inc = SmallButton(">", this, "");
    // The list type is spelled out because buttons and edits have different pointer types, from
    // which no common one is deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{start_dec, start_inc, HistogramStart, SetHistogramStartButton})
        top->addWidget(w);
    top->addWidget(RangeTrackBar, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{SetHistogramEndButton, HistogramEnd, end_dec, end_inc})
        top->addWidget(w);

    // The step buttons are local variables, so they are connected here and not in Connect. model_
    // is not made yet at this point; the lambdas capture this and read model_ only when a click
    // arrives.
    connect(start_dec, &QPushButton::clicked, this, [this] { road_.RunReported(nullptr, [&] { model_->DecHistogramStart(); }); });
    connect(start_inc, &QPushButton::clicked, this, [this] { road_.RunReported(nullptr, [&] { model_->IncHistogramStart(); }); });
    connect(end_dec, &QPushButton::clicked, this, [this] { road_.RunReported(nullptr, [&] { model_->DecHistogramEnd(); }); });
    connect(end_inc, &QPushButton::clicked, this, [this] { road_.RunReported(nullptr, [&] { model_->IncHistogramEnd(); }); });
    return top;
}

// The plot between the white point's slider above and the black point's below.
QVBoxLayout* TLeversForm::BuildPlotColumn() {
    WhitePointTrackBar = PointSlider(this, "set viewer white", QSlider::NoTicks);
    WhitePoint = NumberEdit<VisualEditableInt>(this, 5, "viwer white");
    BlackPointTrackBar = PointSlider(this, "set viewer black", QSlider::TicksAbove);
    BlackPoint = NumberEdit<VisualEditableInt>(this, 5, "viwer black");
    // The box keeps a reference to the form and reaches its model through it, so it may handle
    // paint and mouse events only once the constructor has made the model.
    paint_box = new LeversPlotBox(*this);
    // The window's least size is its layout's: the controls in their font
    // around a histogram of some size.
    paint_box->setMinimumSize(256, 96);
    paint_box->setToolTip(
        QStringLiteral("Click (and move) to set (reposition) info-marker;  Ctrl-Click to discard"));
    auto* white_row = new QHBoxLayout;
    white_row->addWidget(WhitePointTrackBar, 1);
    white_row->addWidget(WhitePoint);
    auto* black_row = new QHBoxLayout;
    black_row->addWidget(BlackPointTrackBar, 1);
    black_row->addWidget(BlackPoint);
    auto* plot_column = new QVBoxLayout;
    plot_column->addLayout(white_row);
    plot_column->addWidget(paint_box, 1);
    plot_column->addLayout(black_row);
    return plot_column;
}

QVBoxLayout* TLeversForm::BuildGammaColumn() {
    GammaTrackBar = new QSlider(Qt::Vertical, this);
    // The slider counts in track positions, not in gamma values; the Gamma field shows the value
    // itself.
    GammaTrackBar->setRange(levers::kGammaTrackMin, levers::kGammaTrackMax);
    GammaTrackBar->setTickInterval(12);
    GammaTrackBar->setTickPosition(QSlider::TicksBothSides);
    GammaTrackBar->setPageStep(1);
    GammaTrackBar->setInvertedAppearance(true);  // the smallest gamma at the top
    GammaTrackBar->setToolTip(QStringLiteral("set viewer gamma"));
    Gamma = NumberEdit<VisualEditableFloat>(this, 4, "viewer gamma");
    // Beside the gamma field, in the same separator.
    G1Button = new QPushButton(QStringLiteral("1") + QLatin1Char(platform::UiDecimalSeparator()) + QStringLiteral("0 "),
                               this);
    G1Button->setToolTip(QStringLiteral("reset viewer gamma"));
    auto* gamma_column = new QVBoxLayout;
    gamma_column->addWidget(GammaTrackBar, 1, Qt::AlignHCenter);
    gamma_column->addWidget(Gamma);
    gamma_column->addWidget(G1Button);
    return gamma_column;
}

// The info marker's readouts, the switches and the optimisations.
QGridLayout* TLeversForm::BuildBottomGrid() {
    auto* bottom = new QGridLayout;
    InputGv = new QLabel(this);
    Occurences = new QLabel(this);
    OutputGv = new QLabel(this);
    bottom->addWidget(new QLabel(QStringLiteral("Greyvalue(s):"), this), 0, 0);
    bottom->addWidget(InputGv, 0, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Occurences:"), this), 1, 0);
    bottom->addWidget(Occurences, 1, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Mapped on screen to:"), this), 2, 0);
    bottom->addWidget(OutputGv, 2, 1);
    LogYScaleCheckBox = new QCheckBox(QStringLiteral("&log  histogram"), this);
    LogYScaleCheckBox->setToolTip(QStringLiteral("show histogram (plot of occurences) in log scale"));
    LatitudeWarningCheckBox = new QCheckBox(QStringLiteral("latitude &warning"), this);
    LatitudeWarningCheckBox->setToolTip(QStringLiteral("display intensity clipping in color"));
    NegativeCheckBox = new QCheckBox(QStringLiteral("&negative"), this);
    NegativeCheckBox->setToolTip(QStringLiteral("display invereted"));
    bottom->addWidget(LogYScaleCheckBox, 0, 2);
    bottom->addWidget(LatitudeWarningCheckBox, 1, 2);
    bottom->addWidget(NegativeCheckBox, 2, 2);
    OptimizeViewButton = new QPushButton(QStringLiteral("Optimize View"), this);
    OptimizeViewButton->setToolTip(QStringLiteral(
        "set viewer black/white points for a better representation of the currently visible image part"));
    OptimizeFullButton = new QPushButton(QStringLiteral("Optimize Full"), this);
    OptimizeFullButton->setToolTip(QStringLiteral("set viewer black/white points for a better image representation"));
    KeepArea = NumberEdit<VisualEditableFloat>(this, 5,
                                               "histogram area to optimize for (applies for both \"Otimize View\" "
                                               "and \"Optimize Full\"), the area is centered on the histogram and "
                                               "outliers  on the left are not considered");
    ResetButton = new QPushButton(QStringLiteral("Reset"), this);
    ResetButton->setToolTip(QStringLiteral("reset viewer black/white points to the outermost values"));
    bottom->addWidget(OptimizeViewButton, 0, 3);
    bottom->addWidget(OptimizeFullButton, 1, 3);
    auto* keep_row = new QHBoxLayout;
    keep_row->addWidget(KeepArea);
    keep_row->addWidget(new QLabel(QStringLiteral("%"), this));
    bottom->addLayout(keep_row, 2, 3);
    bottom->addWidget(ResetButton, 0, 4);
    // The readouts in column 1 change in length, so the spare width goes to them and the switches
    // and buttons keep to the right.
    bottom->setColumnStretch(1, 1);
    return bottom;
}

void TLeversForm::Connect() {
    using levers::Bar;
    using levers::Box;
    // valueChanged and toggled, not the user-only signals: a change the program
    // makes (the View menu, a dataset) runs the handler as a click does.
    const auto bar = [this](QSlider* s, Bar b) {
        // b is captured by value because the helper's parameters are gone when the signal fires. A
        // position set by ShowTrackBar does not come back this way, as that function blocks the
        // slider's signals.
        connect(s, &QSlider::valueChanged, this,
                [this, b](int v) { road_.RunReported(nullptr, [&] { model_->SetTrackBarPosition(b, v); }); });
    };
    bar(BlackPointTrackBar, Bar::Black);
    bar(WhitePointTrackBar, Bar::White);
    bar(GammaTrackBar, Bar::Gamma);
    const auto box = [this](QCheckBox* c, Box b) {
        connect(c, &QCheckBox::toggled, this,
                [this, b](bool on) { road_.RunReported(nullptr, [&] { model_->SetChecked(b, on); }); });
    };
    box(LogYScaleCheckBox, Box::LogYScale);
    box(LatitudeWarningCheckBox, Box::LatitudeWarning);
    box(NegativeCheckBox, Box::Negative);
    // Taking a pointer to a member function lets one helper serve every button whose handler has
    // no arguments. model_ is read at the click, not when the connection is made.
    const auto button = [this](QPushButton* b, void (levers::LeversModel::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] { road_.RunReported(nullptr, [&] { ((*model_).*fn)(); }); });
    };
    button(ResetButton, &levers::LeversModel::OnResetClick);
    button(OptimizeFullButton, &levers::LeversModel::OnOptimizeFullClick);
    button(OptimizeViewButton, &levers::LeversModel::OnOptimizeViewClick);
    button(G1Button, &levers::LeversModel::SetGammaTo1);
    button(SetHistogramStartButton, &levers::LeversModel::OnSetHistogramStartClick);
    button(SetHistogramEndButton, &levers::LeversModel::OnSetHistogramEndClick);
    // The edits' exits: the edit has taken the typed value over; its handler runs.
    for (VisualEditableInt* e : {BlackPoint, WhitePoint})
        e->OnExit = [this] { road_.RunReported(nullptr, [&] { model_->OnInteractiveChange(); }); };
    Gamma->OnExit = [this] { road_.RunReported(nullptr, [&] { model_->OnInteractiveChange(); }); };
    // The histogram limits have a handler of their own, apart from the one that black, white and
    // gamma share: they choose the range plotted, not the mapping to the screen.
    for (VisualEditableInt* e : {HistogramStart, HistogramEnd})
        e->OnExit = [this] { road_.RunReported(nullptr, [&] { model_->OnHistogramScopeChange(); }); };
    KeepArea->OnExit = [this] { model_->OnKeepAreaExit(); };
}

bool TLeversForm::GetBlackWhite(int* black, int* white) const {
    // Either both outputs are written or neither: if one edit has no valid value, the caller's
    // variables keep what they held. The pointers must not be null.
    if (!model_->black.HasValidValue() || !model_->white.HasValidValue()) return false;
    *black = model_->black.Value;
    *white = model_->white.Value;
    return true;
}

// ------------------------------------------------------------------ the host

GlimmetModel* TLeversForm::Display() { return main_.display; }
const ip::RasterImage<unsigned short>* TLeversForm::Image() { return main_.image; }
const ValueLut* TLeversForm::Lut() { return main_.lut; }

// Null entries are skipped. Signals are not blocked here, unlike in ShowChecked, so a real change
// emits toggled; setting the state an action already has emits nothing, so a handler that sets it
// again goes no further.
void TLeversForm::ShowMainLatitudeWarning(bool on) {
    for (QAction* a : main_.latitude_warning)
        if (a) a->setChecked(on);
}

void TLeversForm::ShowMainNegative(bool on) {
    for (QAction* a : main_.negative)
        if (a) a->setChecked(on);
}

// The view is shown anew from the bitmap, which takes the frames drawn over
// it away; the main window's paint then draws the remembered window, if any.
void TLeversForm::InvalidateDisplay() {
    if (main_.display) main_.display->UpdateVideo();
}

void TLeversForm::DrawWindowFrame(const levers::OptimizeWindowCorners& w) {
    if (!main_.display) return;
    // Exclusive-or makes a second call with the same corners erase the frame, provided that the
    // zoom and offsets have not changed in between.
    DrawImageRectWithHandles(main_.display, platform::PenMode::Xor, platform::ColorRed, platform::PenStyle::Dot,
                             w.x0, w.y0, w.x1, w.y1, nullptr, nullptr);
}

void TLeversForm::BeginWait() {
    // Waits may nest: Begin, Begin, End, End sets the cursor at the first call and restores it at
    // the last.
    if (wait_depth_++ == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TLeversForm::EndWait() {
    // Qt keeps override cursors on a stack. The depth is tested before it is lowered, so a surplus
    // EndWait neither makes it negative nor removes a cursor that someone else has set.
    if (wait_depth_ > 0 && --wait_depth_ == 0) QGuiApplication::restoreOverrideCursor();
}

bool TLeversForm::MirrorBlackWhite() { return road_.Ticked(MirrorCategory::BlackWhiteAdjustments); }

void TLeversForm::ForwardCommand(const std::string& word, const std::string& args) { road_.Forward(word, args); }

void TLeversForm::ExecuteCommand(const std::string& line) {
    // Without a display the line is dropped, whereas IssueCommand still hands its command to
    // MirrorOnly.
    if (main_.display) road_.Run(line);
}

void TLeversForm::IssueCommand(const std::string& word, const std::string& args) {
    if (main_.display)
        road_.Issue(MirrorCategory::BlackWhiteAdjustments, word, args);
    else
        road_.MirrorOnly(MirrorCategory::BlackWhiteAdjustments, word, args);
}

void TLeversForm::LogCommand(const std::string& word, const std::string& args, bool groupable) {
    road_.Log(word, args, groupable);
}

void TLeversForm::StoreBool(const char* name, bool value) {
    // Without a registrator the setting lasts only as long as the form. To be read back at the
    // next start, the name has to match a key that the constructor fetches.
    if (AppRegistrator) AppRegistrator->StoreBool(name, value);
}

void TLeversForm::StoreFloat(const char* name, float value) {
    if (AppRegistrator) AppRegistrator->StoreFloat(name, value);
}

void TLeversForm::ShowEdits() {
    // Two loops, since the whole-number and the float edits are different types. A new edit has to
    // join one of them to be refreshed.
    for (VisualEditableInt* e : {BlackPoint, WhitePoint, HistogramStart, HistogramEnd}) e->UpdateText();
    for (VisualEditableFloat* e : {Gamma, KeepArea}) e->UpdateText();
}

QSlider* TLeversForm::BarSlider(levers::Bar bar) const {
    // Without a default case a compiler can warn when a new Bar value is not handled. The null
    // below covers values outside the enumeration, and ShowTrackBar checks for it.
    switch (bar) {
    case levers::Bar::Black: return BlackPointTrackBar;
    case levers::Bar::White: return WhitePointTrackBar;
    case levers::Bar::Gamma: return GammaTrackBar;
    }
    return nullptr;
}

QCheckBox* TLeversForm::BoxCheck(levers::Box box) const {
    switch (box) {
    case levers::Box::LogYScale: return LogYScaleCheckBox;
    case levers::Box::LatitudeWarning: return LatitudeWarningCheckBox;
    case levers::Box::Negative: return NegativeCheckBox;
    }
    return nullptr;
}

// The model has already run the handler of its change; the widget only follows.
void TLeversForm::ShowTrackBar(levers::Bar bar) {
    QSlider* s = BarSlider(bar);
    if (!s) return;
    const levers::TrackBar& t = model_->Track(bar);
    // setRange can emit valueChanged by itself, because it moves the old position into the new
    // limits: a slider at 5000 given a maximum of 4000 would send 4000 to the model as if the user
    // had moved it.
    const QSignalBlocker block(s);
    // The range goes before the value, since setValue clamps to the range in force: 5000 set under
    // an old maximum of 4000 would end at 4000.
    s->setRange(t.min, t.max);
    s->setValue(t.position);
}

void TLeversForm::ShowChecked(levers::Box box) {
    QCheckBox* c = BoxCheck(box);
    if (!c) return;
    // Keeps toggled from sending the model's own change back to it through SetChecked.
    const QSignalBlocker block(c);
    c->setChecked(model_->Checked(box));
}

void TLeversForm::ShowRangeSelection(int first, int last) {
    // The limits are in the bar's units of 16 grey values, so grey value 1600 is passed as 100.
    RangeTrackBar->SetSelection(first, last);
}

void TLeversForm::EnableSetLimitButtons(bool start, bool end) {
    SetHistogramStartButton->setEnabled(start);
    SetHistogramEndButton->setEnabled(end);
}

void TLeversForm::ShowMarkerTexts(const levers::MarkerTexts& texts) {
    InputGv->setText(QString::fromStdString(texts.input));
    Occurences->setText(QString::fromStdString(texts.occurrences));
    OutputGv->setText(QString::fromStdString(texts.output));
}

// 0 means that there is no plot box to measure.
int TLeversForm::PlotWidth() { return paint_box ? paint_box->width() : 0; }

void TLeversForm::InvalidatePlot() {
    // update() only schedules a paint, and Qt merges such requests, so several changes in a row
    // cost one rebuild in PaintPlot.
    plot_stale_ = true;
    if (paint_box) paint_box->update();
}

void TLeversForm::DrawInfoMarker(int x) {
    // A stale image needs no toggling: PaintPlot rebuilds it and draws the marker from the model's
    // current position. The range test keeps row[x] inside the scan line, and a negative x stands
    // for no marker.
    if (plot_stale_ || x < 0 || x >= plot_image_.width()) return;
    // XOR red: drawing the same column twice restores it.
    for (int y = 0; y < plot_image_.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(plot_image_.scanLine(y));
        // Only the red bits flip: white 0xFFFFFFFF turns into cyan 0xFF00FFFF, and black
        // 0xFF000000 into red 0xFFFF0000.
        row[x] ^= 0x00FF0000u;
    }
    paint_box->update(x, 0, 1, plot_image_.height());
}

bool TLeversForm::CtrlHeld() {
    // ctrl_query, when set, takes the place of the keyboard. Otherwise the system is asked for the
    // keys held at this moment, not for their state at the last event Qt received.
    if (ctrl_query) return ctrl_query();
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// Builds the cached image in layers: histogram columns, the red mapping curve over them, and the
// marker column last. The marker is put in by the same exclusive-or as in DrawInfoMarker, so a
// later call there with the same x removes it.
void TLeversForm::PaintPlot() {
    plot_stale_ = false;
    const int w = paint_box->width(), h = paint_box->height();
    // A QImage with a side of 0 is a null image, so each side is at least 1. For an empty box the
    // return below leaves it merely filled.
    plot_image_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    const QColor face = palette().color(QPalette::Window);
    plot_image_.fill(face);
    if (w <= 0 || h <= 0) return;
    QPainter p(&plot_image_);
    p.setPen(Qt::black);
    // The model's heights may have been counted for another width, so the smaller number keeps
    // both the vector index and the column in range.
    const std::size_t columns = std::min<std::size_t>(std::size_t(w), model_->plot_heights.size());
    // An empty histogram has a maximum of 0, which would be divided by below; only the curve and
    // the marker are then drawn.
    if (model_->plot_max > 0)
        for (std::size_t x = 0; x < columns; ++x) {
            // With h 100 and a maximum of 200, a height of 50 gives y 75 and the tallest column y
            // 0. A height of 0 gives y 100, which is below the image, and nothing is drawn.
            const int y = int(h - h * model_->plot_heights[x] / model_->plot_max);
            if (y < h) p.drawLine(int(x), std::max(y, 0), int(x), h);
        }
    p.setPen(Qt::red);
    QPoint previous;
    for (int x = 0; x < w; ++x) {
        const int g = model_->PlotXToGreyValue(x);
        // Fraction 1 lies on the top row and 0 on the bottom one: with h 101, a fraction of 0.25
        // gives y 75.
        const QPoint point(x, RoundHalfUp((1.0 - model_->MappedFraction(g)) * (h - 1)));
        if (x > 0) p.drawLine(previous, point);
        previous = point;
    }
    // The painter is finished before the pixels are changed directly through scanLine, so the
    // marker inverts the completed picture.
    p.end();
    const int marker = model_->info_marker;
    // These are the limits DrawInfoMarker uses, so a marker left out here is also not toggled
    // there.
    if (marker >= 0 && marker < w)
        for (int y = 0; y < h; ++y) reinterpret_cast<QRgb*>(plot_image_.scanLine(y))[marker] ^= 0x00FF0000u;
    // The texts are renewed with each rebuild, because a new range or mapping changes what the
    // same column stands for.
    ShowMarkerTexts(model_->InfoMarkerTexts(marker));
}

// ------------------------------------------------------------------ notices

void TLeversForm::ImageReplaced() {
    ImageChanged();
    OptimizeFull();
}

void TLeversForm::PixelValuesChanged() {
    ImageChanged();
    const auto& w = model_->optimize_window;
    // One undefined corner is enough for the window to count as absent, and the view is then
    // optimised. With a complete window this step is left out.
    if (w.x0 == UndefinedInt || w.y0 == UndefinedInt || w.x1 == UndefinedInt || w.y1 == UndefinedInt) OptimizeView();
}

// Passes undefined corners, which PixelValuesChanged reads as no window: a rectangle chosen in the
// old geometry need not mark the same part of the image any more.
void TLeversForm::ImageGeometryChanged() { OptimizeWindow(UndefinedInt, UndefinedInt, UndefinedInt, UndefinedInt); }

bool TLeversForm::DrawOverlay(viewer::MouseMode mode, viewer::OverlayCanvas& canvas) {
    // False tells the caller that nothing was drawn here, since the window belongs to the
    // histogram optimisation mode alone.
    if (mode != viewer::MouseMode::HistogramOptimization) return false;
    const levers::OptimizeWindowCorners& w = model_->optimize_window;
    canvas.DrawImageRect(w.x0, w.y0, w.x1, w.y1);
    return true;
}

// ------------------------------------------------------------------ window



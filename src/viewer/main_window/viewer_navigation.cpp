// Mouse modes, display mouse, wheel and key input, the View and Misc menus
// and the 3D mouse. The logic is viewer/navigation's; this file connects the
// window's controls to it.
#include <QAction>
#include <QElapsedTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "controls/visual_editable_float.h"
#include "placement/window_placement.h"
#include "platform/ui_locale.h"
#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/navigation/navigation.h"
#include "viewer/navigation/pixel_readout.h"
#include "viewer/navigation/sensor_navigation.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/sensor/d3x_sensor.h"
#include "viewer/main_window/item_wiring.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"

namespace {

// What the navigation logic asks of the main window, made for one event.
class FormNavigationHost final : public viewer::NavigationHost {
public:
    // Binds to the form's display at once, so the display must exist before the first host is
    // made. Making a host costs only three references, which is why each handler can build its
    // own.
    explicit FormNavigationHost(TViewerForm& form) : form_(form), display_(*form.display), windows_(form.Windows()) {}

    // The mirror value picks how the command travels: two categories through Issue, one through
    // IssueAlwaysMirrored, and Never through Run. Run takes a single line, so word and arguments
    // are joined by a space there, and with empty arguments the word goes alone, without a
    // trailing space.
    void IssueCommand(viewer::NavMirror mirror, const std::string& word, const std::string& args) override {
        viewer::CommandRoad& road = form_.Road();
        switch (mirror) {
        case viewer::NavMirror::ImageMovements: road.Issue(MirrorCategory::ImageMovements, word, args); return;
        case viewer::NavMirror::OtherCommands: road.Issue(MirrorCategory::OtherCommands, word, args); return;
        case viewer::NavMirror::Always: road.IssueAlwaysMirrored(word, args); return;
        case viewer::NavMirror::Never: road.Run(args.empty() ? word : word + " " + args); return;
        }
    }

    float Zoom() const override { return display_.zoom; }
    int OffsetX() const override { return display_.offset_x; }
    int OffsetY() const override { return display_.offset_y; }
    int Width() const override { return display_.ControlWidth(); }
    int Height() const override { return display_.ControlHeight(); }
    void Repaint() override { display_.update(); }
    // Default removes the display's own cursor instead of setting an arrow, so the widget falls
    // back to the cursor of its parent.
    void SetCursor(viewer::NavCursor cursor) override {
        switch (cursor) {
        case viewer::NavCursor::Cross: display_.setCursor(Qt::CrossCursor); break;
        case viewer::NavCursor::SizeAll: display_.setCursor(Qt::SizeAllCursor); break;
        case viewer::NavCursor::Drag: display_.setCursor(Qt::OpenHandCursor); break;
        case viewer::NavCursor::Default: display_.unsetCursor(); break;
        }
    }
    void PanDirect(int dx, int dy) override { display_.Pan(dx, dy); }
    void ShowPixelInfo(int x, int y) override { form_.ShowPixelInfo(x, y); }

    // Without a levers window the result is a default CornerWindow, so the caller gets no sign
    // that the window is missing.
    viewer::CornerWindow OptimizeWindow() const override {
        if (!windows_.levers) return {};
        const auto& w = windows_.levers->Model().optimize_window;
        return {w.x0, w.y0, w.x1, w.y1};
    }
    void SelectOptimizeWindow(int x0, int y0, int x1, int y1) override {
        if (windows_.levers) windows_.levers->SelectOptimizeWindow(x0, y0, x1, y1);
    }
    // The corners come from the crop window, which holds them; SetCropWindow writes back to the
    // same place, so the host keeps no copy that could go stale.
    viewer::CornerWindow CropWindow() const override {
        if (!windows_.crop) return {};
        const auto w = windows_.crop->Corners();
        return {w.x0, w.y0, w.x1, w.y1};
    }
    void SetCropWindow(int x0, int y0, int x1, int y1) override {
        if (windows_.crop) windows_.crop->SetWindow(x0, y0, x1, y1);
    }

    // A minimised window is not seen: choosing its mode again brings it back.
    bool ToolWindowVisible(viewer::MouseMode mode) const override {
        // Modes without a window of their own, such as Panning, get null from ModeWindow and
        // therefore count as not visible.
        const ToolWindow* w = ModeWindow(mode);
        return w && w->ShownNormally();
    }
    void HideToolWindow(viewer::MouseMode mode) override {
        if (QWidget* w = ModeWindow(mode)) w->hide();
    }
    void ShowToolWindow(viewer::MouseMode mode) override {
        using viewer::MouseMode;
        // Results are computed, or the crop rectangle reset, before BringBack, so that the window
        // does not come up with the contents of its last use. At most one of these four tests
        // holds for a given mode; the remaining modes have nothing to prepare and no window to
        // show.
        if (mode == MouseMode::Profiler && windows_.profiler) windows_.profiler->Recalculate();
        if (mode == MouseMode::Densitometry && windows_.penetrameter) windows_.penetrameter->Recalculate();
        if (mode == MouseMode::Statistics && windows_.statistics) windows_.statistics->Calculate();
        if (mode == MouseMode::Cropping && windows_.crop) windows_.crop->ResetWindow();
        if (ToolWindow* w = ModeWindow(mode)) w->BringBack();
    }
    void RaiseToolWindow(viewer::MouseMode mode) override {
        if (QWidget* w = ModeWindow(mode)) w->show();
    }
    void PressToolButtons(viewer::MouseMode mode) override {
        using viewer::MouseMode;
        // QAction::setChecked emits toggled() but not triggered(), so marking a button here is not
        // the same as the user choosing it.
        auto press = [](QAction* a) {
            if (a) a->setChecked(true);
        };
        // The list's button is named by a pointer to member because the list itself may not exist:
        // the member is looked up only after the list has been tested. The button is tested as
        // well.
        auto press_list = [this](QToolButton* TRoiListForm::*button) {
            if (windows_.roi_list && windows_.roi_list->*button) (windows_.roi_list->*button)->setChecked(true);
        };
        switch (mode) {
        // For Panning, HistogramOptimization and Cropping no button of the region list is named
        // after the mode; DummyToolButton is checked in its place. A new mode needs a case here,
        // or neither toolbar follows it.
        case MouseMode::Panning: press_list(&TRoiListForm::DummyToolButton); press(form_.PanningToolButton); break;
        case MouseMode::HistogramOptimization:
            press(form_.HistogramOptimizationToolButton);
            press_list(&TRoiListForm::DummyToolButton);
            break;
        case MouseMode::Profiler:
            press(form_.ProfilerToolButton);
            press_list(&TRoiListForm::ProfilerToolButton);
            break;
        case MouseMode::Densitometry:
            press(form_.DensitometerToolButton);
            press_list(&TRoiListForm::DensitometerToolButton);
            break;
        case MouseMode::Statistics:
            press(form_.StatisticsToolButton);
            press_list(&TRoiListForm::StatisticsToolButton);
            break;
        case MouseMode::RectAnotation:
            press(form_.RectAnotationToolButton);
            press_list(&TRoiListForm::RectAnotationToolButton);
            break;
        case MouseMode::CircAnotation:
            press(form_.CircAnotationToolButton);
            press_list(&TRoiListForm::CircAnotationToolButton);
            break;
        case MouseMode::Cropping: press_list(&TRoiListForm::DummyToolButton); press(form_.CroppingToolButton); break;
        }
    }
    // The keys go to the display, where they pan (the window itself takes none).
    void FocusMainWindow() override {
        if (form_.display) form_.display->setFocus(Qt::OtherFocusReason);
    }

    // A missing region list reads as zero regions, active index -1 and a null region. Code that
    // walks the regions must therefore accept -1 and null as ordinary answers.
    int RegionCount() const override { return windows_.roi_list ? int(windows_.roi_list->Rois().size()) : 0; }
    int ActiveRegionIndex() const override { return windows_.roi_list ? windows_.roi_list->ActiveIndex() : -1; }
    measurement::ROI* Region(int index) override {
        return windows_.roi_list ? windows_.roi_list->Regions().Region(index) : nullptr;
    }
    void ActivateRoi(int index) override {
        if (windows_.roi_list) windows_.roi_list->ActivateRoi(index);
    }

    // This call and the ones below it forward to a tool window and do nothing if that window does
    // not exist, so mouse handling need not test for it first.
    void ProfilerSetStartEnd(int x0, int y0, int x1, int y1) override {
        if (windows_.profiler) windows_.profiler->SetStartEnd(x0, y0, x1, y1);
    }
    void ProfilerMoveStart(int x, int y) override {
        if (windows_.profiler) windows_.profiler->MoveStart(x, y);
    }
    void ProfilerMoveEnd(int x, int y) override {
        if (windows_.profiler) windows_.profiler->MoveEnd(x, y);
    }
    void PenetrameterSetGeometry(int ref_x, int ref_y, int mes_x, int mes_y) override {
        if (windows_.penetrameter) windows_.penetrameter->SetGeometry(ref_x, ref_y, mes_x, mes_y);
    }
    void PenetrameterMoveReference(int x, int y) override {
        if (windows_.penetrameter) windows_.penetrameter->MoveReference(x, y);
    }
    void PenetrameterMoveMeasurement(int x, int y) override {
        if (windows_.penetrameter) windows_.penetrameter->MoveMeasurement(x, y);
    }
    void StatisticsSetWindow(int x0, int y0, int x1, int y1) override {
        if (windows_.statistics) windows_.statistics->SetWindow(x0, y0, x1, y1);
    }
    void StatisticsSetWindowStart(int x, int y) override {
        if (windows_.statistics) windows_.statistics->SetWindowStart(x, y);
    }
    void StatisticsSetWindowEnd(int x, int y) override {
        if (windows_.statistics) windows_.statistics->SetWindowEnd(x, y);
    }
    void SetRectAnotationCorners(int corner_a, int xa, int ya, int corner_b, int xb, int yb) override {
        if (windows_.roi_list) windows_.roi_list->SetRectAnotationCorners(corner_a, xa, ya, corner_b, xb, yb);
    }
    void SetCircAnotation(int x, int y, int radius) override {
        if (windows_.roi_list) windows_.roi_list->SetCircAnotation(x, y, radius);
    }

private:
    // The one place that ties a mode to its window; showing, hiding, raising and the visibility
    // test all go through it. The annotation modes give null although they work on the region
    // list, so leaving such a mode does not hide the list.
    ToolWindow* ModeWindow(viewer::MouseMode mode) const {
        switch (mode) {
        case viewer::MouseMode::Profiler: return windows_.profiler;
        case viewer::MouseMode::Densitometry: return windows_.penetrameter;
        case viewer::MouseMode::Statistics: return windows_.statistics;
        case viewer::MouseMode::Cropping: return windows_.crop;
        default: return nullptr;
        }
    }

    TViewerForm& form_;
    Glimmet& display_;
    // A reference, not a copy: a host sees the tool windows as they are at the moment of use.
    // Pointers in the set can be null, and each use in this class tests them.
    const ToolWindowSet& windows_;
};

// Reads the button that caused the event, which suits a press. In a move event Qt reports no
// button there, so the result would be Other even while one is held.
viewer::NavButton ButtonOf(const QMouseEvent* event) {
    switch (event->button()) {
    case Qt::LeftButton: return viewer::NavButton::Left;
    case Qt::RightButton: return viewer::NavButton::Right;
    case Qt::MiddleButton: return viewer::NavButton::Middle;
    default: return viewer::NavButton::Other;
    }
}

// The panning keys: each navigation key and its keypad digit (Num Lock on).
bool PanKeyOf(const QKeyEvent* event, viewer::NavKey* key) {
    using viewer::NavKey;
    // One row per direction, so the navigation key and its digit cannot drift apart. A row's third
    // value is what the caller receives.
    static constexpr struct {
        int key, keypad_digit;
        NavKey pan;
    } keys[] = {{Qt::Key_PageUp, Qt::Key_9, NavKey::PageUp}, {Qt::Key_PageDown, Qt::Key_3, NavKey::PageDown},
                {Qt::Key_End, Qt::Key_1, NavKey::End},       {Qt::Key_Home, Qt::Key_7, NavKey::Home},
                {Qt::Key_Left, Qt::Key_4, NavKey::Left},     {Qt::Key_Up, Qt::Key_8, NavKey::Up},
                {Qt::Key_Right, Qt::Key_6, NavKey::Right},   {Qt::Key_Down, Qt::Key_2, NavKey::Down}};
    // Digits count only with the keypad flag: 4 on the keypad gives Left, while 4 in the row above
    // the letters matches nothing and stays free for other uses.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    for (const auto& k : keys) {
        // The navigation key matches with or without the keypad flag, which also covers the keypad
        // with Num Lock off. On no match *key is left unwritten, so callers must look at the
        // return value first.
        if (event->key() == k.key || (keypad && event->key() == k.keypad_digit)) {
            *key = k.pan;
            return true;
        }
    }
    return false;
}

// Each mouse mode's menu item and tool button, and the region list's two.
void ConnectMouseModeItems(TViewerForm& form) {
    // Menu item and tool button share one handler, so both take the same path through
    // RequestToolChange and neither can bypass it.
    OnTriggered(form, form.PanningMouseMenuItem, &TViewerForm::ChangeToPanningMouseMode);
    OnTriggered(form, form.PanningToolButton, &TViewerForm::ChangeToPanningMouseMode);
    OnTriggered(form, form.HistogramOptimizationMouseModeMenuItem,
                &TViewerForm::ChangeToHistogramOptimizationMouseMode);
    OnTriggered(form, form.HistogramOptimizationToolButton, &TViewerForm::ChangeToHistogramOptimizationMouseMode);
    OnTriggered(form, form.ProfilerMouseModeMenuItem, &TViewerForm::ChangeToProfileling);
    OnTriggered(form, form.ProfilerToolButton, &TViewerForm::ChangeToProfileling);
    OnTriggered(form, form.DensitometerMouseModeMenuItem, &TViewerForm::ChangeToDensitometry);
    OnTriggered(form, form.DensitometerToolButton, &TViewerForm::ChangeToDensitometry);
    OnTriggered(form, form.StatisticsMouseModeMenuItem, &TViewerForm::ChangeToStatistics);
    OnTriggered(form, form.StatisticsToolButton, &TViewerForm::ChangeToStatistics);
    OnTriggered(form, form.AnotateMouseModeMenuItem, &TViewerForm::ChangeToRectangularAnotation);
    OnTriggered(form, form.RectAnotationToolButton, &TViewerForm::ChangeToRectangularAnotation);
    OnTriggered(form, form.CircAnotateMouseModeMenuItem, &TViewerForm::ChangeToCircularAnotation);
    OnTriggered(form, form.CircAnotationToolButton, &TViewerForm::ChangeToCircularAnotation);
    OnTriggered(form, form.CropMenu, &TViewerForm::ChangeToCropMouseMode);
    OnTriggered(form, form.CroppingToolButton, &TViewerForm::ChangeToCropMouseMode);
    // These two do not change the mouse mode: they add or delete a region through the region
    // list's model.
    OnTriggered(form, form.AddNewRoiToolButton, &TViewerForm::OnAddNewRoiToolButtonClick);
    OnTriggered(form, form.DeleteRoiToolButton, &TViewerForm::OnDeleteRoiToolButtonClick);
}

// The View and Misc menus' items with their tool buttons, and the zoom field.
void ConnectViewItems(TViewerForm& form) {
    OnTriggered(form, form.FitToViewMenuItem, &TViewerForm::OnFitToViewClick);
    OnTriggered(form, form.FitToViewToolButton, &TViewerForm::OnFitToViewClick);
    OnTriggered(form, form.Zoom1to1MenuItem, &TViewerForm::Zoom1to1);
    OnTriggered(form, form.Zoom1to1ToolButton, &TViewerForm::Zoom1to1);
    OnTriggered(form, form.ZoomInMenuItem, &TViewerForm::ZoomIn);
    OnTriggered(form, form.ZoomInToolButton, &TViewerForm::ZoomIn);
    OnTriggered(form, form.ZoomOutMenuItem, &TViewerForm::ZoomOut);
    OnTriggered(form, form.ZoomOutToolButton, &TViewerForm::ZoomOut);
    OnTriggered(form, form.NegativeMenuItem, &TViewerForm::ToggleNegativeRepresentation);
    OnTriggered(form, form.NegativeToolButton, &TViewerForm::ToggleNegativeRepresentation);
    OnTriggered(form, form.LatitudeWarningMenuItem, &TViewerForm::ToggleLatitudeWarning);
    OnTriggered(form, form.LatitudeWarningToolButton, &TViewerForm::ToggleLatitudeWarning);
    OnTriggered(form, form.LeversPanelMenuItem, &TViewerForm::ToggleLevers);
    OnTriggered(form, form.LeversPanelToolButton, &TViewerForm::ToggleLevers);
    OnTriggered(form, form.RoiListMenuItem, &TViewerForm::ToggleRoiList);
    OnTriggered(form, form.RoiListToolButton, &TViewerForm::ToggleRoiList);
    OnTriggered(form, form.MetaInfoMenuItem, &TViewerForm::ToggleMetaInfo);
    OnTriggered(form, form.CycleFullScreenMenuItem, &TViewerForm::OnSwitchFullScreenModeClick);
    OnTriggered(form, form.ShowSnrMaxMenuItem, &TViewerForm::OnShowSnrMaxMenuItemClick);
    OnTriggered(form, form.ShowSnrMinMenuItem, &TViewerForm::OnShowSnrMinMenuItemClick);
    OnTriggered(form, form.ShowBothSnrsMenuItem, &TViewerForm::OnShowBothSnrsMenuItemClick);
    OnTriggered(form, form.ShowNoSnrMenuItem, &TViewerForm::OnShowNoSnrMenuItemClick);
    // The position in this array is the code passed to OnResizeWindowMenuItemClick and on to
    // ScreenPartPlacement: 0 is the left half, 3 the bottom half, 4 the top left quarter, 7 the
    // bottom right one. Reordering the entries would send windows to the wrong part.
    QAction* parts[] = {form.ResizeToLeftHalfScreenMenuItem,       form.ResizeToRightHalfScreenMenuItem,
                        form.ResizeToTopHalfScreenMenuItem,        form.ResizeToBottomHalfScreenMenuItem,
                        form.ResizeToTopLeftQuarterScreenMenuItem, form.ResizeToTopRightQuarterScreenMenuItem,
                        form.ResizeToBottomLeftQuarterScreenMenuItem, form.ResizeToBottomRightQuarterScreenMenuItem};
    // The index is captured by value, because the loop variable is gone by the time an item is
    // chosen. With the form as context object, Qt drops the connection when the form is destroyed.
    for (int i = 0; i < 8; ++i) {
        if (parts[i])
            QObject::connect(parts[i], &QAction::triggered, &form,
                             [&form, i] { form.ReportFailures(nullptr, [&] { form.OnResizeWindowMenuItemClick(i); }); });
    }
    form.ZoomSetting->OnExit = [&form] { form.ReportFailures(nullptr, [&form] { form.OnExplicitZoomSetting(); }); };
    // Every zoom change reaches the field: load, fit, wheel, menu, keys, commands.
    form.display->OnZoom = [&form](float) { form.ShowZoomInField(); };
}

// A panning key pans the display directly; any other key is left to the menus.
void PanByKey(TViewerForm& form, QKeyEvent* event) {
    // Left uninitialised on purpose of PanKeyOf, which fills it only when it returns true; the
    // failing branch returns before it is read.
    viewer::NavKey key;
    if (!PanKeyOf(event, &key)) {
        // An ignored key event is passed on by Qt to the parent widget; an accepted one stops
        // here.
        event->ignore();
        return;
    }
    event->accept();
    Glimmet& display = *form.display;
    int dx = 0, dy = 0;
    // The step depends on the size of the display, so a key press moves the image by an amount
    // that fits the current window.
    viewer::KeyPanStep(key, display.ControlWidth(), display.ControlHeight(), &dx, &dy);
    display.Pan(dx, dy);
    // The readout follows the image moving under the pointer.
    const ip::point<int> p = display.ToDevice(display.mapFromGlobal(QCursor::pos()));
    FormNavigationHost host(form);
    // The false means Ctrl is not held: a pan by key is reported as a plain move, whatever
    // modifiers the key event carried.
    viewer::DisplayMouseMove(form, host, false, p.x, p.y);
}

// The display's events: the control reports what they throw.
void ConnectDisplayEvents(TViewerForm& form) {
    Glimmet& display = *form.display;
    // The host lives for this one event and remembers nothing. Whatever a drag needs between
    // press, move and release has to be kept outside it, which is why the form is passed along
    // too.
    display.OnMouseDown = [&form](QMouseEvent* event, int x, int y) {
        FormNavigationHost host(form);
        viewer::DisplayMouseDown(form, host, ButtonOf(event), x, y);
    };
    display.OnMouseMove = [&form](QMouseEvent* event, int x, int y) {
        FormNavigationHost host(form);
        viewer::DisplayMouseMove(form, host, event->modifiers() & Qt::ControlModifier, x, y);
    };
    // Neither the button nor the position is passed on, so the release of any button is handled
    // alike, even if another one is still down.
    display.OnMouseUp = [&form](QMouseEvent*, int, int) {
        FormNavigationHost host(form);
        viewer::DisplayMouseUp(form, host);
    };
    display.OnMouseWheel = [&form](QWheelEvent* event, int x, int y) {
        event->accept();  // handled also when nothing changes
        FormNavigationHost host(form);
        // Only the vertical wheel counts. Qt gives the angle in eighths of a degree, so one notch
        // of a common mouse is 120, or -120 the other way; a purely horizontal scroll arrives as
        // 0.
        viewer::MouseWheel(host, event->angleDelta().y(), x, y);
    };
    display.OnKeyDown = [&form](QKeyEvent* event) { PanByKey(form, event); };
    display.OnUserPan = [&form](int x_change, int y_change) {
        form.ReportFailures(nullptr, [&] { form.OnDisplayUserPan(x_change, y_change); });
    };
}

// The 3D mouse: without a daemon Connect fails and nothing is said.
void ConnectSensor(TViewerForm& form) {
    // Zero marks that no report has come yet; the clock below avoids that value so that a real
    // tick cannot be mistaken for it.
    form.last_3d_mouse_tick = 0;
    form.MillisecondClock = [] {
        // The timer is shared by all calls and starts with the first one, whose reading of about 0
        // is returned as 1. After 4294967296 ms, some 49.7 days, the count starts over: 4294967301
        // ms gives tick 5. Code comparing ticks must therefore use unsigned differences.
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        // A tick count that wraps like a 32-bit millisecond counter; never 0 ("no report").
        const unsigned tick = unsigned(std::uint64_t(timer.elapsed()) & 0xFFFFFFFFu);
        return tick == 0 ? 1u : tick;
    };
    form.D3xSensor = new TSensor(&form);
    form.D3xSensor->OnSensorInput = [&form] { form.OnD3xSensorInput(); };
    // Connect comes last, so the clock and the input handler are already in place when the first
    // report arrives.
    form.D3xSensor->Connect();
}

}  // namespace

// Must run after the controls are built: the helpers dereference the display and the zoom field
// without a test.
void TViewerForm::ConnectNavigation() {
    ConnectMouseModeItems(*this);
    ConnectViewItems(*this);
    ConnectDisplayEvents(*this);
    ConnectSensor(*this);
}

void TViewerForm::OnD3xSensorInput() {
    // A report whose handling fails is dropped; its failure is shown as an
    // error box, as every handler's is, and the next report is taken as usual.
    ReportFailures(nullptr, [&] {
        viewer::SensorReport report;
        report.x = D3xSensor->Translation.X;
        report.y = D3xSensor->Translation.Y;
        report.z = D3xSensor->Translation.Z;
        report.length = D3xSensor->Translation.Length;
        report.period = D3xSensor->Period;
        viewer::Pan3DStep step;
        // False means this report leads to no pan, and the step is then not used. If no clock is
        // set the tick is a constant 1, nonzero like the clock's own values.
        if (viewer::SensorStep(report, MillisecondClock ? MillisecondClock() : 1u, last_3d_mouse_tick, &step))
            RequestPan3D(step.dx, step.dy, step.factor);
    });
}

// The pan is issued as a command and not applied to the display here. When Pan3DArguments finds
// nothing to send it returns false, and no command goes out.
void TViewerForm::RequestPan3D(int dx, int dy, float factor) {
    std::string args;
    if (!viewer::Pan3DArguments(display->zoom, {dx, dy, factor}, &args)) return;
    FormNavigationHost host(*this);
    host.IssueCommand(viewer::NavMirror::ImageMovements, "pan3d", args);
}

// Carries out the switch on the form, whereas RequestToolChange hands over only the host and so
// can act only through what the host offers. Menus and tool buttons use the latter.
void TViewerForm::SetMouseMode(viewer::MouseMode mode) {
    FormNavigationHost host(*this);
    viewer::SwitchMouseMode(*this, host, mode);
}

// The same switch for a mode given as a number; the integer is passed on unchecked, so judging
// unknown codes is left to SwitchMouseMode.
void TViewerForm::ChangeTool(int code) {
    FormNavigationHost host(*this);
    viewer::SwitchMouseMode(*this, host, code);
}

void TViewerForm::RequestToolChange(viewer::MouseMode mode) {
    FormNavigationHost host(*this);
    viewer::RequestToolChange(host, mode);
}

using viewer::MouseMode;

void TViewerForm::ChangeToPanningMouseMode() { RequestToolChange(MouseMode::Panning); }
void TViewerForm::ChangeToHistogramOptimizationMouseMode() {
    RequestToolChange(MouseMode::HistogramOptimization);
}
void TViewerForm::ChangeToProfileling() { RequestToolChange(MouseMode::Profiler); }
void TViewerForm::ChangeToDensitometry() { RequestToolChange(MouseMode::Densitometry); }
void TViewerForm::ChangeToStatistics() { RequestToolChange(MouseMode::Statistics); }
void TViewerForm::ChangeToRectangularAnotation() { RequestToolChange(MouseMode::RectAnotation); }
void TViewerForm::ChangeToCircularAnotation() { RequestToolChange(MouseMode::CircAnotation); }
void TViewerForm::ChangeToCropMouseMode() { RequestToolChange(MouseMode::Cropping); }

void TViewerForm::OnAddNewRoiToolButtonClick() {
    // The regions belong to the list's model, so without a region list there is nothing to add to
    // and the click has no effect.
    if (windows_.roi_list) windows_.roi_list->Model().OnAddNewRoiButton();
}

void TViewerForm::OnDeleteRoiToolButtonClick() {
    if (windows_.roi_list) windows_.roi_list->Model().OnDeleteButton();
}

void TViewerForm::ShowPixelInfo(int x, int y) {
    // Valid positions run from 0 to one less than the size: with a width of 100, x = 99 is inside
    // and 100 is not. An empty image has no inside at all. The sign is tested before the cast
    // because -1 would turn into 4294967295.
    const bool inside = x >= 0 && y >= 0 && std::uint32_t(x) < image.width && std::uint32_t(y) < image.height;
    // The basic spatial resolution only matters where an SNR is computed.
    const float srb = inside && snr_readout != viewer::SnrReadout::None ? GetBasicSpatialResolution() : 0.0f;
    // The position is passed on even when it lies outside the image, so PixelReadoutText has to
    // cope with it; the SNR menu handlers rely on this by passing -1, -1.
    ShowStatusText(1, viewer::PixelReadoutText(image, lut, !lut_name.empty(), snr_readout, srb, x, y));
}

void TViewerForm::OnDisplayUserPan(int x_change, int y_change) {
    FormNavigationHost host(*this);
    viewer::DisplayUserPan(host, x_change, y_change);
}

void TViewerForm::RequestZoomTo(float zoom, int x, int y) {
    FormNavigationHost host(*this);
    viewer::RequestZoomTo(host, zoom, x, y);
}

void TViewerForm::OnExplicitZoomSetting() {
    FormNavigationHost host(*this);
    // The field's limits go along with its value, so the range is judged against what the field
    // itself allows. On false the field and the keyboard focus stay as they are.
    if (!viewer::ExplicitZoomSetting(host, ZoomSetting->Value, ZoomSetting->Min, ZoomSetting->Max)) return;
    // Leaving the field took its text over as a factor: it shows the zoom in
    // percent again, also when the zoom did not change.
    ShowZoomInField();
    // Gives the keyboard back to the display, so that the arrow keys pan again instead of moving
    // in the text field.
    display->setFocus();
}

void TViewerForm::OnFitToViewClick() {
    FormNavigationHost host(*this);
    // Whether an image is loaded is passed in, because the host has no way to tell.
    viewer::FitToView(host, ImageEmpty());
}

// Factor 1.0 is 100 percent, one image pixel per display pixel. UndefinedInt takes the place of a
// pointer position, since a menu or button click has none in the image.
void TViewerForm::Zoom1to1() { RequestZoomTo(1.0f, UndefinedInt, UndefinedInt); }

void TViewerForm::ZoomIn() {
    FormNavigationHost host(*this);
    viewer::ZoomIn(host);
}

void TViewerForm::ZoomOut() {
    FormNavigationHost host(*this);
    viewer::ZoomOut(host);
}

// The levers model carries the option: its check box handler issues the
// command and sets the menu item and the tool button.
void TViewerForm::ToggleNegativeRepresentation() {
    // Without the levers window there is no model to hold the option, so the toggle does nothing.
    if (!windows_.levers) return;
    levers::LeversModel& levers = windows_.levers->Model();
    // The new state is the opposite of what the model holds now, not of the menu item or button
    // that was clicked, so those cannot get out of step with it.
    ReportFailures(nullptr, [&] { levers.SetChecked(levers::Box::Negative, !levers.Checked(levers::Box::Negative)); });
}

void TViewerForm::ToggleLatitudeWarning() {
    if (!windows_.levers) return;
    levers::LeversModel& levers = windows_.levers->Model();
    // A failure while the box is changed is reported here, as with the negative view above.
    ReportFailures(nullptr, [&] {
        levers.SetChecked(levers::Box::LatitudeWarning, !levers.Checked(levers::Box::LatitudeWarning));
    });
}

namespace {
// Works on the common base class, so one test for a missing window serves the levers, the region
// list and the meta information.
void ToggleVisible(ToolWindow* w) {
    if (w) w->Toggle();
}
}  // namespace

void TViewerForm::ToggleLevers() { ToggleVisible(windows_.levers); }
void TViewerForm::ToggleRoiList() { ToggleVisible(windows_.roi_list); }
void TViewerForm::ToggleMetaInfo() { ToggleVisible(windows_.meta_info); }

// Normal or maximised -> full screen with the bars -> display and menu bar
// only -> the state it started from. Only the full-screen flag changes: a
// maximised window stays so beneath it, and the keyboard stays in the window
// the key was pressed in (showFullScreen would activate this one).
void TViewerForm::OnSwitchFullScreenModeClick() {
    // Painting is held back until the end, so the bars and the window state change in one go
    // without half-finished layouts in between.
    setUpdatesEnabled(false);
    if (!isFullScreen()) {
        // Adding the flag keeps the others: a maximised window becomes maximised and full screen,
        // and clearing the flag later leaves it maximised again.
        setWindowState(windowState() | Qt::WindowFullScreen);
    } else if (ToolBar->isVisible()) {
        // The tool bar's visibility is the only record of which full-screen step is reached. The
        // three controls must be hidden and shown together, or the cycle and the screen disagree.
        ToolBar->hide();
        ZoomSetting->hide();
        StatusBar->hide();
    } else {
        ToolBar->show();
        ZoomSetting->show();
        StatusBar->show();
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    }
    setUpdatesEnabled(true);
}

void TViewerForm::OnResizeWindowMenuItemClick(int which) {
    // A window without a screen falls back to the primary one; with no screen at all the request
    // is dropped.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    // The available area leaves out task bars and docks. Its origin need not be 0, 0, for instance
    // on a second monitor, so x and y are passed on with the size.
    const QRect area = s->availableGeometry();
    viewer::FrameRect frame;
    // An index that names no part returns false, and the window is left untouched before any state
    // is changed.
    if (!viewer::ScreenPartPlacement(which, {area.x(), area.y(), area.width(), area.height()}, &frame)) return;
    // The frame goes where the part is: the client area is smaller by the
    // decorations, which a window leaving full screen gets back only later.
    const auto put = [this, frame](const FrameMargins& m) {
        // This may run long after the menu handler has returned, so the frame is held by value and
        // failures are caught here, not by the handler's caller.
        ReportFailures(nullptr, [&] {
            // setGeometry sets the client area. A 960 x 1040 frame at 0, 0 with margins of 8 left,
            // 31 top, 8 right and 8 bottom gives 944 x 1001 at 8, 31. The lower bound of 1 keeps
            // the size positive when the margins are larger than the part.
            setGeometry(frame.left + m.left, frame.top + m.top, std::max(frame.width - m.left - m.right, 1),
                        std::max(frame.height - m.top - m.bottom, 1));
            // A part smaller than the window's least size (a quarter at
            // scale 2): the larger frame stays on the screen.
            KeepFormInWorkArea(this);
            // The tool windows follow, and the observers are told, only after the main window has
            // its final place, so both work from the corrected position.
            MoveToolWindowsAlong();
            observers.MainWindowPutInScreenPart();
        });
    };
    // Maximised in one direction only, the window keeps that height or
    // width whatever it is asked: that state goes first too.
    const bool half_maximised = HalfMaximised(this);
    // A window already in its normal state has its decorations, so its margins can be read and the
    // placement done at once. The other states must be left first.
    if (!isMaximized() && !isFullScreen() && !half_maximised) return put(FrameMarginsOf(this));
    // The display-only step may have hidden the bars. Without this they would stay hidden in the
    // normal window.
    if (isFullScreen()) {
        // Out of full screen as the last step of its cycle leaves it.
        ToolBar->show();
        ZoomSetting->show();
        StatusBar->show();
    }
    showNormal();
    // Qt's window state has no flag for maximised in one direction, so showNormal may not clear
    // it. The value was read before showNormal, while the old state was still in place.
    if (half_maximised) AskNotMaximised(this);
    // Placement waits until the window is normal and has its frame, because only then are the
    // margins passed to put the real ones.
    WhenNormalAndFramed(this, put);
}

void TViewerForm::OnShowSnrMaxMenuItemClick() {
    // The choice is stored before the readout is rewritten, so the new text already follows it.
    // Position -1, -1 lies outside every image: no pixel is looked up, and the next mouse move
    // brings real values.
    snr_readout = viewer::SnrReadout::Larger;
    ShowPixelInfo(-1, -1);
}

void TViewerForm::OnShowSnrMinMenuItemClick() {
    snr_readout = viewer::SnrReadout::Smaller;
    ShowPixelInfo(-1, -1);
}

void TViewerForm::OnShowBothSnrsMenuItemClick() {
    snr_readout = viewer::SnrReadout::Both;
    ShowPixelInfo(-1, -1);
}

void TViewerForm::OnShowNoSnrMenuItemClick() {
    // With None, ShowPixelInfo no longer calls GetBasicSpatialResolution and passes 0 instead,
    // also for positions inside the image.
    snr_readout = viewer::SnrReadout::None;
    ShowPixelInfo(-1, -1);
}

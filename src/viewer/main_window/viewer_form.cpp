/*
 * Builds the main window in code and links it to the display, the tool windows and the command
 * interpreter. The constructor creates the display first, then the menus, tool bar and status bar,
 * then the recent lists that write into the menu items, and connects the signals last. The state
 * hooks in the middle turn changes of the viewer's state into captions, enabled controls and zoom
 * text. Painting, resizing, loss of focus and closing are passed on to the observers, so the tool
 * windows can draw, follow and finish. Closing asks about unsaved changes first and ends the
 * application only after the observers were told.
 */
#include "viewer/main_window/viewer_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <initializer_list>
#include <utility>

#include "controls/field_width.h"
#include "controls/visual_editable_float.h"
#include "placement/window_placement.h"
#include "foundation/image_guard.h"
#include "foundation/program_identity.h"
#include "platform/application_state.h"
#include "platform/ui_locale.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/console/text_console_form.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/image_drawing.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/about_box.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_image_menu.h"
#include "viewer/navigation/navigation.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/widgets/wait_cursor.h"


// The recent lists' menu items: History writes captions, hints and states.
class TViewerForm::RecentMenu final : public viewer::HistoryMenu {
public:
    // Keeps the address of the window's item array, not copies of the items, and reads an element
    // at each write. The array must have twelve elements, filled by BuildMenus before a history
    // list writes through it.
    explicit RecentMenu(QAction** items) : items_(items) {}
    void SetHistoryItem(int item, const std::string& caption, const std::string& hint, bool enabled) override {
        // Positions outside 0 to 11 are dropped, which keeps the access inside the array.
        if (item < 0 || item >= 12) return;
        QAction* a = items_[item];
        // Entries are file names as bytes; an '&' in a name is shown, not taken as an access key.
        a->setText(QFile::decodeName(caption.c_str()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setToolTip(QFile::decodeName(hint.c_str()));
        a->setEnabled(enabled);
    }

private:
    QAction** items_;
};

namespace {

// The captions are UTF-8 literals, some with signs beyond ASCII such as the degree sign in "Rotate
// 90° CW".
QString Text(const char* s) { return QString::fromUtf8(s); }

// An item's key acts from every window of the program, the tool windows too,
// unless a modal dialog blocks the main window or the focused widget takes the
// key itself (typing, moving in a field, select all in a field).
QAction* AddItem(QMenu* menu, const char* caption, const QKeySequence& shortcut = {}, bool enabled = true) {
    QAction* a = menu->addAction(Text(caption));
    // Without a key the action keeps Qt's default shortcut context; only items with a key are made
    // to act application-wide.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    a->setEnabled(enabled);
    return a;
}

// Items of a caption only, added in their order, each into its member.
void AddItems(QMenu* menu, std::initializer_list<std::pair<QAction**, const char*>> items) {
    // The pairs carry the addresses of the window's members, so each new action is stored where
    // the Connect methods look for it.
    for (const auto& [item, caption] : items) *item = AddItem(menu, caption);
}

// The hint serves as the action's text and as its tool tip. The last two arguments are checkable
// and enabled, in that order; swapping them gives a button that toggles or one that is greyed out.
QAction* AddButton(QToolBar* bar, const QIcon& icon, const char* hint, bool checkable = false, bool enabled = true) {
    QAction* a = bar->addAction(icon, Text(hint));
    a->setToolTip(Text(hint));
    a->setCheckable(checkable);
    a->setEnabled(enabled);
    return a;
}

// The desktop's icon theme is asked first; a name it does not have gives the style's standard
// icon, so buttons show a picture without a theme too.
QIcon Theme(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

}  // namespace

TViewerForm::TViewerForm(viewer::CommandRoad& road, const ToolWindowSet& windows, QWidget* parent)
    : QMainWindow(parent), road_(road), windows_(windows) {
    setWindowTitle(Text(ProductName));
    // Closing this window does not end the program through Qt's last-window rule; closeEvent calls
    // QuitApplication itself once the observers have been told.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(256, 256);

    // The road outlives the window, so the display may report while the window goes.
    display = new Glimmet(this, [&road = road_](const char* lead_in, const std::function<void()>& handler) {
        road.RunReported(lead_in, handler);
    });
    // The Window colour becomes mid grey, 128 of 255 in each channel, while automatic filling is
    // off, so Qt does not paint that background before the display's own paint event.
    QPalette grey = display->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    display->setPalette(grey);
    display->setAutoFillBackground(false);
    setCentralWidget(display);
    // The callback captures this window. The display is its child and is destroyed with it, so the
    // two go together.
    display->OnUnbufferedPaint = [this](platform::Canvas* canvas, const GlimmetRect& rect) {
        OnDisplayUnbufferedPaint(canvas, rect);
    };

    // The bars must exist before the next steps: the window size is summed from their size hints,
    // and the recent lists write into items made by BuildMenus.
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    // 888 by 715 is meant for the display, and the heights of the three bars come on top. With
    // bars of 22, 30 and 20 pixels the window is 715 + 72 = 787 high. Size and place are defaults
    // that RestoreLayout may replace.
    resize(888, 715 + menuBar()->sizeHint().height() + ToolBar->sizeHint().height() + StatusBar->sizeHint().height());
    move(432, 157);

    // Construction, in the designed order: the names, image and LUT are
    // already empty; then the recent lists, placement, zoom field.
    recent_dir_menu_ = new RecentMenu(OpenRecentDirMenuItem);
    recent_data_menu_ = new RecentMenu(OpenRecentDataMenuItem);
    // Both lists run over entries 0 to 11 and report to the RecentMenu objects made just above,
    // which therefore have to live at least as long as the lists.
    dir_history = new History(AppRegistrator, "dir_history_item", recent_dir_menu_, 0, 12);
    data_history = new History(AppRegistrator, "data_history_item", recent_data_menu_, 0, 12);
    // Comes after the default size and place, because a value missing from the store leaves the
    // present geometry as it is.
    RestoreLayout(AppRegistrator);
    // The limits are zoom factors, not percentages: 0.001 is 0.1% and 6400 is 640000%.
    ZoomSetting->Min = 0.001f;
    ZoomSetting->Max = 6400.0f;
    // The field holds the zoom factor and shows it as a percentage.
    ZoomSetting->Value = 1.0f;
    ZoomSetting->setText(QStringLiteral("     100%"));
    last_3d_mouse_tick = 0;

    // The application losing the focus (not a switch between its own windows).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive) ReportFailures(nullptr, [this] { OnApplicationDeactivate(); });
    });

    // Connecting comes last, when the actions and fields exist. ConnectFileMenu, for one, skips a
    // null item without a word, so calling it earlier would leave dead menu entries.
    ConnectNavigation();
    ConnectCommands();
    ConnectLoading();
    ConnectFileMenu();
    ConnectImageMenu(*this);
}

TViewerForm::~TViewerForm() {
    // The lists go before the RecentMenu objects they were given. The pointers are set to null
    // because the menu handlers test them before use.
    delete dir_history;
    dir_history = nullptr;
    delete data_history;
    data_history = nullptr;
    // The layout is stored on destruction, while geometry() can still be asked, and not in
    // closeEvent.
    SaveLayout(AppRegistrator);
    delete recent_dir_menu_;
    delete recent_data_menu_;
    // The status bar's field may go before the display.
    if (display) display->OnZoom = nullptr;
}

// The menu bar's menus, one each, over the window's public items.
namespace {

// Fills the window's public item members; the actions get no handlers here, as the Connect methods
// attach those afterwards.
void AddFileMenu(TViewerForm& f, QMenuBar* bar) {
    f.FileMenu = bar->addMenu(Text("&File"));
    f.OpenMenu = AddItem(f.FileMenu, "&Open ...", QKeySequence(Qt::CTRL | Qt::Key_O));
    f.OpenRecentDirMenu = f.FileMenu->addMenu(Text("Open from Recent Directory ..."));
    // The twelve places exist from the start as disabled "..." items, and RecentMenu later sets
    // their text and state. No item is added or removed at run time, so the position in the menu
    // stays equal to the entry number.
    for (int i = 0; i < 12; ++i) {
        f.OpenRecentDirMenuItem[i] = AddItem(f.OpenRecentDirMenu, "...", {}, false);
        f.OpenRecentDirMenuItem[i]->setData(i);
    }
    f.OpenRecentDataMenu = f.FileMenu->addMenu(Text("Open Recent Dataset or Image"));
    for (int i = 0; i < 12; ++i) {
        f.OpenRecentDataMenuItem[i] = AddItem(f.OpenRecentDataMenu, "...", {}, false);
        f.OpenRecentDataMenuItem[i]->setData(i);
    }
    f.ImportImageMenu = f.FileMenu->addMenu(Text("&Import Image"));
    f.SelectDataSourceMenu = AddItem(f.ImportImageMenu, "&Select Data Source ...");
    f.AcquireImageMenu = AddItem(f.ImportImageMenu, "&Acquire Image ...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    f.FileMenu->addSeparator();
    f.LoadOverlayMenuItem = AddItem(f.FileMenu, "Load Overlay Mask ...");
    // Showing and discarding a mask start disabled, while loading one is possible at once; the
    // tool bar's mask button starts disabled in the same way.
    f.ShowOverlayMenuItem = AddItem(f.FileMenu, "Show Overlay Mask", {}, false);
    f.ShowOverlayMenuItem->setCheckable(true);
    f.DiscardOverlayMenuItem = AddItem(f.FileMenu, "Discard Overlay Mask", {}, false);
    f.FileMenu->addSeparator();
    f.SaveDatasetAsMenu = AddItem(f.FileMenu, "Save Dataset As ...");
    f.SaveImageAsMenu = AddItem(f.FileMenu, "Save Image As ...");
    f.FileMenu->addSeparator();
    f.ExitMenuItem = AddItem(f.FileMenu, "E&xit");
}

// The checkable entries stand for a state or a tool window that is on or off; the zoom entries are
// plain actions. Several of them have a twin in the tool bar, so a change of state has to reach
// both.
void AddViewMenu(TViewerForm& f, QMenuBar* bar) {
    f.ViewMenu = bar->addMenu(Text("&View"));
    f.FitToViewMenuItem = AddItem(f.ViewMenu, "&Fit to Screen", QKeySequence(Qt::CTRL | Qt::Key_F));
    f.Zoom1to1MenuItem = AddItem(f.ViewMenu, "&1:1 Zoom", QKeySequence(Qt::CTRL | Qt::Key_Y));
    f.ZoomInMenuItem = AddItem(f.ViewMenu, "Zoom &In", QKeySequence(Qt::CTRL | Qt::Key_Q));
    f.ZoomOutMenuItem = AddItem(f.ViewMenu, "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_A));
    f.ViewMenu->addSeparator();
    f.NegativeMenuItem = AddItem(f.ViewMenu, "&Negative Representation", QKeySequence(Qt::CTRL | Qt::Key_N));
    f.NegativeMenuItem->setCheckable(true);
    f.LatitudeWarningMenuItem = AddItem(f.ViewMenu, "Latitude &Warning", QKeySequence(Qt::CTRL | Qt::Key_W));
    f.LatitudeWarningMenuItem->setCheckable(true);
    f.ViewMenu->addSeparator();
    f.LeversPanelMenuItem = AddItem(f.ViewMenu, "Data to Screen &Mapping Levers", QKeySequence(Qt::CTRL | Qt::Key_M));
    f.LeversPanelMenuItem->setCheckable(true);
    // The region list comes with its tools.
    f.RoiListMenuItem = AddItem(f.ViewMenu, "ROI &List", QKeySequence(Qt::CTRL | Qt::Key_L));
    f.RoiListMenuItem->setCheckable(true);
    f.MetaInfoMenuItem = AddItem(f.ViewMenu, "&Meta Info", {}, true);
    f.MetaInfoMenuItem->setCheckable(true);
}

void AddImageMenu(TViewerForm& f, QMenuBar* bar) {
    f.ImageMenu = bar->addMenu(Text("&Image"));
    f.AdjustPixelsMenuItem = AddItem(f.ImageMenu, "&Adjust Pixels (Apply Calibration) ...");
    f.PixelArithmeticsMenuItem = AddItem(f.ImageMenu, "&Pixel Arithmetics ...");
    f.ImageMenu->addSeparator();
    f.LoadLutMenu = AddItem(f.ImageMenu, "Load &LUT ...");
    // Resetting and transforming start disabled because the look-up table is empty at
    // construction; the tool bar's reset button starts the same way.
    f.ResetToLinearLutMenu = AddItem(f.ImageMenu, "&Reset to Linear LUT", {}, false);
    f.TransformViaCurrentLutMenu = AddItem(f.ImageMenu, "&Transform through the Current LUT", {}, false);
    f.ImageMenu->addSeparator();
    f.FilterMenu = f.ImageMenu->addMenu(Text("&Filter"));
    AddItems(f.FilterMenu, {{&f.EnhanceDetailsMenuItem, "Enhance Details"},
                            {&f.ExtractDetailsMenuItem, "Extract Details"},
                            {&f.IsoAdaptiveDetailsMenuItem, "Adaptive Details Isotropic"},
                            {&f.AnisoAdaptiveDetailsMenuItem, "Adaptive Details Anisotropic"},
                            {&f.BesselFFTfilterMenu, "Bessel &FFT..."}});
    f.FilterMenu->addSeparator();
    AddItems(f.FilterMenu, {{&f.ConvolveMenu, "&Convolve ..."},
                            {&f.MeanMenu, "Running Mean ..."},
                            {&f.MedianMenu, "Running Median ..."},
                            {&f.PseudoPlastMenu, "&Pseudo &Plast ..."}});
    f.FilterMenu->addSeparator();
    // A double ampersand shows as one sign in the menu, so the last caption reads "Remove Spots &
    // More...", while a single one would mark an access key.
    AddItems(f.FilterMenu, {{&f.DiCPhotonsRemovalMenuItem, "Remove Spots Adaptive"},
                            {&f.LosRemovalMenuItem, "Remove Spots && More..."}});
    f.GeometryMenu = f.ImageMenu->addMenu(Text("&Geometry"));
    AddItems(f.GeometryMenu, {{&f.Rotate180Menu, "Rotate 180°"},
                              {&f.Rotate90CWMenu, "Rotate 90° CW"},
                              {&f.Rotate90CCWMenu, "Rotate 90° CCW"}});
    f.GeometryMenu->addSeparator();
    AddItems(f.GeometryMenu, {{&f.FlipHorisontalMenu, "Flip &Horizontal"},
                              {&f.FlipVerticalMenu, "Flip &Vertical"}});
    f.GeometryMenu->addSeparator();
    AddItems(f.GeometryMenu, {{&f.CropMenu, "&Crop ..."},
                              {&f.ResizeMenu, "Re&size ..."}});
    f.ImageMenu->addSeparator();
    f.PixelsizeMenuItem = AddItem(f.ImageMenu, "Input &Pixelsize and SRb...");
    f.PixelsizeMenuItem->setCheckable(true);
}

// These entries carry the keys F1 to F7 but no check mark. The mode in force is shown by the tool
// bar's exclusive button group instead.
void AddModeMenu(TViewerForm& f, QMenuBar* bar) {
    f.ModeMenu = bar->addMenu(Text("&Mode"));
    f.PanningMouseMenuItem = AddItem(f.ModeMenu, "Panning / Zooming", QKeySequence(Qt::Key_F1));
    f.HistogramOptimizationMouseModeMenuItem = AddItem(f.ModeMenu, "Local Histogram Optimization", QKeySequence(Qt::Key_F2));
    f.ProfilerMouseModeMenuItem = AddItem(f.ModeMenu, "Profiler", QKeySequence(Qt::Key_F3), true);
    f.DensitometerMouseModeMenuItem = AddItem(f.ModeMenu, "Penetrameter", QKeySequence(Qt::Key_F4), true);
    f.StatisticsMouseModeMenuItem = AddItem(f.ModeMenu, "Local Statistics", QKeySequence(Qt::Key_F5), true);
    f.AnotateMouseModeMenuItem = AddItem(f.ModeMenu, "Rectangular Anotations", QKeySequence(Qt::Key_F6));
    f.CircAnotateMouseModeMenuItem = AddItem(f.ModeMenu, "Circular Anotations", QKeySequence(Qt::Key_F7));
}

// F11 gets its application-wide key here through AddItem, so the full screen modes can be cycled
// from a tool window as well.
void AddMiscMenu(TViewerForm& f, QMenuBar* bar) {
    f.MiscMenu = bar->addMenu(Text("Mis&c"));
    f.TextConsoleMenuItem = AddItem(f.MiscMenu, "Log &Console");
    f.TextConsoleMenuItem->setCheckable(true);
    f.ExecuteBatchMenuItem = AddItem(f.MiscMenu, "&Execute Batch ...");
    f.RemoteControllerMenu = AddItem(f.MiscMenu, "&Remote Controller");
    f.RemoteControllerMenu->setCheckable(true);
    f.MiscMenu->addSeparator();
    f.CycleFullScreenMenuItem = AddItem(f.MiscMenu, "Cycle &Full Screen Modes", QKeySequence(Qt::Key_F11));
    f.ResizeToHalfScreenMenu = f.MiscMenu->addMenu(Text("Resize to &Half Screen"));
    AddItems(f.ResizeToHalfScreenMenu, {{&f.ResizeToLeftHalfScreenMenuItem, "&Left"},
                                        {&f.ResizeToRightHalfScreenMenuItem, "&Right"},
                                        {&f.ResizeToTopHalfScreenMenuItem, "&Top"},
                                        {&f.ResizeToBottomHalfScreenMenuItem, "&Bottom"}});
    f.ResizeToQuarterScreenMenu = f.MiscMenu->addMenu(Text("Resize to &Quarter Screen"));
    AddItems(f.ResizeToQuarterScreenMenu, {{&f.ResizeToTopLeftQuarterScreenMenuItem, "Top-Left"},
                                           {&f.ResizeToTopRightQuarterScreenMenuItem, "Top-Right"},
                                           {&f.ResizeToBottomLeftQuarterScreenMenuItem, "Bottom-Left"},
                                           {&f.ResizeToBottomRightQuarterScreenMenuItem, "Bottom-Right"}});
    f.MiscMenu->addSeparator();
    f.AboutMenu = AddItem(f.MiscMenu, "&About");
}

}  // namespace

// The order of these calls is the order of the menus on the bar. Each function fills members that
// the code below and the Connect methods use, so nothing may touch the items earlier.
void TViewerForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    AddFileMenu(*this, bar);
    AddViewMenu(*this, bar);
    AddImageMenu(*this, bar);
    AddModeMenu(*this, bar);
    AddMiscMenu(*this, bar);

    // Hints show as tool tips: a status tip would cover the status bar's panels.
    for (QMenu* m : bar->findChildren<QMenu*>()) m->setToolTipsVisible(true);

    // Designed hidden; start-up shows them once the windows are wired.
    for (QMenu* m : {FileMenu, ViewMenu, ImageMenu, ModeMenu, MiscMenu}) m->menuAction()->setVisible(false);

    // Connected here because the handler needs nothing beyond this window; the other items wait
    // for the constructor's last steps.
    connect(AboutMenu, &QAction::triggered, this, [this] { OnAboutMenuClick(); });
}

void TViewerForm::BuildToolBar() {
    ToolBar = addToolBar(Text("Tools"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(22, 22));
    // Starts disabled and is enabled by ShowDesignedMenus, together with the menus becoming
    // visible.
    ReloadToolButton = AddButton(ToolBar, Theme("view-refresh", QStyle::SP_BrowserReload), "Reload Current Data", false, false);
    ToolBar->addSeparator();
    FitToViewToolButton = AddButton(ToolBar, Theme("zoom-fit-best", QStyle::SP_TitleBarMaxButton), "Fit to Screen (Show whole image)");
    Zoom1to1ToolButton = AddButton(ToolBar, Theme("zoom-original", QStyle::SP_TitleBarNormalButton), "Zoom 1:1");
    ZoomInToolButton = AddButton(ToolBar, Theme("zoom-in", QStyle::SP_ArrowUp), "Zoom In");
    ZoomOutToolButton = AddButton(ToolBar, Theme("zoom-out", QStyle::SP_ArrowDown), "Zoom Out");
    ToolBar->addSeparator();
    MaskToolButton = AddButton(ToolBar, Theme("view-visible", QStyle::SP_DialogApplyButton), "Toggle Overlay Mask On/Off", true, false);
    NegativeToolButton = AddButton(ToolBar, Theme("color-management", QStyle::SP_DialogResetButton), "Toggle Negative Representation", true);
    LatitudeWarningToolButton = AddButton(ToolBar, Theme("dialog-warning", QStyle::SP_MessageBoxWarning), "Toggle Latitude Warnings", true);
    LeversPanelToolButton = AddButton(ToolBar, Theme("preferences-desktop-display", QStyle::SP_ComputerIcon), "Toggle Levers Panel", true);
    ToolBar->addSeparator();
    LoadLutToolButton = AddButton(ToolBar, Theme("document-open", QStyle::SP_DialogOpenButton), "Load Look-Up Table");
    ResetLutToolButton = AddButton(ToolBar, Theme("edit-undo", QStyle::SP_DialogDiscardButton), "Reset Look-Up Table to Linear", false, false);
    ToolBar->addSeparator();
    // In an exclusive group, checking one button unchecks the one before, so a single mouse mode
    // is marked at a time.
    MouseModeToolGroup = new QActionGroup(this);
    MouseModeToolGroup->setExclusive(true);
    // Makes a checkable button and puts it in the group. The last argument here is enabled, unlike
    // AddButton's fourth, which is checkable.
    auto mode = [this](const char* theme, QStyle::StandardPixmap fallback, const char* hint, bool enabled) {
        QAction* a = AddButton(ToolBar, Theme(theme, fallback), hint, true, enabled);
        MouseModeToolGroup->addAction(a);
        return a;
    };
    PanningToolButton = mode("transform-move", QStyle::SP_ArrowRight, "Panning/Zooming (F1)", true);
    // Hidden but still in the group: checking it clears the mark of the visible mode buttons, so
    // no other mode looks active while panning. The cropping button below is hidden in the same
    // way and starts disabled too.
    PanningToolButton->setVisible(false);
    HistogramOptimizationToolButton = mode("view-statistics", QStyle::SP_FileDialogContentsView,
                                           "Local Histogram Optimization (windowed auto-levers) (F2)", true);
    // One member of the group is checked from the start, and histogram optimisation is the mode
    // marked at first.
    HistogramOptimizationToolButton->setChecked(true);
    ProfilerToolButton = mode("office-chart-line", QStyle::SP_FileDialogDetailedView, "Profiler (F3)", true);
    DensitometerToolButton = mode("measure", QStyle::SP_DriveHDIcon,
                                  "Densitometry/Penetrometry based Thickness Measurements (F4)", true);
    StatisticsToolButton = mode("office-chart-bar", QStyle::SP_FileDialogInfoView, "Local Image Statictics (F5)", true);
    RectAnotationToolButton = mode("draw-rectangle", QStyle::SP_TitleBarShadeButton, "Rectangular Anotation (F6)", true);
    CircAnotationToolButton = mode("draw-circle", QStyle::SP_DialogHelpButton, "Circular Anotation (F7)", true);
    CroppingToolButton = mode("transform-crop", QStyle::SP_DialogCloseButton, "Crope", false);
    CroppingToolButton->setVisible(false);
    ToolBar->addSeparator();
    RoiListToolButton = AddButton(ToolBar, Theme("view-list-details", QStyle::SP_FileDialogListView), "Toggle ROI List", true);
    // The false here means not checkable: adding and deleting a region are single actions, while
    // the list button before them is a toggle.
    AddNewRoiToolButton = AddButton(ToolBar, Theme("list-add", QStyle::SP_FileDialogNewFolder), "Add New ROI", false);
    DeleteRoiToolButton = AddButton(ToolBar, Theme("list-remove", QStyle::SP_TrashIcon), "Delete Current ROI", false);
}

void TViewerForm::BuildStatusBar() {
    StatusBar = statusBar();
    ZoomSetting = new VisualEditableFloat(StatusBar);
    // Panels from the bar's font: the zoom field holds a zoom such as
    // "1600%" after its leading blanks, the pixel readout some 83 characters.
    ZoomSetting->setFixedWidth(FieldWidthFor(*ZoomSetting, QStringLiteral("     1600%")));
    ZoomSetting->setAlignment(Qt::AlignCenter);
    ZoomSetting->setText(QStringLiteral("     100%"));
    StatusPanel1 = new QLabel(StatusBar);
    // With an average character of 7 pixels this gives 83 * 7 = 581 pixels. The fixed width keeps
    // the second panel from jumping as the readout changes.
    StatusPanel1->setFixedWidth(83 * StatusPanel1->fontMetrics().averageCharWidth());
    StatusPanel2 = new QLabel(StatusBar);
    StatusBar->addWidget(ZoomSetting);
    StatusBar->addWidget(StatusPanel1);
    // The stretch factor of 1 gives this panel the width the two fixed fields leave.
    StatusBar->addWidget(StatusPanel2, 1);
    StatusbarPopupMenu = new QMenu(this);
    auto* snr = new QActionGroup(this);
    // Each choice joins one action group, which is exclusive by Qt's default, so picking one
    // clears the others. "None" is a choice of its own for that reason: a checked item cannot be
    // cleared by clicking it again.
    auto item = [&](const char* caption, const char* hint) {
        QAction* a = StatusbarPopupMenu->addAction(Text(caption));
        a->setCheckable(true);
        a->setToolTip(Text(hint));
        snr->addAction(a);
        return a;
    };
    ShowSnrMaxMenuItem = item("SNR max", "Show maximum SNR (out of horizonal and vertical) under the cursor");
    ShowSnrMinMenuItem = item("SNR min", "Show minimum SNR (out of horizonal and vertical) under the cursor");
    ShowBothSnrsMenuItem = item("Both SNRs (hrizontal,vertical)", "Show both horizonal and vertical SNRs");
    ShowNoSnrMenuItem = item("None", "Do not perform SNR measurements at the cursor position");
    StatusbarPopupMenu->setToolTipsVisible(true);
    ShowSnrMaxMenuItem->setChecked(true);
    StatusbarPopupMenu->setDefaultAction(ShowSnrMaxMenuItem);
    // With this policy Qt sends a signal instead of opening a menu. The point it carries is
    // relative to the status bar and has to be mapped to the screen before the popup.
    StatusBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StatusBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { StatusbarPopupMenu->popup(StatusBar->mapToGlobal(p)); });
}

// The counterpart of the hiding in BuildMenus, to be called once the tool windows are wired.
// Calling it twice does no harm, as it just sets states.
void TViewerForm::ShowDesignedMenus() {
    for (QMenu* m : {FileMenu, ViewMenu, ImageMenu, ModeMenu, MiscMenu}) m->menuAction()->setVisible(true);
    ReloadToolButton->setEnabled(true);
}

// ---- state hooks ----

std::string TViewerForm::PixelSizeText() {
    // The text comes straight from the pixel size window's field, as typed and not checked here.
    // Without that window the result is an empty string.
    return windows_.pixel_size ? windows_.pixel_size->PixelSize->text().toStdString() : std::string();
}

std::string TViewerForm::BasicSpatialResolutionText() {
    return windows_.pixel_size ? windows_.pixel_size->BasicSR->text().toStdString() : std::string();
}

// The caption can hold a file name as bytes, so it is decoded the way Qt decodes file names and
// not as plain UTF-8.
void TViewerForm::ShowCaption(const std::string& caption) { setWindowTitle(QFile::decodeName(caption.c_str())); }

void TViewerForm::ShowStatusText(int panel, const std::string& text) {
    // Panels are numbered 1 and 2; another number finds no label and the text is dropped.
    QLabel* label = panel == 1 ? StatusPanel1 : panel == 2 ? StatusPanel2 : nullptr;
    if (label) label->setText(QFile::decodeName(text.c_str()));
}

// The display is given the address of the window's own image member, so the image is not passed by
// value.
void TViewerForm::DisplayImageAtZoom(float zoom) { display->SetImageAndZoom(&image, zoom); }

void TViewerForm::EnableFileControls(bool on) {
    // The menu and its action are switched together: the action is the title on the menu bar, the
    // menu holds the entries. EnableImageMenuControl does the same.
    FileMenu->setEnabled(on);
    FileMenu->menuAction()->setEnabled(on);
    ReloadToolButton->setEnabled(on);
}

void TViewerForm::EnableImageMenuControl(bool on) {
    ImageMenu->setEnabled(on);
    ImageMenu->menuAction()->setEnabled(on);
}

void TViewerForm::EnableZoomControls(bool on) {
    // Each zoom function has a menu entry and a button; setting the pairs in one loop keeps them
    // in the same state.
    for (QAction* a : {FitToViewMenuItem, FitToViewToolButton, Zoom1to1MenuItem, Zoom1to1ToolButton, ZoomInMenuItem,
                       ZoomInToolButton, ZoomOutMenuItem, ZoomOutToolButton})
        a->setEnabled(on);
}

void TViewerForm::EnableMainControls(bool on) {
    // Qt hands the focus of a widget it disables to the next in the chain, the
    // zoom field, which then kept the keys after every load: the window itself
    // holds the display's focus meanwhile and gives it back.
    if (!on && focusWidget() == display) setFocus(Qt::OtherFocusReason);
    // Never the window itself: the progress window is its child.
    menuBar()->setEnabled(on);
    ToolBar->setEnabled(on);
    display->setEnabled(on);
    // The display gets the focus back only if nobody has it or the window was holding it. A field
    // that took the focus in the meantime keeps it.
    if (on && (!focusWidget() || focusWidget() == this)) display->setFocus(Qt::OtherFocusReason);
}

void TViewerForm::SetZoom(float zoom, int x, int y) {
    // The wait cursor is asked for only when a large image is shown reduced, that is at a zoom
    // below 1. The object lives to the end of the method, so it covers the field update too.
    WaitCursor wait(zoom < 1 && ubrix::NeedsHourglass(image));
    // The point is the place in the display to zoom about. If either coordinate is UndefinedInt
    // the centre is used instead: a display of 800 by 600 gives (400, 300).
    if (x != UndefinedInt && y != UndefinedInt)
        display->SetZoom(zoom, ip::point<int>(x, y));
    else
        display->SetZoom(zoom, ip::point<int>(display->ControlWidth() / 2, display->ControlHeight() / 2));
    // The zoom the display took (it clamps what it cannot map), also when it
    // did not change and so told nothing.
    ShowZoomInField();
}

// The field's value is the display's zoom itself, whoever changed it: leaving
// the field without typing then asks for the zoom in force, which does nothing.
void TViewerForm::ShowZoomInField() {
    ZoomSetting->ShowValueAs(display->zoom, viewer::ZoomPercentText(display->zoom, platform::UiDecimalSeparator()));
}

void TViewerForm::OnDisplayUnbufferedPaint(platform::Canvas*, const GlimmetRect&) {
    using viewer::MouseMode;
    // Read once, so that the regions and the overlay of this paint are drawn for the same mode.
    // Regions come first and the mode's rectangle goes over them.
    const MouseMode mode = mouse_mode;
    if (windows_.roi_list) {
        // The region tools, profiler to circular annotation.
        const bool highlight = mode >= MouseMode::Profiler && mode <= MouseMode::CircAnotation;
        const bool rubber =
            viewer::ShowsRegionRubberBand(*this, windows_.profiler && windows_.profiler->IsDraggingOsdMarkers());
        windows_.roi_list->DrawAllRois(display, highlight, rubber);
    }
    // The mode's tool window draws its rectangle (the levers' window in
    // histogram optimisation, the crop window in cropping); an unset corner
    // draws nothing.
    const platform::PenMode pen =
        drag_state != viewer::DragState::None && drag_state != viewer::DragState::Pan ? platform::PenMode::Xor
                                                                                      : platform::PenMode::Copy;
    // Gives the observers a canvas that can draw just one thing, a dotted red rectangle with
    // handles. During a drag other than panning its pen is Xor, where drawing the same shape twice
    // restores the pixels below; otherwise it is Copy. The object lives on the stack, so an
    // observer must not keep a reference past DrawOverlay.
    class Overlay final : public viewer::OverlayCanvas {
    public:
        Overlay(Glimmet* display, platform::PenMode pen) : display_(display), pen_(pen) {}
        void DrawImageRect(int x0, int y0, int x1, int y1) override {
            DrawImageRectWithHandles(display_, pen_, platform::ColorRed, platform::PenStyle::Dot, x0, y0, x1, y1,
                                     nullptr, nullptr);
        }

    private:
        Glimmet* display_;
        platform::PenMode pen_;
    } overlay(display, pen);
    observers.DrawOverlay(mode, overlay);
}

// ---- placement, following, closing ----

void TViewerForm::SaveLayout(Registrator* store) {
    if (!store) return;
    // geometry() leaves out the window frame and RestoreLayout uses setGeometry, which does too,
    // so the window does not creep by the frame's size at each start.
    const QRect g = geometry();
    // In one write: every write is a locked rewrite of the file, every failure a box.
    store->StoreInts({{"viewer_top", g.top()},
                      {"viewer_left", g.left()},
                      {"viewer_height", g.height()},
                      {"viewer_width", g.width()}});
}

void TViewerForm::RestoreLayout(Registrator* store) {
    if (!store) return;
    // Starts from the present geometry, so each stored value counts on its own. moveTop and
    // moveLeft keep the size: with just viewer_top stored as 40, the window moves to 40 and keeps
    // its left edge, width and height.
    QRect g = geometry();
    int v = 0;
    if (store->FetchInt("viewer_top", &v)) g.moveTop(v);
    if (store->FetchInt("viewer_left", &v)) g.moveLeft(v);
    if (store->FetchInt("viewer_height", &v)) g.setHeight(v);
    if (store->FetchInt("viewer_width", &v)) g.setWidth(v);
    setGeometry(g);
    // Comes after the stored place is set, since that place may lie outside the screens available
    // now.
    FitFormInWorkArea(this);
}

void TViewerForm::MoveToolWindowsAlong() {
    const QRect g = geometry();
    // The corner is taken as left plus width, not as QRect::right(), which is one less: left 100
    // and width 888 give 988, where right() gives 987. The observers get the resulting shift and
    // move their windows by it.
    const viewer::ToolWindowShift shift = ShiftToolWindows(g.left() + g.width(), g.top() + g.height());
    observers.MainWindowMoved(shift.dx, shift.dy);
}

void TViewerForm::OnApplicationDeactivate() { observers.ApplicationDeactivated(); }

void TViewerForm::QuitApplication() {
    // The flag is set before quit(), so code that still runs until the event loop ends can see
    // that the program is stopping.
    platform::SetApplicationTerminated(true);
    QCoreApplication::quit();
}

void TViewerForm::closeEvent(QCloseEvent* event) {
    // Starts as false, so a failure while asking leaves the window open. It is set before the
    // deactivation step, which makes the observers finish as they do when the program loses the
    // focus.
    bool go = false;
    ReportFailures(nullptr, [&] {
        go = ConfirmDiscardChanges();
        if (go) OnApplicationDeactivate();
    });
    if (!go) {
        event->ignore();
        return;
    }
    event->accept();
    // The observers are told after the close is certain but before the application is asked to
    // quit, while this window and its members still exist.
    observers.MainWindowCloses();
    QuitApplication();
}

// A resize made by the program itself is not spontaneous and moves the tool windows at once. The
// delayed call has this window as its context, so it is dropped if the window is destroyed first.
void TViewerForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The window system tells a new size before the new place that comes
    // with it: the corner is read once both are in.
    if (event->spontaneous())
        QTimer::singleShot(0, this, [this] { MoveToolWindowsAlong(); });
    else
        MoveToolWindowsAlong();
}


void TViewerForm::OnAboutMenuClick() {
    // The box lives on the stack and exec() blocks until it is closed, so it is gone when the
    // handler returns. Failures get their own message here instead of going through
    // ReportFailures.
    viewer::RunReportedAs(*AppMessaging, "GUI error: failed to create or show AboutDialog object.", [this] {
        TAboutBox box(this);
        box.exec();
    });
}

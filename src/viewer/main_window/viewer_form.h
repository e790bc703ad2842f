// TViewerForm: the main window. Owns the program's state (through
// viewer::ViewerCore), the display control, the menus, tool bar and status
// bar, and carries out the viewer's operations for the command interpreter.
// Each group of members lives in the source file of its owner (see the list
// at the end of this header's class).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <QMainWindow>

#include "shell/file_operations.h"
#include "viewer/core/command_road.h"
#include "viewer/core/history.h"
#include "viewer/core/viewer_core.h"
#include "viewer/main_window/tool_window_set.h"

class Glimmet;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class VisualEditableFloat;
class Registrator;
class TSensor;
struct MaskControlState;

namespace platform {
class Canvas;
}

class TViewerForm : public QMainWindow, public viewer::ViewerCore, public shell::FileOperations {
public:
    // road: the one way the window's lines go (menus, buttons, mouse,
    // dialogs, display); windows: the program's tool windows. Both outlive
    // the window.
    explicit TViewerForm(viewer::CommandRoad& road, const ToolWindowSet& windows = ToolWindowSet::None(),
                         QWidget* parent = nullptr);
    ~TViewerForm() override;

    viewer::CommandRoad& Road() const { return road_; }
    // What the main window's parts are handed of the tool windows.
    const ToolWindowSet& Windows() const { return windows_; }
    // The line is word, a blank and args (just word when args is empty),
    // mirrored when its category is ticked and run; a failure shows one error
    // box, lead_in (the handler's sentence ending in "due to the following
    // error:\n\n", or null for the error text alone) + its text. False when it
    // failed.
    bool IssueCommand(MirrorCategory category, const std::string& word, const std::string& args,
                      const char* lead_in = nullptr) {
        return road_.IssueReported(category, word, args, lead_in);
    }
    // Runs fn and reports any exception the way a slot must: nothing crosses
    // Qt's event loop. A standard exception shows lead_in + its text; anything
    // else lead_in + "some unknown error".
    template <class Fn>
    bool ReportFailures(const char* lead_in, Fn&& fn) {
        return road_.RunReported(lead_in, std::forward<Fn>(fn));
    }

    // ---- designed components ----
    Glimmet* display = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel1 = nullptr;  // pixel readout
    QLabel* StatusPanel2 = nullptr;  // calibration status
    VisualEditableFloat* ZoomSetting = nullptr;
    QToolBar* ToolBar = nullptr;
    QMenu* StatusbarPopupMenu = nullptr;

    QMenu* FileMenu = nullptr;
    QAction* OpenMenu = nullptr;
    QMenu* OpenRecentDirMenu = nullptr;
    QMenu* OpenRecentDataMenu = nullptr;
    QAction* OpenRecentDirMenuItem[12] = {};
    QAction* OpenRecentDataMenuItem[12] = {};
    QMenu* ImportImageMenu = nullptr;
    QAction* SelectDataSourceMenu = nullptr;
    QAction* AcquireImageMenu = nullptr;
    QAction* LoadOverlayMenuItem = nullptr;
    QAction* ShowOverlayMenuItem = nullptr;
    QAction* DiscardOverlayMenuItem = nullptr;
    QAction* SaveDatasetAsMenu = nullptr;
    QAction* SaveImageAsMenu = nullptr;
    QAction* ExitMenuItem = nullptr;

    QMenu* ViewMenu = nullptr;
    QAction* FitToViewMenuItem = nullptr;
    QAction* Zoom1to1MenuItem = nullptr;
    QAction* ZoomInMenuItem = nullptr;
    QAction* ZoomOutMenuItem = nullptr;
    QAction* NegativeMenuItem = nullptr;
    QAction* LatitudeWarningMenuItem = nullptr;
    QAction* LeversPanelMenuItem = nullptr;
    QAction* RoiListMenuItem = nullptr;
    QAction* MetaInfoMenuItem = nullptr;

    QMenu* ImageMenu = nullptr;
    QAction* AdjustPixelsMenuItem = nullptr;
    QAction* PixelArithmeticsMenuItem = nullptr;
    QAction* LoadLutMenu = nullptr;
    QAction* ResetToLinearLutMenu = nullptr;
    QAction* TransformViaCurrentLutMenu = nullptr;
    QMenu* FilterMenu = nullptr;
    QAction* EnhanceDetailsMenuItem = nullptr;
    QAction* ExtractDetailsMenuItem = nullptr;
    QAction* IsoAdaptiveDetailsMenuItem = nullptr;
    QAction* AnisoAdaptiveDetailsMenuItem = nullptr;
    QAction* BesselFFTfilterMenu = nullptr;
    QAction* ConvolveMenu = nullptr;
    QAction* MeanMenu = nullptr;
    QAction* MedianMenu = nullptr;
    QAction* PseudoPlastMenu = nullptr;
    QAction* DiCPhotonsRemovalMenuItem = nullptr;
    QAction* LosRemovalMenuItem = nullptr;
    QMenu* GeometryMenu = nullptr;
    QAction* Rotate180Menu = nullptr;
    QAction* Rotate90CWMenu = nullptr;
    QAction* Rotate90CCWMenu = nullptr;
    QAction* FlipHorisontalMenu = nullptr;
    QAction* FlipVerticalMenu = nullptr;
    QAction* CropMenu = nullptr;
    QAction* ResizeMenu = nullptr;
    QAction* PixelsizeMenuItem = nullptr;

    QMenu* ModeMenu = nullptr;
    QAction* PanningMouseMenuItem = nullptr;
    QAction* HistogramOptimizationMouseModeMenuItem = nullptr;
    QAction* ProfilerMouseModeMenuItem = nullptr;
    QAction* DensitometerMouseModeMenuItem = nullptr;
    QAction* StatisticsMouseModeMenuItem = nullptr;
    QAction* AnotateMouseModeMenuItem = nullptr;
    QAction* CircAnotateMouseModeMenuItem = nullptr;

    QMenu* MiscMenu = nullptr;
    QAction* TextConsoleMenuItem = nullptr;
    QAction* ExecuteBatchMenuItem = nullptr;
    QAction* RemoteControllerMenu = nullptr;
    QAction* CycleFullScreenMenuItem = nullptr;
    QMenu* ResizeToHalfScreenMenu = nullptr;
    QAction* ResizeToLeftHalfScreenMenuItem = nullptr;
    QAction* ResizeToRightHalfScreenMenuItem = nullptr;
    QAction* ResizeToTopHalfScreenMenuItem = nullptr;
    QAction* ResizeToBottomHalfScreenMenuItem = nullptr;
    QMenu* ResizeToQuarterScreenMenu = nullptr;
    QAction* ResizeToTopLeftQuarterScreenMenuItem = nullptr;
    QAction* ResizeToTopRightQuarterScreenMenuItem = nullptr;
    QAction* ResizeToBottomLeftQuarterScreenMenuItem = nullptr;
    QAction* ResizeToBottomRightQuarterScreenMenuItem = nullptr;
    QAction* AboutMenu = nullptr;

    QAction* ShowSnrMaxMenuItem = nullptr;
    QAction* ShowSnrMinMenuItem = nullptr;
    QAction* ShowBothSnrsMenuItem = nullptr;
    QAction* ShowNoSnrMenuItem = nullptr;

    QAction* ReloadToolButton = nullptr;
    QAction* FitToViewToolButton = nullptr;
    QAction* Zoom1to1ToolButton = nullptr;
    QAction* ZoomInToolButton = nullptr;
    QAction* ZoomOutToolButton = nullptr;
    QAction* MaskToolButton = nullptr;
    QAction* NegativeToolButton = nullptr;
    QAction* LatitudeWarningToolButton = nullptr;
    QAction* LeversPanelToolButton = nullptr;
    QAction* LoadLutToolButton = nullptr;
    QAction* ResetLutToolButton = nullptr;
    QAction* PanningToolButton = nullptr;
    QAction* HistogramOptimizationToolButton = nullptr;
    QAction* ProfilerToolButton = nullptr;
    QAction* DensitometerToolButton = nullptr;
    QAction* StatisticsToolButton = nullptr;
    QAction* RectAnotationToolButton = nullptr;
    QAction* CircAnotationToolButton = nullptr;
    QAction* CroppingToolButton = nullptr;
    QAction* RoiListToolButton = nullptr;
    QAction* AddNewRoiToolButton = nullptr;
    QAction* DeleteRoiToolButton = nullptr;
    QActionGroup* MouseModeToolGroup = nullptr;

    // ---- viewer_form.cpp: state, captions, placement, closing ----
    void SetZoom(float zoom, int x, int y);
    // The zoom field shows the display's zoom and holds it as its value.
    void ShowZoomInField();
    void OnDisplayUnbufferedPaint(platform::Canvas* canvas, const struct GlimmetRect& rect);
    void SaveLayout(Registrator* store);
    void RestoreLayout(Registrator* store);
    void MoveToolWindowsAlong();
    void OnApplicationDeactivate();
    void OnAboutMenuClick();
    // Start-up's step 9: the five menus and the Reload button.
    void ShowDesignedMenus();
    // The quit path: the application is flagged terminated, then the loop ends.
    static void QuitApplication();

    // ViewerCore's hooks for the pixel size window's texts and the window's own controls.
    std::string PixelSizeText() override;
    std::string BasicSpatialResolutionText() override;
    void ShowCaption(const std::string& caption) override;
    void ShowStatusText(int panel, const std::string& text) override;
    void DisplayImageAtZoom(float zoom) override;
    void EnableFileControls(bool on) override;
    void EnableImageMenuControl(bool on) override;
    void EnableZoomControls(bool on) override;
    void EnableMainControls(bool on) override;

    // ---- viewer_commands.cpp (interpreter) ----
    bool ExecuteCommand(const std::string& line, std::string* reply = nullptr);
    void ExecuteBatch(const std::string& name);
    void OnExecuteBatchMenuItemClick();
    void OnTextConsoleMenuItemClick();
    void OnRemoteControllerToggle();

    // ---- viewer_load.cpp (loading, LUT, overlay mask, pixel size, saving) ----
    void LoadImageFile(const std::string& name) override;
    void LoadImageFile(const ubrix::RegularFile& file) override;
    void AcquireImage() override;
    void LoadLutByName(const std::string& name) override;
    void ResetLutToLinear() override;
    void ApplyLutToImage() override;
    bool AskApplyLutFirst();
    void OnLoadLUTClick();
    void OnResetToLinearLutClick();
    void OnTransformViaCurrentLutClick();
    void LoadOverlayMask(const std::string& name) override;
    void EnableOverlayMask(bool show) override;
    void DiscardOverlayMask() override;
    void OnLoadOverlayMenuItemClick();
    void ToggleOverlayMaskClick();
    void OnDiscardOverlayMenuItemClick();
    void SetPixelSize(float mm) override;
    float GetPixelSize() override;
    void SetBasicSpatialResolution(float mm) override;
    float GetBasicSpatialResolution() override;
    void OnPixelsizeMenuItemClick();
    void SaveImageAs(const std::string& name, int code) override;
    void AdjustPixels(const std::string& configuration) override;
    void PixelArithmetics(int operation, int operand_kind, float value, const std::string& image_name, float scale,
                          float offset) override;
    // The display control shows the image at its fit zoom; the zoom field follows.
    void ShowFitted();
    void ShowLutControls();
    void ShowLutThroughDisplay();
    void ShowMaskControls(const MaskControlState& state);
    // The display's current 16-to-8-bit mapping (for the BMP export through it).
    const ip::Lut<unsigned short, unsigned char>* DisplayLut() const;

    // ---- viewer_file_menu.cpp (File menu) ----
    void OnFileMenuClick();
    void OnOpenCommand();
    void OpenRecentDirMenuItemClick(int tag);
    void OpenRecentDataMenuItemClick(int tag);
    void OnReloadToolButtonClick();
    void OnSelectDataSourceCommand();
    void OnAcquireImageCommand();
    void OnSaveDatasetAsCommand();
    void OnSaveImageAsCommand();
    void OnExitCommand();
    void CloseMainWindow() override;
    void ChooseSaveImageAs() override;
    void ChooseSaveDatasetAs() override;

    // ---- viewer_dataset.cpp (datasets) ----
    void LoadDataset(const std::string& name) override;
    void LoadDataset(const ubrix::RegularFile& file) override;
    ubrix::RegularFile OpenFileToLoad(const std::string& name) override;
    void SaveDatasetAs(const std::string& name) override;

    // ---- viewer_navigation.cpp (mouse modes, input, View and Misc menus, 3D mouse) ----
    void SetMouseMode(viewer::MouseMode mode) override;
    // change_tool's number (viewer::SwitchMouseMode's checked conversion).
    void ChangeTool(int code);
    void RequestToolChange(viewer::MouseMode mode);
    void ChangeToPanningMouseMode();
    void ChangeToHistogramOptimizationMouseMode();
    void ChangeToProfileling();
    void ChangeToDensitometry();
    void ChangeToStatistics();
    void ChangeToRectangularAnotation();
    void ChangeToCircularAnotation();
    void ChangeToCropMouseMode();
    void OnAddNewRoiToolButtonClick();
    void OnDeleteRoiToolButtonClick();
    void ShowPixelInfo(int x, int y) override;
    void OnDisplayUserPan(int x_change, int y_change);
    void RequestZoomTo(float zoom, int x, int y);
    void OnExplicitZoomSetting();
    void OnFitToViewClick();
    void Zoom1to1();
    void ZoomIn();
    void ZoomOut();
    void ToggleNegativeRepresentation();
    void ToggleLatitudeWarning();
    void ToggleLevers();
    void ToggleRoiList();
    void ToggleMetaInfo();
    void OnSwitchFullScreenModeClick();
    // which: 0..3 left, right, top, bottom half; 4..7 top-left, top-right,
    // bottom-left, bottom-right quarter.
    void OnResizeWindowMenuItemClick(int which);
    void OnShowSnrMaxMenuItemClick();
    void OnShowSnrMinMenuItemClick();
    void OnShowBothSnrsMenuItemClick();
    void OnShowNoSnrMenuItemClick();
    TSensor* D3xSensor = nullptr;  // the 3D mouse; silent without a daemon
    std::function<unsigned()> MillisecondClock;  // the 3D mouse's tick count (tests replace it)
    void OnD3xSensorInput();
    void RequestPan3D(int dx, int dy, float factor);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void ConnectNavigation();  // viewer_navigation.cpp: wires its handlers and events
    void ConnectCommands();    // viewer_commands.cpp: Log Console, Execute Batch, Remote Controller items
    void ConnectLoading();     // viewer_load.cpp: the LUT, mask and pixel-size items
    void ConnectFileMenu();    // viewer_file_menu.cpp: the File menu and the Reload button

    viewer::CommandRoad& road_;
    const ToolWindowSet& windows_;
    class RecentMenu;
    RecentMenu* recent_dir_menu_ = nullptr;
    RecentMenu* recent_data_menu_ = nullptr;
};


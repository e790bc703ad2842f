#include "viewer/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <initializer_list>
#include <memory>

#include "foundation/program_identity.h"
#include "image_input/twain/acquire.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/console/text_console_form.h"
#include "viewer/core/command_road.h"
#include "foundation/mouse_mode.h"
#include "viewer/core/startup_arguments.h"
#include "viewer/display/glimmet.h"
#include "viewer/display/region_xor.h"
#include "viewer/levers/levers_form.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_regions.h"
#include "viewer/profiler/pixel_size_form.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/widgets/main_window_parts.h"

namespace {

// The tool windows the program made, from their creation to their deletion.
ToolWindowSet& MadeToolWindows() {
    static ToolWindowSet windows;
    return windows;
}

// The ROI list's host, made before the list and deleted after it.
std::unique_ptr<roi_list::RoiListHost>& MadeRegionHost() {
    static std::unique_ptr<roi_list::RoiListHost> host;
    return host;
}

// The tool windows' exclusive-or drawing on the main window's display, made
// with the main window and deleted before it.
std::unique_ptr<RegionXor>& MadeRegionXor() {
    static std::unique_ptr<RegionXor> region_xor;
    return region_xor;
}

// The main window the program made, from its creation to its deletion.
QPointer<TViewerForm>& MadeMainWindow() {
    static QPointer<TViewerForm> main_window;
    return main_window;
}

// The road outlives every window set, and a main window made on its own (a
// test's) runs lines too: the road's lines go to whichever exists.
class ProgramInterpreter final : public viewer::CommandRoad::Interpreter {
public:
    bool ExecuteCommand(const std::string& line, std::string* reply) override {
        return ViewerForm && ViewerForm->ExecuteCommand(line, reply);
    }
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        if (TTextConsoleForm* console = MadeToolWindows().console) console->LogCommand(word, args, groupable);
    }
};

class ProgramMirror final : public viewer::CommandRoad::Mirror {
public:
    bool CategoryTicked(MirrorCategory category) const override {
        const TRemoteControllerForm* remote = MadeToolWindows().remote;
        return remote && remote->CategoryTicked(category);
    }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        if (TRemoteControllerForm* remote = MadeToolWindows().remote) remote->ForwardCommand(word, args);
    }
};

class MainWindowStartup final : public viewer::StartupTarget {
public:
    explicit MainWindowStartup(TViewerForm& main) : main_(main) {}

    void ExecuteCommand(const std::string& line) override { main_.ExecuteCommand(line); }
    void EmptyImage() override { main_.image.clear(); }
    void ClearImage() override { main_.ClearImage(); }
    bool Listen(int port) override {
        TRemoteControllerForm* remote = MadeToolWindows().remote;
        if (!remote) return false;
        remote->StartListening(port);
        return true;
    }
    void Error(const std::string& text) override { AppMessaging->Error(text.c_str()); }

private:
    TViewerForm& main_;
};

const viewer::MouseMode kStartMouseMode = viewer::MouseMode::HistogramOptimization;

// What the tool windows get of the main window; each call is skipped (or
// gives the default) once the window is gone.
MainWindowParts PartsOf(TViewerForm* v) {
    const QPointer<TViewerForm> main(v);
    MainWindowParts parts;
    parts.display = v->scope;
    parts.region_xor = MadeRegionXor().get();
    parts.mouse_mode = [main] { return main ? main->mouse_mode : kStartMouseMode; };
    parts.set_mouse_mode = [main](viewer::MouseMode mode) {
        if (main) main->SetMouseMode(mode);
    };
    parts.pixel_size_mm = [main] { return main ? main->GetPixelSize() : 0.0f; };
    parts.road = &ProgramRoad();
    return parts;
}

}  // namespace

void CreateWindows() {
    ToolWindowSet& w = MadeToolWindows();
    auto* v = new TViewerForm(ProgramRoad(), w);
    MadeMainWindow() = v;
    MadeRegionXor() = std::make_unique<RegionXor>(v->scope, v, [] {
        const TProfilerForm* profiler = MadeToolWindows().profiler;
        return profiler && profiler->IsDraggingOsdMarkers();
    });
    const MainWindowParts parts = PartsOf(v);
    w.console = new TTextConsoleForm;
    w.remote = new TRemoteControllerForm;
    w.pixel_size = new TPixelSizeForm(*parts.road);
    w.calibrator = new TPixelsizeCalibratorForm;
    w.meta_info = new TMetaInfoForm;
    w.levers = new TLeversForm(*parts.road);
    MadeRegionHost() = MakeProgramRegionHost(parts);
    w.roi_list = new TRoiListForm(*MadeRegionHost());
    // The measurement windows bind regions of the list by index.
    w.profiler = new TProfilerForm(w.roi_list->Regions(), parts);
    w.penetrameter = new TPenetrameterForm(w.roi_list->Regions(), parts);
    w.statistics = new TStatisticsForm(w.roi_list->Regions(), parts);
    w.crop = new TCropForm(parts);
}

void WireWindows() {
    TViewerForm* v = MadeMainWindow();
    const ToolWindowSet& w = MadeToolWindows();
    // The change notices reach the windows in the order they were made.
    for (ToolWindow* t : std::initializer_list<ToolWindow*>{w.console, w.remote, w.pixel_size, w.calibrator,
                                                            w.meta_info, w.levers, w.roi_list, w.profiler,
                                                            w.penetrameter, w.statistics, w.crop})
        v->observers.Add(t);
    TLeversForm::MainParts levers;
    levers.display = v->scope;
    levers.image = &v->image;
    levers.lut = &v->lut;
    levers.latitude_warning[0] = v->LatitudeWarningMenuItem;
    levers.latitude_warning[1] = v->LatitudeWarningToolButton;
    levers.negative[0] = v->NegativeMenuItem;
    levers.negative[1] = v->NegativeToolButton;
    w.levers->Attach(levers);
    w.levers->AddToggle(v->LeversPanelMenuItem);
    w.levers->AddToggle(v->LeversPanelToolButton);
    w.levers->ImageChanged();
    w.console->AddToggle(v->TextConsoleMenuItem);
    w.pixel_size->AddToggle(v->PixelsizeMenuItem);
    w.remote->AddToggle(v->RemoteControllerMenu);
    w.meta_info->AddToggle(v->MetaInfoMenuItem);
    w.roi_list->AddToggle(v->RoiListMenuItem);
    w.roi_list->AddToggle(v->RoiListToolButton);
    const QPointer<TViewerForm> main(v);
    w.remote->execute_line = [main](const std::string& line, std::string* reply) {
        if (main) main->ExecuteCommand(line, reply);
    };
    w.meta_info->meta_pieces = &v->image.metadata;
    w.meta_info->FillGrid();
    w.profiler->Attach(&v->image, &v->lut, v->scope);
    w.penetrameter->Attach(&v->image, &v->lut, v->scope);
    w.statistics->Attach(&v->image, &v->lut, v->scope, &v->image_file_name);
    w.statistics->LinkBasicSR(w.pixel_size->BasicSR);
    LinkRegionBoundWindows(*MadeRegionHost(), w.profiler, w.penetrameter, w.statistics);
    w.profiler->LinkWindows(w.pixel_size, w.calibrator, w.console);
    w.calibrator->LinkWindows(w.profiler, w.pixel_size);
    // The list's region 0 is bound (and the tool set) by the image clear that follows.
    w.crop->image = &v->image;
    w.crop->scope = v->scope;
    w.crop->on_close = [main] {
        if (main) main->SetMouseMode(kStartMouseMode);
    };
}

namespace {

template <class T>
void DeleteWindow(T*& window) {
    delete window;
    window = nullptr;
}

}  // namespace

void DeleteWindows() {
    QPointer<TViewerForm>& main = MadeMainWindow();
    if (main) main->observers.Clear();
    ToolWindowSet& w = MadeToolWindows();
    DeleteWindow(w.crop);
    DeleteWindow(w.statistics);
    DeleteWindow(w.penetrameter);
    DeleteWindow(w.profiler);
    DeleteWindow(w.roi_list);
    MadeRegionHost().reset();
    DeleteWindow(w.levers);
    MadeRegionXor().reset();
    delete main.data();  // clears the global itself
    DeleteWindow(w.meta_info);
    DeleteWindow(w.calibrator);
    DeleteWindow(w.pixel_size);
    DeleteWindow(w.remote);
    DeleteWindow(w.console);
}

const ToolWindowSet& ProgramToolWindows() { return MadeToolWindows(); }

viewer::CommandRoad& ProgramRoad() {
    static ProgramInterpreter interpreter;
    static ProgramMirror mirror;
    static viewer::CommandRoad road(interpreter, mirror, *AppMessaging);
    return road;
}

void StartProgram(const std::vector<std::string>& args) {
    CreateWindows();
    WireWindows();
    TViewerForm& main = *MadeMainWindow();
    main.ClearImage();
    MadeToolWindows().roi_list->show();
    MadeToolWindows().roi_list->hide();
    main.ShowDesignedMenus();
    main.setWindowTitle(QString::fromUtf8(ProductName) + QLatin1Char(' ') + QString::fromUtf8(VersionText) +
                               QStringLiteral(" at your service"));
    // Shown and laid out first, so a file opened here gets the fit zoom of the real display.
    main.show();
    // The first key goes to the display, as after a zoom set in the field;
    // the field, first in the window's chain, would take it otherwise.
    main.scope->setFocus();
    QCoreApplication::processEvents();
    MainWindowStartup startup(*MadeMainWindow());
    viewer::TakeStartupArguments(args, startup);
    int starts = 0;
    AppRegistrator->FetchInt("application_starts_counter", &starts);
    AppRegistrator->StoreInt("application_starts_counter", starts + 1);
    InstallTwainMessageHook();
}

void EndProgram() { DeleteWindows(); }

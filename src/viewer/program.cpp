#include "viewer/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <vector>

#include "foundation/program_identity.h"
#include "image_input/twain/acquire.h"
#include "platform/qt_dialog_service.h"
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
#include "viewer/widgets/tool_window_policy.h"

class Program::Interpreter final : public viewer::CommandRoad::Interpreter {
public:
    explicit Interpreter(const Program& program) : program_(program) {}
    bool ExecuteCommand(const std::string& line, std::string* reply) override {
        return program_.main_ && program_.main_->ExecuteCommand(line, reply);
    }
    void LogCommand(const std::string& word, const std::string& args, bool groupable) override {
        if (TTextConsoleForm* console = program_.windows_.console) console->LogCommand(word, args, groupable);
    }

private:
    const Program& program_;
};

class Program::Mirror final : public viewer::CommandRoad::Mirror {
public:
    explicit Mirror(const Program& program) : program_(program) {}
    bool CategoryTicked(MirrorCategory category) const override {
        const TRemoteControllerForm* remote = program_.windows_.remote;
        return remote && remote->CategoryTicked(category);
    }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        if (TRemoteControllerForm* remote = program_.windows_.remote) remote->ForwardCommand(word, args);
    }

private:
    const Program& program_;
};

namespace {

class MainWindowStartup final : public viewer::StartupTarget {
public:
    MainWindowStartup(TViewerForm& main, TRemoteControllerForm* remote) : main_(main), remote_(remote) {}

    void ExecuteCommand(const std::string& line) override { main_.ExecuteCommand(line); }
    void EmptyImage() override { main_.image.clear(); }
    void ClearImage() override { main_.ClearImage(); }
    bool Listen(int port) override {
        if (!remote_) return false;
        remote_->StartListening(port);
        return true;
    }
    void Error(const std::string& text) override { AppMessaging->Error(text.c_str()); }

private:
    TViewerForm& main_;
    TRemoteControllerForm* remote_;
};

const viewer::MouseMode kStartMouseMode = viewer::MouseMode::HistogramOptimization;

// What the tool windows get of the main window; each call is skipped (or
// gives the default) once the window is gone.
MainWindowParts PartsOf(TViewerForm* v, const RegionXor* region_xor, viewer::CommandRoad& road) {
    const QPointer<TViewerForm> main(v);
    MainWindowParts parts;
    parts.main_window = v;
    parts.display = v->display;
    parts.region_xor = region_xor;
    parts.mouse_mode = [main] { return main ? main->mouse_mode : kStartMouseMode; };
    parts.set_mouse_mode = [main](viewer::MouseMode mode) {
        if (main) main->SetMouseMode(mode);
    };
    parts.pixel_size_mm = [main] { return main ? main->GetPixelSize() : 0.0f; };
    parts.road = &road;
    return parts;
}

template <class T>
void DeleteWindow(T*& window) {
    delete window;
    window = nullptr;
}

}  // namespace

Program::Program()
    : interpreter_(std::make_unique<Interpreter>(*this)),
      mirror_(std::make_unique<Mirror>(*this)),
      road_(std::make_unique<viewer::CommandRoad>(*interpreter_, *mirror_, *AppMessaging)) {
    try {
        CreateWindows();
        WireWindows();
    } catch (...) {
        DeleteWindows();
        throw;
    }
}

Program::~Program() { DeleteWindows(); }

TViewerForm& Program::MainWindow() const { return *main_; }

void Program::CreateWindows() {
    ToolWindowSet& w = windows_;
    auto* v = new TViewerForm(*road_, w);
    main_ = v;
    // Boxes nobody waits for belong to it, and every box while the user is in another program.
    platform::SetDialogMainWindow(v);
    region_xor_ = std::make_unique<RegionXor>(v->display, v,
                                              [&w] { return w.profiler && w.profiler->IsDraggingOsdMarkers(); });
    const MainWindowParts parts = PartsOf(v, region_xor_.get(), *road_);
    w.console = new TTextConsoleForm(v);
    w.remote = new TRemoteControllerForm(v);
    w.pixel_size = new TPixelSizeForm(*road_, v);
    w.calibrator = new TPixelsizeCalibratorForm(v);
    w.meta_info = new TMetaInfoForm(RunMetaRecordDialogAtCursor, v);
    w.levers = new TLeversForm(*road_, v);
    region_host_ = MakeProgramRegionHost(parts);
    w.roi_list = new TRoiListForm(*region_host_, v);
    // The measurement windows bind regions of the list by index.
    w.profiler = new TProfilerForm(w.roi_list->Regions(), parts);
    w.penetrameter = new TPenetrameterForm(w.roi_list->Regions(), parts);
    w.statistics = new TStatisticsForm(w.roi_list->Regions(), parts);
    w.crop = new TCropForm(parts);
}

void Program::WireWindows() {
    TViewerForm* v = main_;
    const ToolWindowSet& w = windows_;
    // The change notices reach the windows in the order they were made, then
    // the policy over them all.
    const std::vector<ToolWindow*> all = {w.console,  w.remote,   w.pixel_size,   w.calibrator, w.meta_info, w.levers,
                                          w.roi_list, w.profiler, w.penetrameter, w.statistics, w.crop};
    for (ToolWindow* t : all) v->observers.Add(t);
    policy_ = std::make_unique<ToolWindowPolicy>(*v, all, AppRegistrator, *AppMessaging);
    v->observers.Add(policy_.get());
    TLeversForm::MainParts levers;
    levers.display = v->display;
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
    const QPointer<TTextConsoleForm> console(w.console);
    if (AppRegistrator)
        AppRegistrator->note_sink = [console](const std::string& note) {
            if (console) console->AppendText("# --> " + note);
        };
    w.profiler->Attach(&v->image, &v->lut, v->display);
    w.penetrameter->Attach(&v->image, &v->lut, v->display);
    w.statistics->Attach(&v->image, &v->lut, v->display, &v->image_file_name);
    w.statistics->LinkBasicSR(w.pixel_size->BasicSR);
    LinkRegionBoundWindows(*region_host_, w.profiler, w.penetrameter, w.statistics);
    w.profiler->LinkWindows(w.pixel_size, w.calibrator, w.console);
    w.calibrator->LinkWindows(w.profiler, w.pixel_size);
    // The list's region 0 is bound (and the tool set) by the image clear that follows.
    w.crop->image = &v->image;
    w.crop->display = v->display;
    w.crop->on_close = [main] {
        if (main) main->SetMouseMode(kStartMouseMode);
    };
}

void Program::DeleteWindows() {
    if (main_) main_->observers.Clear();
    if (AppRegistrator) AppRegistrator->note_sink = nullptr;
    policy_.reset();
    ToolWindowSet& w = windows_;
    DeleteWindow(w.crop);
    DeleteWindow(w.statistics);
    DeleteWindow(w.penetrameter);
    DeleteWindow(w.profiler);
    DeleteWindow(w.roi_list);
    region_host_.reset();
    DeleteWindow(w.levers);
    region_xor_.reset();
    delete main_.data();
    DeleteWindow(w.meta_info);
    DeleteWindow(w.calibrator);
    DeleteWindow(w.pixel_size);
    DeleteWindow(w.remote);
    DeleteWindow(w.console);
}

void Program::Start(const std::vector<std::string>& args) {
    TViewerForm& main = *main_;
    main.ClearImage();
    // The ROI list is made (its native window too) but not shown: a show and
    // hide at once, mapped and unmapped, leave some window managers a frame
    // of their own (xfwm4: an empty frame that takes the keyboard when the
    // list opens).
    windows_.roi_list->winId();
    main.ShowDesignedMenus();
    main.setWindowTitle(QString::fromUtf8(ProductName) + QLatin1Char(' ') + QString::fromUtf8(VersionText) +
                        QStringLiteral(" at your service"));
    // Shown and laid out first, so a file opened here gets the fit zoom of the real display.
    main.show();
    // The first key goes to the display, as after a zoom set in the field;
    // the field, first in the window's chain, would take it otherwise.
    main.display->setFocus();
    QCoreApplication::processEvents();
    MainWindowStartup startup(*main_, windows_.remote);
    viewer::TakeStartupArguments(args, startup);
    // Said here once, after the server listens: every read of such a file
    // gives its default without a word.
    const std::string settings_notice = AppRegistrator->UnusableFileNotice();
    if (!settings_notice.empty()) AppMessaging->Warning(settings_notice.c_str());
    AppRegistrator->IncrementInt("application_starts_counter");
    InstallTwainMessageHook();
}

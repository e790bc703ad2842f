#include "viewer/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <initializer_list>

#include "foundation/program_identity.h"
#include "image_input/twain/acquire.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/console/text_console_form.h"
#include "viewer/core/command_road.h"
#include "foundation/mouse_mode.h"
#include "viewer/core/startup_arguments.h"
#include "viewer/display/glimmet.h"
#include "viewer/levers/levers_form.h"
#include "viewer/loading/pixel_size_form.h"
#include "viewer/main_window/main_window_parts.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/remote/remote_controller_form.h"
#include "viewer/roi_list/region_xor.h"

namespace {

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
        if (TextConsoleForm) TextConsoleForm->LogCommand(word, args, groupable);
    }
};

class ProgramMirror final : public viewer::CommandRoad::Mirror {
public:
    bool CategoryTicked(MirrorCategory category) const override {
        return RemoteControllerForm && RemoteControllerForm->CategoryTicked(category);
    }
    void ForwardCommand(const std::string& word, const std::string& args) override {
        if (RemoteControllerForm) RemoteControllerForm->ForwardCommand(word, args);
    }
};

class MainWindowStartup final : public viewer::StartupTarget {
public:
    explicit MainWindowStartup(TViewerForm& main) : main_(main) {}

    void ExecuteCommand(const std::string& line) override { main_.ExecuteCommand(line); }
    void EmptyImage() override { main_.image.clear(); }
    void ClearImage() override { main_.ClearImage(); }
    bool Listen(int port) override {
        if (!RemoteControllerForm) return false;
        RemoteControllerForm->StartListening(port);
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
    auto* v = new TViewerForm(ProgramRoad());
    MadeMainWindow() = v;
    const MainWindowParts parts = PartsOf(v);
    TextConsoleForm = new TTextConsoleForm;
    RemoteControllerForm = new TRemoteControllerForm;
    PixelSizeForm = new TPixelSizeForm(*parts.road);
    PixelsizeCalibratorForm = new TPixelsizeCalibratorForm;
    MetaInfoForm = new TMetaInfoForm;
    LeversForm = new TLeversForm(*parts.road);
    RoiListForm = new TRoiListForm(parts);
    // The measurement windows bind regions of the list by index.
    ProfilerForm = new TProfilerForm(RoiListForm->Regions(), parts);
    PenetrameterForm = new TPenetrameterForm(RoiListForm->Regions(), parts);
    StatisticsForm = new TStatisticsForm(RoiListForm->Regions(), parts);
    CropForm = new TCropForm(parts);
}

void WireWindows() {
    TViewerForm* v = MadeMainWindow();
    // The change notices reach the windows in the order they were made.
    for (ToolWindow* w : std::initializer_list<ToolWindow*>{TextConsoleForm, RemoteControllerForm, PixelSizeForm,
                                                            PixelsizeCalibratorForm, MetaInfoForm, LeversForm,
                                                            RoiListForm, ProfilerForm, PenetrameterForm,
                                                            StatisticsForm, CropForm})
        v->observers.Add(w);
    TLeversForm::MainParts levers;
    levers.display = v->scope;
    levers.image = &v->image;
    levers.lut = &v->lut;
    levers.latitude_warning[0] = v->LatitudeWarningMenuItem;
    levers.latitude_warning[1] = v->LatitudeWarningToolButton;
    levers.negative[0] = v->NegativeMenuItem;
    levers.negative[1] = v->NegativeToolButton;
    LeversForm->Attach(levers);
    LeversForm->AddToggle(v->LeversPanelMenuItem);
    LeversForm->AddToggle(v->LeversPanelToolButton);
    LeversForm->ImageChanged();
    TextConsoleForm->AddToggle(v->TextConsoleMenuItem);
    PixelSizeForm->AddToggle(v->PixelsizeMenuItem);
    RemoteControllerForm->AddToggle(v->RemoteControllerMenu);
    MetaInfoForm->AddToggle(v->MetaInfoMenuItem);
    RoiListForm->AddToggle(v->RoiListMenuItem);
    RoiListForm->AddToggle(v->RoiListToolButton);
    const QPointer<TViewerForm> main(v);
    RemoteControllerForm->execute_line = [main](const std::string& line, std::string* reply) {
        if (main) main->ExecuteCommand(line, reply);
    };
    MetaInfoForm->meta_pieces = &v->image.metadata;
    MetaInfoForm->FillGrid();
    ProfilerForm->Attach(&v->image, &v->lut, v->scope);
    PenetrameterForm->Attach(&v->image, &v->lut, v->scope);
    StatisticsForm->Attach(&v->image, &v->lut, v->scope, &v->image_file_name);
    StatisticsForm->LinkBasicSR(PixelSizeForm->BasicSR);
    RoiListForm->LinkMeasurementWindows(ProfilerForm, PenetrameterForm, StatisticsForm);
    ProfilerForm->LinkWindows(PixelSizeForm, PixelsizeCalibratorForm, TextConsoleForm);
    PixelsizeCalibratorForm->LinkWindows(ProfilerForm, PixelSizeForm);
    // The list's region 0 is bound (and the tool set) by the image clear that follows.
    CropForm->image = &v->image;
    CropForm->scope = v->scope;
    CropForm->on_close = [main] {
        if (main) main->SetMouseMode(kStartMouseMode);
    };
    SetRegionXorParts({v->scope, v, [] { return ProfilerForm && ProfilerForm->IsDraggingOsdMarkers(); }});
}

namespace {

template <class T>
void DeleteWindow(T*& window) {
    delete window;
    window = nullptr;
}

}  // namespace

void DeleteWindows() {
    SetRegionXorParts({});
    QPointer<TViewerForm>& main = MadeMainWindow();
    if (main) main->observers.Clear();
    DeleteWindow(CropForm);
    DeleteWindow(StatisticsForm);
    DeleteWindow(PenetrameterForm);
    DeleteWindow(ProfilerForm);
    DeleteWindow(RoiListForm);
    DeleteWindow(LeversForm);
    delete main.data();  // clears the global itself
    DeleteWindow(MetaInfoForm);
    DeleteWindow(PixelsizeCalibratorForm);
    DeleteWindow(PixelSizeForm);
    DeleteWindow(RemoteControllerForm);
    DeleteWindow(TextConsoleForm);
}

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
    RoiListForm->show();
    RoiListForm->hide();
    main.ShowDesignedMenus();
    main.setWindowTitle(QString::fromUtf8(ProductName) + QLatin1Char(' ') + QString::fromUtf8(VersionText) +
                               QStringLiteral(" at your service"));
    // Shown and laid out first, so a file opened here gets the fit zoom of the real display.
    main.show();
    QCoreApplication::processEvents();
    MainWindowStartup startup(*MadeMainWindow());
    viewer::TakeStartupArguments(args, startup);
    int starts = 0;
    AppRegistrator->FetchInt("application_starts_counter", &starts);
    AppRegistrator->StoreInt("application_starts_counter", starts + 1);
    InstallTwainMessageHook();
}

void EndProgram() { DeleteWindows(); }

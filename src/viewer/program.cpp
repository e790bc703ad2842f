#include "viewer/program.h"

#include <QApplication>
#include <QCoreApplication>

#include <initializer_list>

#include "foundation/program_identity.h"
#include "image_input/twain/acquire.h"
#include "services/messaging.h"
#include "services/registrator.h"
#include "viewer/core/command_road.h"
#include "viewer/core/startup_arguments.h"
#include "viewer/glimmet.h"
#include "viewer/levers_form.h"
#include "viewer/pixel_size_form.h"
#include "viewer/remote_controller_form.h"
#include "viewer/text_console_form.h"
#include "viewer/tool_windows.h"
#include "viewer/viewer_form.h"

namespace {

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
    void ExecuteCommand(const std::string& line) override { ViewerForm->ExecuteCommand(line); }
    void EmptyImage() override { ViewerForm->image.clear(); }
    void ClearImage() override { ViewerForm->ClearImage(); }
    bool Listen(int port) override {
        if (!RemoteControllerForm) return false;
        RemoteControllerForm->StartListening(port);
        return true;
    }
    void Error(const std::string& text) override { AppMessaging->Error(text.c_str()); }
};

}  // namespace

void CreateWindows() {
    new TViewerForm;
    TextConsoleForm = new TTextConsoleForm;
    RemoteControllerForm = new TRemoteControllerForm;
    PixelSizeForm = new TPixelSizeForm;
    PixelsizeCalibratorForm = new TPixelsizeCalibratorForm;
    MetaInfoForm = new TMetaInfoForm(ViewerForm, ViewerForm->MetaInfoMenuItem);
    LeversForm = new TLeversForm;
    RoiListForm = new TRoiListForm;
    // The measurement windows bind regions of the list by index.
    ProfilerForm = new TProfilerForm(RoiListForm->Regions());
    PenetrameterForm = new TPenetrameterForm(RoiListForm->Regions());
    StatisticsForm = new TStatisticsForm(RoiListForm->Regions());
    CropForm = new TCropForm;
}

void WireWindows() {
    TViewerForm* v = ViewerForm;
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
    RoiListForm->AddToggle(v->RoiListMenuItem);
    RoiListForm->AddToggle(v->RoiListToolButton);
    RemoteControllerForm->execute_line = [](const std::string& line, std::string* reply) {
        if (ViewerForm) ViewerForm->ExecuteCommand(line, reply);
    };
    MetaInfoForm->meta_pieces = &v->image.metadata;
    MetaInfoForm->FillGrid();
    ProfilerForm->Attach(&v->image, &v->lut, v->scope);
    PenetrameterForm->Attach(&v->image, &v->lut, v->scope);
    StatisticsForm->Attach(&v->image, &v->lut, v->scope, &v->image_file_name);
    StatisticsForm->LinkBasicSR(PixelSizeForm->BasicSR);
    // The list's region 0 is bound (and the tool set) by the image clear that follows.
    CropForm->image = &v->image;
    CropForm->scope = v->scope;
    CropForm->on_close = [] {
        if (ViewerForm) ViewerForm->SetMouseMode(2);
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
    if (ViewerForm) ViewerForm->observers.Clear();
    DeleteWindow(CropForm);
    DeleteWindow(StatisticsForm);
    DeleteWindow(PenetrameterForm);
    DeleteWindow(ProfilerForm);
    DeleteWindow(RoiListForm);
    DeleteWindow(LeversForm);
    delete ViewerForm;  // clears the global itself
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
    ViewerForm->ClearImage();
    RoiListForm->show();
    RoiListForm->hide();
    ViewerForm->ShowDesignedMenus();
    ViewerForm->setWindowTitle(QString::fromUtf8(ProductName) + QLatin1Char(' ') + QString::fromUtf8(VersionText) +
                               QStringLiteral(" at your service"));
    // Shown and laid out first, so a file opened here gets the fit zoom of the real display.
    ViewerForm->show();
    QCoreApplication::processEvents();
    MainWindowStartup startup;
    viewer::TakeStartupArguments(args, startup);
    int starts = 0;
    AppRegistrator->FetchInt("application_starts_counter", &starts);
    AppRegistrator->StoreInt("application_starts_counter", starts + 1);
    InstallTwainMessageHook();
}

void EndProgram() { DeleteWindows(); }

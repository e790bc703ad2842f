// The main window's side of the command interpreter, batch jobs, the log
// console and the remote controller toggles.
#include <memory>
#include <stdexcept>

#include <QAction>

#include "platform/dialog_service.h"
#include "services/progress_in_window.h"
#include "services/registrator.h"
#include "shell/batch_menu.h"
#include "shell/batch_runner.h"
#include "shell/command_interpreter.h"
#include "shell/sub_interpreter.h"
#include "shell/tool_operations.h"
#include "viewer/console/text_console_form.h"
#include "viewer/core/command_road.h"
#include "viewer/main_window/tool_windows.h"
#include "viewer/main_window/viewer_display_role.h"
#include "viewer/main_window/viewer_form.h"
#include "viewer/main_window/viewer_processing.h"
#include "viewer/remote/remote_controller_form.h"

namespace {

// A tool window's interpreter, reached through the program's set at each call.
template <class Form>
class ToolWindowInterpreter final : public shell::SubInterpreter {
public:
    explicit ToolWindowInterpreter(Form* const& form) : form_(form) {}
    // Without the window the result is false and reply stays untouched.
    bool ExecuteCommand(const std::string& line, std::string* reply) override {
        return form_ && form_->ExecuteCommand(line, reply);
    }
    bool Exists() const { return form_ != nullptr; }

private:
    // Refers to the pointer variable itself, not to a copy of its value. The set must therefore
    // outlive this object, and the constructor must not be given a temporary pointer.
    Form* const& form_;
};

// The tools role, on the main window. Made for one call: nothing of it
// outlives the command.
class FormTools final : public shell::ToolOperations {
public:
    FormTools(TViewerForm& form, const ToolWindowSet& windows)
        : form_(form), profiler_(windows.profiler), penetrameter_(windows.penetrameter) {}

    void SetMouseMode(viewer::MouseMode mode) override { form_.SetMouseMode(mode); }
    void ChangeTool(int code) override { form_.ChangeTool(code); }
    void ExecuteBatch(const std::string& name) override { form_.ExecuteBatch(name); }
    std::size_t ImageWidth() const override { return form_.image.width; }
    std::size_t ImageHeight() const override { return form_.image.height; }
    // Null stands for a window that does not exist. Otherwise the pointer leads into this object,
    // so it must not be kept after the command.
    shell::SubInterpreter* ProfilerInterpreter() override { return profiler_.Exists() ? &profiler_ : nullptr; }
    shell::SubInterpreter* PenetrameterInterpreter() override {
        return penetrameter_.Exists() ? &penetrameter_ : nullptr;
    }

private:
    TViewerForm& form_;
    ToolWindowInterpreter<TProfilerForm> profiler_;
    ToolWindowInterpreter<TPenetrameterForm> penetrameter_;
};

// Runs a batch job's lines on the main window. Each line goes through the form's ExecuteCommand,
// which gathers the roles afresh, so a line works with the tool windows that exist at that moment.
class FormBatchHost final : public shell::BatchHost {
public:
    FormBatchHost(TViewerForm& form, const ToolWindowSet& windows) : form_(form), windows_(windows) {}
    void ExecuteCommand(const std::string& line) override { form_.ExecuteCommand(line); }
    std::unique_ptr<ubrix::ProgressInterface> CreateBatchProgress() override {
        return std::make_unique<ProgressInterfaceInWindow>(&form_);
    }
    // Read at the call: a command of the job may have done anything meanwhile.
    void ShowLogConsole() override {
        if (windows_.console) windows_.console->show();
    }

private:
    TViewerForm& form_;
    const ToolWindowSet& windows_;
};

// Answers the questions of a batch started from the menu and carries out its steps on the main
// window.
class FormBatchMenuHost final : public shell::BatchMenuHost {
public:
    explicit FormBatchMenuHost(TViewerForm& form) : form_(form) {}
    bool AskApplyLutFirst() override { return form_.AskApplyLutFirst(); }
    std::string ChooseBatchFile(const std::string& folder, const std::string& filters) override {
        return platform::Dialogs().OpenFile(folder, platform::ParseFileFilters(filters));
    }
    // Calls the menu item's own handler, so the LUT is applied here just as by a click.
    void ApplyLutToImage() override { form_.OnTransformViaCurrentLutClick(); }
    void MirrorImageProcessing(const std::string& word, const std::string& args) override {
        form_.Road().MirrorOnly(MirrorCategory::ImageProcessing, word, args);
    }
    void ExecuteCommand(const std::string& line) override { form_.ExecuteCommand(line); }

private:
    TViewerForm& form_;
};

}  // namespace

// Gathers the roles for one command and hands the line to a new interpreter. The role objects live
// on this stack frame and the interpreter gets their addresses, so they must stay declared here
// until it returns. A command that starts a batch comes back through FormTools to ExecuteBatch,
// whose lines enter this method again, each with its own set of roles.
bool TViewerForm::ExecuteCommand(const std::string& line, std::string* reply) {
    ViewerDisplayRole display(*this, windows_.levers);
    FormTools tools(*this, windows_);
    ViewerProcessingRole processing(*this);
    shell::CommandRoles roles{this, &display, &tools};
    // The operations are reached through the processing object, which is why it is a named local
    // and not a temporary.
    roles.processing = &processing.Operations();
    // Model() needs an existing window, hence the test; the statistics and console pointers are
    // handed over as they are, null included.
    if (windows_.roi_list) roles.regions = &windows_.roi_list->Model();
    roles.statistics = windows_.statistics;
    return shell::CommandInterpreter(roles, windows_.console).ExecuteCommand(line, reply);
}

// batch_nesting lives outside this call, so a batch started by a line of another batch works on
// the same nesting state, while the host is made anew for each.
void TViewerForm::ExecuteBatch(const std::string& name) {
    FormBatchHost host(*this, windows_);
    shell::ExecuteBatch(name, host, batch_nesting);
}

// The host lives on the stack for the length of the call, so the shell must be done with it on
// return.
void TViewerForm::OnExecuteBatchMenuItemClick() {
    FormBatchMenuHost host(*this);
    shell::ExecuteBatchFromMenu(host, AppRegistrator);
}

void TViewerForm::OnTextConsoleMenuItemClick() {
    TTextConsoleForm* console = windows_.console;
    if (!console) return;
    console->Toggle();
}

void TViewerForm::OnRemoteControllerToggle() {
    TRemoteControllerForm* remote = windows_.remote;
    if (!remote) return;
    remote->Toggle();
}

// The three menu actions must exist before this runs. With this form as the context object, Qt
// drops the connections when the form is destroyed, so no handler runs on a dead window.
void TViewerForm::ConnectCommands() {
    // The handlers catch what they run themselves, so nothing reaches the event loop.
    connect(TextConsoleMenuItem, &QAction::triggered, this, [this] { OnTextConsoleMenuItemClick(); });
    connect(ExecuteBatchMenuItem, &QAction::triggered, this, [this] { OnExecuteBatchMenuItemClick(); });
    connect(RemoteControllerMenu, &QAction::triggered, this, [this] { OnRemoteControllerToggle(); });
}


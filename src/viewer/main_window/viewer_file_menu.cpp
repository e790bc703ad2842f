// The File menu and the Reload button: every opening and saving is a command
// line, mirrored by the load/save category, run through the interpreter and
// reported here once.
#include <QAction>
#include <QMenu>
#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/text_helpers.h"
#include "image_input/twain/acquire.h"
#include "platform/dialog_service.h"
#include "services/messaging.h"
#include "shell/quote_file_name.h"
#include "viewer/core/history.h"
#include "viewer/dataset/dataset_format.h"
#include "viewer/display/glimmet.h"
#include "viewer/main_window/viewer_form.h"

namespace {

// Captions and patterns alternate, parted by '|', and the patterns of one entry by ';'. The first
// entry repeats the patterns of the typed entries below it, so a new file type has to be added in
// both places or the combined entry leaves it out.
const char kOpenFilter[] =
    "All known types|*.vms;*.tif;*.tiff;*.vff;*.fld;*.dcm;*.xml;*.im;*.dba;*.his;*.dig;*.lmg;*.xyz;*.png;*.bmp;*.ascii|"
    "Vuma! datasets (*.vms)|*.vms|"
    "TIFF images (*.tif;*.tiff)|*.tif;*.tiff|"
    "DICOM/DICONDE images (*.dcm)|*.dcm|"
    "DICOM XML images (non-standard) (*.xml)|*.xml|"
    "AVS fields (*.fld)|*.fld|"
    "SunVision rasterfiles (*.vff)|*.vff|"
    "DBA ScanManager files (*.im;*.dba)|*.im;*.dba|"
    "Heimann images (*.his;*.dig)|*.his;*.dig|"
    "RADView images (*.lmg)|*.lmg|"
    "Duerr images (*.xyz)|*.xyz|"
    "PNG image (*.png)|*.png|"
    "MS-Windows bitmaps (*.bmp)|*.bmp|"
    "ASCII encoded images (*.ascii)|*.ascii|"
    "All files (*.*)|*.*";

const char kDatasetFilter[] = "Vuma! datasets (*.vms)|*.vms|All files (*.*)|*.*";

// The Save Image As dialog's entries: the selected one gives the format word
// and the extension added to a name without one.
struct SaveFormat {
    const char* filter;
    const char* word;
    const char* extension;
};
// The order here is also the dialog's order, because ChooseSaveImageAs uses the selected index
// straight as an index into this table. The word tells the formats apart, since extensions repeat:
// two entries give .tif and three give .bmp.
const SaveFormat kSaveFormats[] = {
    {"TIFF images, 16 bit (*.tif)|*.tif", "tiff", ".tif"},
    {"TIFF images, 16 bit, LZW compressed (*.tif)|*.tif", "lzwtiff", ".tif"},
    {"SunVision rasterfiles, 16 bit (*.vff)|*.vff", "vff", ".vff"},
    {"DBA ScanManager files, 16 bit (*.im)|*.im", "dba", ".im"},
    {"RADView images, 16 bit (*.lmg)|*.lmg", "lmg", ".lmg"},
    {"MS-Windows bitmaps, 8 bit, lower byte (*.bmp)|*.bmp", "bmp_discard_higher_byte", ".bmp"},
    {"MS-Windows bitmaps, 8 bit, higher byte (*.bmp)|*.bmp", "bmp_discard_lower_byte", ".bmp"},
    {"MS-Windows bitmaps, 8 bit, as displayed (*.bmp)|*.bmp", "bmp_use_actual_lookup", ".bmp"},
};

void ErrorBox(const std::string& text) { AppMessaging->Error(text.c_str()); }

// The last dot counts if it stands in the last path part and is not that part's first character.
// "/a/b.tif" has its slash at 2 and its dot at 4, so it passes; "/a/.b" (2 and 3) and "/a.b/c"
// (dot before the last slash) do not.
bool HasExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// Loads the list before reading it, so entry 0 is the current one. Without a list the dialogs get
// an empty start folder.
std::string FirstRecentDirectory(History* dirs) {
    if (!dirs) return {};
    dirs->Load();
    return dirs->Get(0);
}

}  // namespace

// Runs "load name", mirrored; a failure is shown naming the file.
static void LoadThroughCommand(viewer::CommandRoad& road, const std::string& name) {
    // Quoted by hand first, so that the message below still has a name to show when QuoteFileName
    // itself throws.
    std::string quoted = "\"" + name + "\"";
    try {
        quoted = shell::QuoteFileName(name);
        road.Issue(MirrorCategory::LoadSave, "load", quoted);
    } catch (const std::exception& e) {
        ErrorBox("Failed to load:\n\n" + quoted + "\n\ndue to the following error:\n\n" + ubrix::FailureText(e));
    }
}

// Runs each time the menu is about to open: both recent lists are loaded again, and Save Image As
// follows whether there is an image.
void TViewerForm::OnFileMenuClick() {
    if (data_history) data_history->Load();
    if (dir_history) dir_history->Load();
    if (SaveImageAsMenu) SaveImageAsMenu->setEnabled(!ImageEmpty());
}

void TViewerForm::OnOpenCommand() {
    // Asked before the dialog opens, so a refusal leaves both the data and the recent folders as
    // they were.
    if (!ConfirmDiscardChanges()) return;
    try {
        const std::string file =
            platform::Dialogs().OpenFile(FirstRecentDirectory(dir_history), platform::ParseFileFilters(kOpenFilter));
        if (file.empty()) return;
        // The folder stays in the list even when the file then fails to load.
        if (dir_history) dir_history->Add(FolderOf(file));
        LoadThroughCommand(Road(), file);
    } catch (const std::exception& e) {
        ErrorBox(std::string("Failed due to the following error:\n\n") + ubrix::FailureText(e));
    }
}

void TViewerForm::OpenRecentDirMenuItemClick(int tag) {
    // OnOpenCommand starts its dialog in entry 0 of this list, so the chosen folder is added again
    // before the call.
    if (dir_history) dir_history->Add(dir_history->Get(tag));
    OnOpenCommand();
}

void TViewerForm::OpenRecentDataMenuItemClick(int tag) {
    if (!ConfirmDiscardChanges()) return;
    const std::string name = data_history ? data_history->Get(tag) : std::string();
    if (name.empty()) return;
    LoadThroughCommand(Road(), name);
}

void TViewerForm::OnReloadToolButtonClick() {
    if (!ConfirmDiscardChanges()) return;
    // The dataset's name goes before the image file's name. With neither, the first recent item is
    // triggered as if clicked, provided it is enabled, and the work goes on in
    // OpenRecentDataMenuItemClick(0).
    const std::string name = !dataset_name.empty() ? dataset_name : image_file_name;
    if (name.empty()) {
        if (OpenRecentDataMenuItem[0] && OpenRecentDataMenuItem[0]->isEnabled()) OpenRecentDataMenuItem[0]->trigger();
        return;
    }
    try {
        LoadThroughCommand(Road(), name);
    } catch (...) {
        ErrorBox("Failed to load:\n\n\"" + name + "\"\n\ndue to an unknown error");
    }
}

void TViewerForm::OnSelectDataSourceCommand() {
    // Calls the acquirer directly rather than through a command line, so this handler has to
    // report its failures itself.
    try {
        TwainAcquirer.SelectSource();
    } catch (const std::exception& e) {
        ErrorBox(std::string("Failed to select data source due to the following error:\n\n") + ubrix::FailureText(e));
    } catch (...) {
        ErrorBox("Failed to select data source due to an unknown error.");
    }
}

void TViewerForm::OnAcquireImageCommand() {
    IssueCommand(MirrorCategory::LoadSave, "acquire", "", "Failed to acquire image due to the following error:\n\n");
}

void TViewerForm::OnSaveDatasetAsCommand() {
    // This lead-in covers failures while choosing and quoting the name; the save command gets its
    // own, which names the file.
    ReportFailures("Failed due to the following error:\n\n", [this] { ChooseSaveDatasetAs(); });
}

void TViewerForm::OnSaveImageAsCommand() {
    ReportFailures("Failed due to the following error:\n\n", [this] { ChooseSaveImageAs(); });
}

void TViewerForm::OnExitCommand() { close(); }
void TViewerForm::CloseMainWindow() { close(); }

void TViewerForm::ChooseSaveImageAs() {
    std::string filter;
    // Each entry is already a caption and a pattern joined by '|', so one more '|' between entries
    // makes the same kind of list as kOpenFilter.
    for (const SaveFormat& f : kSaveFormats) filter += std::string(filter.empty() ? "" : "|") + f.filter;
    int selected = 0;
    std::string name =
        platform::Dialogs().SaveFile(FirstRecentDirectory(dir_history), platform::ParseFileFilters(filter), &selected);
    if (name.empty()) return;
    // An index outside the table falls back to the first entry, plain 16 bit TIFF, so the lookup
    // below stays in range.
    if (selected < 0 || selected >= int(std::size(kSaveFormats))) selected = 0;
    const SaveFormat& format = kSaveFormats[selected];
    // With the LZW entry chosen, "/d/scan" becomes "/d/scan.tif" and the command line ends in
    // lzwtiff. A typed extension is kept even if it differs from the format's.
    if (!HasExtension(name)) name += format.extension;
    const std::string quoted = shell::QuoteFileName(name);
    const std::string lead_in = "Failed to save image:\n\n" + quoted + "\n\ndue to the following error:\n\n";
    IssueCommand(MirrorCategory::LoadSave, "save_image_as", quoted + " " + format.word, lead_in.c_str());
}

void TViewerForm::ChooseSaveDatasetAs() {
    int selected = 0;
    std::string name = platform::Dialogs().SaveFile(FirstRecentDirectory(dir_history),
                                                    platform::ParseFileFilters(kDatasetFilter), &selected);
    if (name.empty()) return;
    // Under "All files" (index 1) the name stays as typed; the dataset entry (index 0) turns
    // "/d/part" into "/d/part.vms".
    if (selected == 0 && !HasExtension(name)) name += ".vms";
    const std::string quoted = shell::QuoteFileName(name);
    const std::string lead_in = "Failed to save dataset:\n\n" + quoted + "\n\ndue to the following error:\n\n";
    IssueCommand(MirrorCategory::LoadSave, "save_dataset_as", quoted, lead_in.c_str());
}

void TViewerForm::ConnectFileMenu() {
    // Once an item's dialogs have closed, the keys go to the display, as at
    // start, wherever the focus was before (a dialog gives it back there).
    auto run = [this](const std::function<void()>& handler) {
        ReportFailures(nullptr, handler);
        if (display) display->setFocus(Qt::OtherFocusReason);
    };
    // The lambdas are copied into the connection because the signal fires long after this method
    // has returned. An item that is null is passed over silently, so the menus and the tool bar
    // must be built before.
    auto on = [this, run](QAction* action, void (TViewerForm::*handler)()) {
        if (!action) return;
        QObject::connect(action, &QAction::triggered, this, [this, run, handler] { run([&] { (this->*handler)(); }); });
    };
    on(OpenMenu, &TViewerForm::OnOpenCommand);
    on(ReloadToolButton, &TViewerForm::OnReloadToolButtonClick);
    on(SelectDataSourceMenu, &TViewerForm::OnSelectDataSourceCommand);
    on(AcquireImageMenu, &TViewerForm::OnAcquireImageCommand);
    on(SaveDatasetAsMenu, &TViewerForm::OnSaveDatasetAsCommand);
    on(SaveImageAsMenu, &TViewerForm::OnSaveImageAsCommand);
    on(ExitMenuItem, &TViewerForm::OnExitCommand);
    // Twelve is also the length of the two recent lists and their item arrays; i is both the menu
    // position and the entry number read on a click.
    for (int i = 0; i < 12; ++i) {
        if (OpenRecentDirMenuItem[i])
            QObject::connect(OpenRecentDirMenuItem[i], &QAction::triggered, this,
                             [this, run, i] { run([&] { OpenRecentDirMenuItemClick(i); }); });
        if (OpenRecentDataMenuItem[i])
            QObject::connect(OpenRecentDataMenuItem[i], &QAction::triggered, this,
                             [this, run, i] { run([&] { OpenRecentDataMenuItemClick(i); }); });
    }
    // Sets the state once now, as OnFileMenuClick does so just when the menu opens.
    if (SaveImageAsMenu) SaveImageAsMenu->setEnabled(!ImageEmpty());
    if (FileMenu)
        QObject::connect(FileMenu, &QMenu::aboutToShow, this,
                         [this] { ReportFailures(nullptr, [&] { OnFileMenuClick(); }); });
}

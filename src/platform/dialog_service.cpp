/*
 * Routes message boxes and questions to the installed service, or to a standard-error one when
 * none is installed. The ShowMessage helpers look the service up through Dialogs on every call, so
 * a change made by SetDialogService holds from the next message on. The base class supplies
 * defaults for services without file dialogs or non-waiting boxes.
 */
#include "platform/dialog_service.h"

#include <cstdio>

namespace platform {
namespace {

const char* KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return "Error";
    case MessageKind::Warning: return "Warning";
    case MessageKind::Information: return "Information";
    case MessageKind::Question: return "Question";
    case MessageKind::Plain: break;
    }
    return "Message";
}

class StderrDialogService final : public DialogService {
public:
    void Show(MessageKind kind, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", KindName(kind), text.c_str());
    }
    // Reads no input: once the text is printed, YesNo and YesNoCancel alike are answered Yes.
    Answer Ask(MessageKind kind, const std::string& text, Buttons buttons) override {
        Show(kind, text);
        return FirstAnswer(buttons);
    }
};

StderrDialogService& StderrService() {
    static StderrDialogService service;
    return service;
}

DialogService* installed = nullptr;

}  // namespace

Answer FirstAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
    case Buttons::YesCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    }
    return Answer::Ok;
}

std::vector<FileFilter> ParseFileFilters(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // With <=, text ending in a bar still yields a last empty part: "A|" becomes "A" and "".
    while (start <= text.size()) {
        const auto bar = text.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<FileFilter> filters;
    // Pairs up the parts: "A|*.a|B" splits into three and gives one filter, B being dropped. Empty
    // text is one empty part and gives none.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

void DialogService::ShowWithoutWaiting(MessageKind kind, const std::string& text) { Show(kind, text); }

std::string DialogService::OpenFile(const std::string&, const std::vector<FileFilter>&) { return {}; }

// The empty name reads as a cancel, and the filter index stays as the caller set it.
std::string DialogService::SaveFile(const std::string&, const std::vector<FileFilter>&, int*) { return {}; }

DialogService& Dialogs() { return installed ? *installed : StderrService(); }

DialogService& StderrDialogs() { return StderrService(); }

void ShowMessage(const std::string& text) { Dialogs().Show(MessageKind::Plain, text); }

void ShowMessageWithoutWaiting(const std::string& text) { Dialogs().ShowWithoutWaiting(MessageKind::Plain, text); }

void SetDialogService(DialogService* service) { installed = service; }

}  // namespace platform

#include "platform/dialog_service.h"

#include <cstdio>

namespace platform {
namespace {

const char* KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return "Error";
    case MessageKind::Warning: return "Warning";
    case MessageKind::Information: return "Information";
    case MessageKind::Plain: break;
    }
    return "Message";
}

class StderrDialogService final : public DialogService {
public:
    void Show(MessageKind kind, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", KindName(kind), text.c_str());
    }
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
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    }
    return Answer::Ok;
}

DialogService& Dialogs() { return installed ? *installed : StderrService(); }

DialogService& StderrDialogs() { return StderrService(); }

void ShowMessage(const std::string& text) { Dialogs().Show(MessageKind::Plain, text); }

void SetDialogService(DialogService* service) { installed = service; }

}  // namespace platform

// The one road a window-side line takes (menu, button, dialog, mouse, tool
// window): mirrored to the controlled instance when its category is ticked,
// run through the interpreter, logged without running, or a failure shown
// once. Handed to the window models; the program wires it to the interpreter
// and the remote window's mirror client.
#pragma once

#include <string>
#include <utility>

#include "viewer/core/failure_boundary.h"

// The mirroring categories; a window-side source names its line's category.
enum class MirrorCategory { LoadSave, LutLoadReset, ImageProcessing, ImageMovements, BlackWhiteAdjustments, OtherCommands };

namespace viewer {

class CommandRoad {
public:
    // The mirror client's side: the remote window's boxes and its sender.
    class Mirror {
    public:
        virtual ~Mirror() = default;
        virtual bool CategoryTicked(MirrorCategory category) const = 0;
        // Sends "word args" while controller mode is on.
        virtual void ForwardCommand(const std::string& word, const std::string& args) = 0;
    };
    // The interpreter's side: running a line and the log console.
    class Interpreter {
    public:
        virtual ~Interpreter() = default;
        virtual bool ExecuteCommand(const std::string& line, std::string* reply) = 0;
        virtual void LogCommand(const std::string& word, const std::string& args, bool groupable) = 0;
    };

    CommandRoad(Interpreter& interpreter, Mirror& mirror, ubrix::MessagingInterface& messages)
        : interpreter_(interpreter), mirror_(mirror), messages_(messages) {}

    // The line "word args" (just word when args is empty), mirrored when the
    // category is ticked, then run. Failures pass on.
    bool Issue(MirrorCategory category, const std::string& word, const std::string& args);
    // Issue with any failure shown as lead_in + its text (lead_in ends in
    // "due to the following error:\n\n"; null shows the text alone). False
    // when it failed.
    bool IssueReported(MirrorCategory category, const std::string& word, const std::string& args,
                       const char* lead_in = nullptr);
    // Issue with only a refusal of the run shown (std::exception, as
    // ShowFailure(lead_in, what)): false then. A refusal of the mirror passes
    // on before anything runs, as does any other failure of the run.
    bool IssueRunFailureShown(MirrorCategory category, const std::string& word, const std::string& args,
                              const char* lead_in = nullptr);
    // Mirrored whatever the boxes say (pans of the navigation keys), then run.
    bool IssueAlwaysMirrored(const std::string& word, const std::string& args);
    // Only mirrored, when the category is ticked (the line runs elsewhere).
    void MirrorOnly(MirrorCategory category, const std::string& word, const std::string& args);
    // Only forwarded, unconditionally: the caller has asked Ticked itself.
    void Forward(const std::string& word, const std::string& args);
    bool Ticked(MirrorCategory category) const;
    // Runs a line here only.
    bool Run(const std::string& line, std::string* reply = nullptr);
    // Logs a line without running it.
    void Log(const std::string& word, const std::string& args, bool groupable);
    // One error box: lead_in (may be null) + what; a null what is "some unknown error".
    void ShowFailure(const char* lead_in, const char* what) { viewer::ShowFailure(messages_, lead_in, what); }
    // Runs fn the way an event handler must: a failure is shown as
    // ShowFailure shows it and passes no further. False when it failed.
    template <class Fn>
    bool RunReported(const char* lead_in, Fn&& fn) {
        return viewer::RunReported(messages_, lead_in, std::forward<Fn>(fn));
    }

private:
    static std::string Line(const std::string& word, const std::string& args) {
        return args.empty() ? word : word + " " + args;
    }

    Interpreter& interpreter_;
    Mirror& mirror_;
    ubrix::MessagingInterface& messages_;
};

}  // namespace viewer

// The line protocol of the remote command shell: received text cut into
// LF-ended lines, the words that end a session, and the reply a line gets.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace remote {

// The longest line a client may send; a longer one is refused so that a peer
// cannot make the program buffer without bound.
constexpr std::size_t kMaxLineLength = 64 * 1024;

class LineBuffer {
public:
    // Appends received text. False once a line, ended or not, is longer than
    // kMaxLineLength, however the text was cut into pieces: that line and
    // everything after it are dropped (the lines before it can still be
    // taken) and later text is ignored.
    bool Append(const char* data, std::size_t n);
    // Takes the text before the next LF (a CR before it stays) and removes it
    // with its LF; false when no complete line is waiting.
    bool TakeLine(std::string* line);
    void Clear();
    bool Empty() const { return taken_ == text_.size(); }
    // The bytes received and not yet taken as lines.
    std::size_t Pending() const { return text_.size() - taken_; }
    // A line beyond the cap was received; no line after it is taken.
    bool Overlong() const { return overlong_; }

private:
    std::string text_;
    std::size_t taken_ = 0;       // text_[0, taken_) is consumed; compacted lazily
    std::size_t line_start_ = 0;  // where the unfinished last line starts
    bool overlong_ = false;
};

// The text up to the first white space, at most 63 characters.
std::string FirstWord(const std::string& line);
// True when the first word is exactly "quit" or "exit" (case-sensitive).
bool EndsSession(const std::string& line);

// A reply's text as the client is sent it, ended by LF CR and holding no
// other LF CR, so a client that reads up to those two bytes gets exactly one
// reply: every line ends with LF alone (a CR just before or after an LF is
// dropped, so "\r\n" becomes "\n" and blank lines stay empty lines), and
// the LF CR ends the last line instead of its own LF.
std::string FrameReply(const std::string& text);

// Runs one line and returns what the client is sent: the reply, or the error
// line of a failure, framed as FrameReply does.
using LineExecutor = std::function<void(const std::string& line, std::string* reply)>;
std::string ReplyTo(const std::string& line, const LineExecutor& execute);

extern const char* const kGreeting;       // "Vuma! command shell is ready\n\n\r"
extern const char* const kLineTooLong;    // "Error: line too long\n\r"
// The refusal sent to a second client while another one controls the instance.
std::string RefusalText(const std::string& controlling_host);

}  // namespace remote

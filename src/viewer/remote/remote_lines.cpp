/*
 * Turns a received byte stream into command lines and command results into framed replies.
 * LineBuffer collects pieces of any size and hands out whole lines; ReplyTo runs one through the
 * executor and passes its text, or the text of a failure, to FrameReply. LF CR marks the end of a
 * reply, so all text sent has to keep that pair for its end. LineBuffer's offsets obey taken_ <=
 * line_start_ <= text_.size().
 */
#include "viewer/remote/remote_lines.h"

#include <cctype>
#include <cstring>
#include <exception>

#include "foundation/exceptions.h"

namespace remote {

// Already framed by hand, like kLineTooLong: the only LF CR is at the very end.
const char* const kGreeting = "Vuma! command shell is ready\n\n\r";
const char* const kLineTooLong = "Error: line too long\n\r";

bool LineBuffer::Append(const char* data, std::size_t n) {
    if (overlong_) return false;
    // Drop the consumed front before growing, so a long session stays linear.
    if (taken_ > 0 && taken_ * 2 >= text_.size()) {
        // With 100 bytes held, 50 taken ones are dropped but 30 are kept for later. line_start_
        // moves along, as it is never before taken_.
        text_.erase(0, taken_);
        line_start_ -= taken_;
        taken_ = 0;
    }
    const std::size_t old_size = text_.size();
    text_.append(data, n);
    // Every line is measured as it ends, so a long line is refused the same way
    // whether its LF comes in the same piece or never.
    for (std::size_t lf = text_.find('\n', old_size); lf != std::string::npos; lf = text_.find('\n', lf + 1)) {
        // Leaving line_start_ at the long line lets the measurement below find it again. A line of
        // exactly 65536 bytes passes, one of 65537 does not.
        if (lf - line_start_ > kMaxLineLength) break;
        line_start_ = lf + 1;
    }
    const std::size_t next_lf = text_.find('\n', line_start_);
    const std::size_t line_end = next_lf == std::string::npos ? text_.size() : next_lf;
    if (line_end - line_start_ <= kMaxLineLength) return true;
    // Cuts off the long line but keeps the complete ones before it for TakeLine.
    text_.resize(line_start_);
    overlong_ = true;
    return false;
}

bool LineBuffer::TakeLine(std::string* line) {
    const std::size_t lf = text_.find('\n', taken_);
    if (lf == std::string::npos) return false;
    line->assign(text_, taken_, lf - taken_);
    taken_ = lf + 1;
    if (taken_ == text_.size()) {
        text_.clear();
        taken_ = 0;
        line_start_ = 0;
    }
    return true;
}

void LineBuffer::Clear() {
    text_.clear();
    taken_ = 0;
    line_start_ = 0;
    overlong_ = false;
}

std::string FirstWord(const std::string& line) {
    std::size_t end = 0;
    while (end < line.size() && end < 63 && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(0, end);
}

bool EndsSession(const std::string& line) {
    // "quit now" and "quit\r" end the session; " quit" does not, as its first word is empty.
    const std::string word = FirstWord(line);
    return word == "quit" || word == "exit";
}

std::string FrameReply(const std::string& text) {
    std::string framed;
    framed.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // No CR is ever put right after an LF: that is what keeps LF CR unique.
        if (c == '\r' && ((i + 1 < text.size() && text[i + 1] == '\n') || (!framed.empty() && framed.back() == '\n')))
            continue;
        framed += c;
    }
    if (!framed.empty() && framed.back() == '\n') framed.pop_back();
    framed += "\n\r";
    return framed;
}

std::string ReplyTo(const std::string& line, const LineExecutor& execute) {
    std::string reply;
    try {
        execute(line, &reply);
        // After a throw, whatever the executor had put in reply is dropped and only the error is
        // sent.
        return FrameReply(reply);
    } catch (const std::exception& e) {
        const char* const text = ubrix::FailureText(e);
        if (text == nullptr || *text == '\0')
            return FrameReply("Error: one or more unknown errors were encountered during command execution.");
        return FrameReply(std::string("Error: ") + text);
    } catch (...) {
        return FrameReply("Error: One or more unknown errors were encountered during command execution.");
    }
}

std::string RefusalText(const std::string& controlling_host) {
    return "The Vuma! instance you are trying to connect is being already controlled from " + controlling_host +
           ".  Please try again later.\n\r";
}

}  // namespace remote

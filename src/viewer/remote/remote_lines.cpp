#include "viewer/remote/remote_lines.h"

#include <cctype>
#include <cstring>
#include <exception>

namespace remote {

const char* const kGreeting = "Vuma! command shell is ready\n\n\r";
const char* const kLineTooLong = "Error: line too long\n\r";

bool LineBuffer::Append(const char* data, std::size_t n) {
    // Drop the consumed front before growing, so a long session stays linear.
    if (taken_ > 0 && taken_ * 2 >= text_.size()) {
        text_.erase(0, taken_);
        taken_ = 0;
    }
    text_.append(data, n);
    const std::size_t last_lf = text_.rfind('\n');
    const std::size_t pending_start = (last_lf == std::string::npos || last_lf < taken_) ? taken_ : last_lf + 1;
    return text_.size() - pending_start <= kMaxLineLength;
}

bool LineBuffer::TakeLine(std::string* line) {
    const std::size_t lf = text_.find('\n', taken_);
    if (lf == std::string::npos) return false;
    line->assign(text_, taken_, lf - taken_);
    taken_ = lf + 1;
    if (taken_ == text_.size()) {
        text_.clear();
        taken_ = 0;
    }
    return true;
}

void LineBuffer::Clear() {
    text_.clear();
    taken_ = 0;
}

std::string FirstWord(const std::string& line) {
    std::size_t end = 0;
    while (end < line.size() && end < 63 && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(0, end);
}

bool EndsSession(const std::string& line) {
    const std::string word = FirstWord(line);
    return word == "quit" || word == "exit";
}

std::string ReplyTo(const std::string& line, const LineExecutor& execute) {
    std::string reply;
    try {
        execute(line, &reply);
        return reply + "\n\r";
    } catch (const std::exception& e) {
        if (e.what() == nullptr || *e.what() == '\0')
            return "Error: one or more unknown errors were encountered during command execution.\n\r";
        return std::string("Error: ") + e.what() + "\n\r";
    } catch (...) {
        return "Error: One or more unknown errors were encountered during command execution.\n\r";
    }
}

std::string RefusalText(const std::string& controlling_host) {
    return "The Vuma! instance you are trying to connect is being already controlled from " + controlling_host +
           ".  Please try again later.\n\r";
}

}  // namespace remote

// The words a help section lists, and the check that an interpreter takes
// each of them: shared by the interpreters whose help is built from their
// word tables.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace shell_testing {

// The section's lines after its heading, each "#   " word synopsis; a line of
// another shape fails the calling test and ends the list.
inline std::vector<std::string> HelpSectionWords(const std::string& help, const std::string& heading) {
    std::vector<std::string> listed;
    if (help.rfind(heading, 0) != 0) {
        ADD_FAILURE() << "the section does not start with its heading";
        return listed;
    }
    for (std::size_t at = heading.size(); at < help.size();) {
        const std::size_t end = help.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line at " << at;
            break;
        }
        const std::string line = help.substr(at, end - at);
        if (line.rfind("#   ", 0) != 0) {
            ADD_FAILURE() << "not a word line: " << line;
            break;
        }
        listed.push_back(line.substr(4, line.find(' ', 4) - 4));
        at = end + 2;
    }
    return listed;
}

// Every word is one the interpreter takes: logged as a groupable line, even
// when its argument is refused.
template <class Interpreter, class Log>
void ExpectEachWordTaken(Interpreter& interpreter, Log& log, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        log.lines.clear();
        try {
            EXPECT_TRUE(interpreter.ExecuteCommand(word + " 1", nullptr)) << word;
        } catch (const std::invalid_argument&) {
        }
        EXPECT_EQ(log.lines, std::vector<std::string>{word + "|1|g"});
    }
}

}  // namespace shell_testing

// ubrix::MessagingInterface: the abstract sink for notices that do not stop an
// operation (warnings of readers, errors caught by event handlers).
#pragma once

namespace ubrix {

class MessagingInterface {
public:
    virtual void Error(const char* text) = 0;
    virtual void Warning(const char* text) = 0;
    virtual void Information(const char* text) = 0;
    virtual void Message(const char* text) { Information(text); }
    virtual ~MessagingInterface() = default;
};

}  // namespace ubrix

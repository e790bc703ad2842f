// The system clipboard as the log console uses it: plain text only. The
// window side puts the application clipboard behind it; tests record.
#pragma once

#include <string>

namespace shell {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void SetText(const std::string& text) = 0;
};

}  // namespace shell

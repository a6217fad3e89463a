#pragma once

#include "platform/services/Clipboard.h"

namespace platform {

// The desktop's clipboard (not the X11 primary selection). Needs the Qt GUI application; without one
// it leaves the clipboard alone.
class ClipboardQt : public services::Clipboard {
public:
    // The document goes up as text/html only: no plain-text copy rides along, so an application that
    // pastes only plain text gets nothing.
    void setStyledText(const std::string& html, const std::string& plainText) override;
};

} // namespace platform

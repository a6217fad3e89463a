#pragma once

#include <string>

namespace services {

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents by this HTML document (UTF-8), the richest form, with its plain
    // text beside it for terminals and plain-text editors.
    virtual void setStyledText(const std::string& html, const std::string& plainText) = 0;
};

} // namespace services

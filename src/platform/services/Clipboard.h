#pragma once

#include <string>

namespace services {

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents by this HTML document (UTF-8) as its only format.
    virtual void setHtml(const std::string& html) = 0;
};

} // namespace services

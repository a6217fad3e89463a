#pragma once

#include "richtext/AttributedString.h"

namespace services {

// The desktop's printing. One set of page settings (printer, paper, orientation, margins) is shared by
// every document for the whole session; the content is laid out from the top left of the page, never
// centred.
class Printer {
public:
    virtual ~Printer() = default;
    // Shows the print dialog and prints the text with its styles and images unless the user cancels;
    // answers whether it printed.
    virtual bool print(const richtext::AttributedString& text) = 0;
    // Shows the pages as they will print, with the shared settings.
    virtual void preview(const richtext::AttributedString& text) = 0;
    // Lets the user change the shared page settings.
    virtual void pageSetup() = 0;
};

} // namespace services

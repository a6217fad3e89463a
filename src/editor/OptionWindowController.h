#pragma once

#include "editor/EditorViews.h"
#include "plist/Value.h"

#include <memory>

namespace editor {

// The repeat options window: shows an interval, extra and offset value and hands back the values of
// its controls when OK is pressed. A window closed any other way hands back what it was given.
class OptionWindowController {
public:
    explicit OptionWindowController(EditorWindows& windows) : windows_(windows) {}

    // Runs the window modally in the given frame; returns when it has closed.
    void initWithRect(const Rect& frame, const plist::Value& interval, const plist::Value& extra,
                      const plist::Value& offset);

    // Actions of the window.
    void repeatIntervalPopAction();
    void OK();

    // Months, days, hours, minutes.
    const plist::Value& reminderInterval() const { return reminderInterval_; }
    // "days": seven booleans from Sunday; "times": start hour and minute, end hour and minute.
    const plist::Value& reminderExtra() const { return reminderExtra_; }
    // Days, hours, minutes.
    const plist::Value& reminderOffset() const { return reminderOffset_; }
    bool pressedOK() const { return pressedOK_; }

    // The preset an interval shows: the first of minutes = 1, hours = 1, days = 1, days = 7,
    // months = 1 that holds, else 0.
    static int presetFor(const plist::Value& interval);

private:
    void fillWindow();

    EditorWindows& windows_;
    std::unique_ptr<OptionWindowView> view_;
    plist::Value reminderInterval_;
    plist::Value reminderExtra_;
    plist::Value reminderOffset_;
    bool pressedOK_ = false;
};

} // namespace editor

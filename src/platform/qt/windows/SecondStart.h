#pragma once

#include <functional>

namespace platform {

// Dorvane started again from the desktop's application menu, with nothing to open, while it runs with
// its tray icon. A user who starts a program expects a window: a menu popped up at the pointer would
// open wherever the launcher left the pointer (and Wayland lets no program place one there), so the
// preferences window is shown, as tray programs of the desktop show their main window. A question or
// window the user is answering (an editor, a file panel) comes forward instead: nothing else can be
// used while it is up.
void answerPlainStart(const std::function<void()>& showPreferences);

} // namespace platform

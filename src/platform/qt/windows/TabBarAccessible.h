#pragma once

class QTabBar;

namespace platform {

// Qt reports the open tab of a tab bar as focused whether or not the tab bar has the keyboard focus,
// so a screen reader kept hearing a preferences tab as focused while the user was in a field of its
// page. Installed once, this reads a tab as focused only while its bar holds the focus, and tells the
// screen reader when that ends or moves to another tab.
void followTabBarFocus(QTabBar& bar);

} // namespace platform

#pragma once

class QMenu;

namespace platform {

// Shows a row's tool tip once the row has been hovered (or reached with the keys) for the style's
// tool-tip delay. Qt's own tool tips do not come for a menu that opened during a press on the tray icon,
// nor for a row whose submenu opened under the pointer; this asks the menu for its tool tip itself, so
// the menu's setToolTipsVisible and each row's own tool tip still decide what is shown.
void showToolTipsOnHover(QMenu& menu);

} // namespace platform

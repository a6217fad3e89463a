#pragma once

namespace platform {

// The desktop session is Wayland's (WAYLAND_DISPLAY or XDG_SESSION_TYPE says so), whatever Qt runs
// through: under XWayland too, windows cannot raise themselves and X grabs see only our own windows.
bool isWaylandSession();

} // namespace platform

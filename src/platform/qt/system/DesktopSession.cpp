/*
 * Decides from the environment alone: a non-empty WAYLAND_DISPLAY is enough, otherwise
 * XDG_SESSION_TYPE must equal wayland in any letter case.
 */
#include "platform/qt/system/DesktopSession.h"

#include <QString>
#include <QtGlobal>

namespace platform {

bool isWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) ==
               0;
}

} // namespace platform

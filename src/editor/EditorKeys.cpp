/*
 * Turns arrow keys into signed steps: left and right move a minute, down and up a day; shift makes
 * that an hour or 30 days.
 */
#include "editor/EditorKeys.h"

namespace editor {

std::optional<double> arrowStep(Key key, bool shift) {
    switch (key) {
    case Key::left:
        return shift ? -3600.0 : -60.0;
    case Key::right:
        return shift ? 3600.0 : 60.0;
    case Key::down:
        return shift ? -2592000.0 : -86400.0;
    case Key::up:
        return shift ? 2592000.0 : 86400.0;
    default:
        return std::nullopt;
    }
}

} // namespace editor

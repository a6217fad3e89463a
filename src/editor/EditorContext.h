#pragma once

#include "dates/Locality.h"

#include <functional>

namespace services {
class Clock;
class Dialogs;
class Log;
class PreferencesStore;
} // namespace services

namespace editor {

class EditorWindows;

// What the editing windows work through; everything must outlive the controllers.
struct EditorContext {
    services::Clock& clock;
    services::PreferencesStore& prefs;
    services::Dialogs& dialogs;
    services::Log& log;
    EditorWindows& windows;
    std::function<void()> bringToFront; // may be empty
    dates::Locality locality = {};      // the zone seconds are dropped in; empty: the user's
};

} // namespace editor

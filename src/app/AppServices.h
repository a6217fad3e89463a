#pragma once

#include "dates/Locality.h"

namespace alerts {
class AlertWindows;
}
namespace mail {
class Notifier;
}
namespace cloudsync {
class SyncNotices;
}
namespace scheduling {
class StatusMenu;
}
namespace services {
class Clock;
class CredentialStore;
class Dialogs;
class Log;
class Power;
class PreferencesStore;
class Scheduler;
class Workspace;
} // namespace services

namespace richtext {
class AttachmentScaler;
}

namespace app {

class Application;
class CalendarSide;
class PreferencesWindow;
class ReminderEditing;

// Everything AppController works through; all must outlive it.
struct AppServices {
    services::Clock& clock;
    services::Scheduler& scheduler;
    services::Log& log;
    services::Dialogs& dialogs;
    services::PreferencesStore& prefs;
    services::CredentialStore& credentials;
    services::Power& power;
    services::Workspace& workspace;
    alerts::AlertWindows& alerts;
    mail::Notifier& mail;
    cloudsync::SyncNotices& sync;
    scheduling::StatusMenu& menu;
    PreferencesWindow& prefsWindow;
    CalendarSide& calendar;
    Application& application;
    ReminderEditing& editor;
    dates::Locality locality = {}; // empty: the user's zone and locale
    // Scales the pictures of old rich text converted at start-up; none: they keep their size.
    richtext::AttachmentScaler* oldRichTextScaler = nullptr;
    // Started by the desktop at login: the preferences window opens only when the user asked for it.
    bool startedAtLogin = false;
};

} // namespace app

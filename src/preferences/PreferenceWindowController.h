#pragma once

#include "i18n/Translate.h"
#include "platform/services/Scheduler.h"
#include "plist/Value.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceViews.h"
#include "tasks/TaskRunner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {
class Clock;
class CredentialStore;
class Dialogs;
class Log;
class LoginItems;
class PreferencesStore;
class Sound;
class Workspace;
} // namespace services

namespace preferences {

class MailTests;
class PreferenceCalendar;
class PreferenceNotices;
class PreferenceSync;

// Everything the preferences window works through; all must outlive the controller.
struct PreferenceServices {
    services::PreferencesStore& prefs;
    services::CredentialStore& credentials;
    services::Dialogs& dialogs;
    services::Scheduler& scheduler;
    services::Clock& clock;
    services::Log& log;
    services::Sound& sound;
    services::Workspace& workspace;
    services::LoginItems& loginItems;
    PreferenceNotices& notices;
    MailTests& mail;
    PreferenceSync& sync;
    PreferenceCalendar& calendar;
    std::string applicationName;
    std::string version;
    std::string productPage;
};

// The preferences window: every setting in one window. Made once at start-up, filled from the
// settings that once, then only shown and hidden; what the user typed stays in the fields until the
// next save stores it. Main thread only.
class PreferenceWindowController {
public:
    PreferenceWindowController(PreferenceServices services, PreferenceWindowView& view);
    ~PreferenceWindowController();
    PreferenceWindowController(const PreferenceWindowController&) = delete;
    PreferenceWindowController& operator=(const PreferenceWindowController&) = delete;

    // Fills the window from the settings and starts the sending beat; once, after the defaults are
    // registered.
    void init();
    // Whether alerts go to desktop notifications while the user has not chosen (on in a Wayland
    // session, where an alert window cannot come to the front); before init().
    void setAlertNotificationsDefault(bool on) { alertNotificationsDefault_ = on; }
    // Why the computer cannot be woken for reminders here (the box is then shown disabled with it);
    // nothing when it can. Before init().
    void setWakeAlarmUnavailable(std::optional<std::string> reason) { wakeUnavailable_ = std::move(reason); }
    void showTheWindow();
    // The Mail Server tab came to the front: its password field is filled from the keyring.
    void mailServerTabShown();

    // Checks and stores the settings; true when nothing was found missing.
    bool savePreferences();
    // The window's close control: closes only when saving found nothing missing.
    bool windowShouldClose();
    void savePrefs();
    void applyPrefs();
    void cancel();

    // Controls that act the moment they change.
    void loginItem();
    void changePicker();
    void browse();
    void reminderSoundPopUpAction();
    void sendEmailChanged();
    void sendSMSChanged();
    void beatChanged();
    void contentTypeChanged();
    void pickSoundRandomlyChanged();
    void importEventsChanged();
    // The Calendar tab.
    void importCalendarEvents();
    void calendarReadChanged(const std::string& identifier, bool read);
    void addCalendarSource();
    void removeCalendarSource();
    void editCalendarSource();
    void desktopCalendarsChanged(bool on);
    void reloadCalendarTab();
    void showAtLoginChanged();
    // The Sync tab.
    void syncStoreChanged();
    void browseSyncFolder();
    void useiCloudSwitchChanged();
    void iCloudStateChanged(const std::string& state);
    void setStatusText();

    void showWelcomeWindow();
    void endWelcomeWindow();
    void endWelcomeWindowVisitWebsite();
    void goToWebsite();
    void importMacPreferences();
    // The settings were replaced behind the window (an import): its controls show them again.
    void refill();

    // The quick-remind editor.
    void addToMenu();
    void deleteItem();
    void moveUp();
    void moveDown();
    void defaultOrder();
    void increasingOrder() {}
    void decreasingOrder() {}

    // The test buttons.
    void sendTestMail();
    void sendTestSMS();
    void setRecipientToMe();
    bool diagnoseNetworkWithSaving();

    // The window's alert sheet: a beep, then the title and the text (shown literally) with "OK".
    void doAlert(const std::string& title, const std::string& text);
    bool alertDisplayed() const { return alertDisplayed_; }

    bool useADPrefs() const { return useADPrefs_; }
    bool useADPrefsNoAuth() const { return useADPrefsNoAuth_; }
    const std::vector<std::string>& alertSoundPaths() const { return alertSoundPaths_; }

    // The carriers offered in the suffix list: "domain (Carrier)", and "Unsure".
    static const std::vector<std::string>& carriers();
    // "Unsure" is stored in English (the mail code reads it) and shown in the user's language; any other
    // suffix is shown and stored as typed.
    static std::string shownCarrier(const std::string& stored);
    static std::string storedCarrier(const std::string& shown);

private:
    std::optional<std::string> wakeUnavailable_ = i18n::tr("The wake-up clock is not known yet.");
    void fillControls();
    void fillSounds();
    void showImportSummary(const std::string& summary);
    // except: a source being edited, which may keep its own address.
    std::optional<std::string> sourceProblem(const PreferenceWindowView::NewSource& source,
                                             const std::string& except = {}) const;
    void keepCalDAVPassword(const std::string& identifier, const std::string& password);
    void readPassword();
    void storePassword(const std::string& password);
    void fillSyncControls();
    PreferenceSync::StoreChoice typedSyncChoice();
    std::optional<std::string> syncProblem(const PreferenceSync::StoreChoice& typed) const;
    bool syncPasswordToStore(const PreferenceSync::StoreChoice& typed) const;
    bool checkSyncInput();
    void storeSyncChoice();
    bool checkInput();
    int storeServerFields();
    int storeAuthenticationFields();
    bool storeCompleteness(int serverFields, int score);
    bool checkSending(bool mailServerComplete);
    void storeQuickRemindMenu(const plist::Array& list, int selectRow);
    std::vector<std::string> quickRemindTitles() const;
    std::string trimmedField(Field field);
    void startStatusTimer();
    void stopStatusTimer();
    void close();

    PreferenceServices s_;
    PreferenceWindowView& view_;
    bool filled_ = false;
    bool welcomeShown_ = false;
    bool alertDisplayed_ = false;
    int alertsShown_ = 0; // sheets shown since the count was last read; the sheet is modal here
    bool useADPrefsNoAuth_ = false;
    bool useADPrefs_ = false;
    bool alertNotificationsDefault_ = false;
    int connectionShownByPort_ = -1; // the Connection shown from the port, while none is stored
    std::vector<std::string> alertSoundPaths_;
    std::optional<services::Scheduler::TimerId> statusTimer_;
    // The password the credential store holds as far as this window knows, so an unchanged field is
    // not stored again (each store may ask the user to unlock the keyring).
    std::optional<std::string> storedPassword_;
    bool passwordAsked_ = false;
    // Likewise the WebDAV sync server's password under the stored user and address.
    std::optional<std::string> storedSyncPassword_;
    tasks::Owner owner_; // last, so callbacks from the keyring and the calendar stop first
};

} // namespace preferences

// The preferences window's Calendar tab: the import switch and button, the calendars Dorvane reads,
// the coming week's events and the sources they come from.

#include "i18n/Translate.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceValidation.h"
#include "preferences/PreferenceWindowController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>

namespace preferences {

namespace {

using Kind = PreferenceCalendar::SourceKind;

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// kind added later. A value outside the listed kinds falls through to the bare location.
std::string sourceTitle(const PreferenceCalendar::SourceRow& row) {
    switch (row.kind) {
    case Kind::file:
        // TRANSLATORS: a row of the list of calendars; %1 is the file's path.
        return i18n::fill(i18n::tr("Calendar file: %1"), {row.location});
    case Kind::subscription:
        // TRANSLATORS: a row of the list of calendars; %1 is the calendar's web address.
        return i18n::fill(i18n::tr("Subscription: %1"), {row.location});
    case Kind::caldav:
        // TRANSLATORS: a row of the list of calendars; %1 is the user name, %2 the server's address.
        return i18n::fill(i18n::tr("CalDAV account: %1 at %2"), {row.user, row.location});
    }
    return row.location;
}

} // namespace

// Returns the message to show the user, or nullopt when the source is acceptable. The view's add
// and edit dialogs get it as their check. The source being edited is passed as except, so that it
// does not count as a duplicate of itself. For CalDAV the user name is part of the comparison: two
// users at one server are two sources, while one file path listed twice is a duplicate.
std::optional<std::string>
PreferenceWindowController::sourceProblem(const PreferenceWindowView::NewSource& source,
                                          const std::string& except) const {
    // Twice the same calendar would import every event twice over.
    for (const auto& row : s_.calendar.sources())
        if (row.identifier != except && row.kind == source.kind && row.location == source.location &&
            (source.kind != Kind::caldav || row.user == source.user))
            // TRANSLATORS: %1 is a calendar's path or address.
            return i18n::fill(i18n::tr("\"%1\" is already in the list of calendars."), {source.location});
    switch (source.kind) {
    case Kind::file: {
        std::error_code error;
        const std::filesystem::path path(source.location);
        // The form of is_regular_file that takes an error code returns false on a failed lookup
        // instead of throwing, so an unreadable path ends in the same message. A relative path is
        // refused because its meaning would depend on the working directory.
        if (source.location.empty() || !path.is_absolute() || !std::filesystem::is_regular_file(path, error))
            // TRANSLATORS: %1 is the path the user typed.
            return i18n::fill(i18n::tr("There is no calendar file at \"%1\". Choose an existing .ics file."),
                              {source.location});
        return std::nullopt;
    }
    case Kind::subscription:
        if (!addressHost(source.location, {"http", "https", "webcal"}))
            // TRANSLATORS: %1 is the address the user typed.
            return i18n::fill(i18n::tr("\"%1\" is not a calendar address. Type an address that starts with "
                                       "https://, http:// or webcal:// and names a server."),
                              {source.location});
        return std::nullopt;
    case Kind::caldav: {
        const auto host = addressHost(source.location, {"http", "https"});
        if (!host)
            return i18n::fill(
                // TRANSLATORS: %1 is the address the user typed.
                i18n::tr("\"%1\" is not a CalDAV address. Type the address of the server, starting "
                         "with https://."),
                {source.location});
        if (source.user.empty())
            return i18n::tr("Type the user name of the CalDAV account.");
        // The password goes with every request; only a server on this computer may have it in the clear.
        if (lowered(source.location).rfind("http://", 0) == 0 && !isLoopbackHost(*host))
            return i18n::tr("Dorvane sends CalDAV passwords only over an encrypted connection. Type the "
                            "server's address with https://.");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

void PreferenceWindowController::showImportSummary(const std::string& summary) {
    doAlert(i18n::tr("Import processed."), summary);
}

void PreferenceWindowController::importCalendarEvents() {
    // The callback captures this, so it goes through owner_.guard like the other callbacks this
    // controller hands to its services. Keep the wrapper on new ones.
    s_.calendar.importNow(owner_.guard([this](const std::string& summary) { showImportSummary(summary); }));
}

// Without a calendar side the choice is just stored, under the key fillControls() reads. With one,
// setImportEnabled() receives the choice together with the callback for the summary, and no key is
// written here.
void PreferenceWindowController::importEventsChanged() {
    if (!s_.calendar.available()) {
        s_.prefs.set("importEventsFromCalendar", view_.isOn(Box::importEvents));
        s_.prefs.flush();
        return;
    }
    s_.calendar.setImportEnabled(
        view_.isOn(Box::importEvents),
        owner_.guard([this](const std::string& summary) { showImportSummary(summary); }));
}

void PreferenceWindowController::calendarReadChanged(const std::string& identifier, bool read) {
    s_.calendar.setCalendarRead(identifier, read);
}

// Redraws the whole tab from the calendar side's state. init() also registers it as the callback
// for changed tables, so it runs for changes that did not start in this window. Without a calendar
// side it stops once the view has been told.
void PreferenceWindowController::reloadCalendarTab() {
    const bool available = s_.calendar.available();
    view_.setCalendarAvailable(available);
    if (!available)
        return;
    view_.setCalendarRows(s_.calendar.calendarRows());
    view_.setEventRows(s_.calendar.eventRows());
    std::vector<PreferenceWindowView::SourceLine> lines;
    for (const auto& row : s_.calendar.sources())
        lines.push_back({sourceTitle(row), row.status.empty() ? row.error : row.status, !row.error.empty()});
    view_.setCalendarSources(lines);
    view_.setDesktopCalendars(s_.calendar.desktopCalendarsAvailable(), s_.calendar.desktopCalendarsEnabled());
}

void PreferenceWindowController::desktopCalendarsChanged(bool on) {
    if (s_.calendar.available())
        s_.calendar.setDesktopCalendarsEnabled(on);
    reloadCalendarTab();
}

// The selected row is only a position, so it is checked against the current list and exchanged for
// the source's identifier before the dialog opens. From then on the identifier is used, which
// still names the same source if the list changes meanwhile.
void PreferenceWindowController::editCalendarSource() {
    const int row = view_.selectedCalendarSource();
    const auto sources = s_.calendar.sources();
    if (!s_.calendar.available() || row < 0 || static_cast<std::size_t>(row) >= sources.size())
        return;
    const PreferenceCalendar::SourceRow current = sources[static_cast<std::size_t>(row)];
    const std::string identifier = current.identifier;
    // The password goes in empty, so the dialog does not reveal the stored one. If it comes back
    // empty, the stored password is left as it is.
    std::optional<PreferenceWindowView::NewSource> edited =
        view_.editCalendarSource({current.kind, current.location, current.user, {}},
                                 [this, identifier](const PreferenceWindowView::NewSource& s) {
                                     return sourceProblem(s, identifier);
                                 });
    if (!edited)
        return;
    // The kind is taken from the existing row: an edit can change the address and the user, but
    // not turn one kind of source into another.
    const bool caldav = current.kind == Kind::caldav;
    if (caldav && !edited->password.empty()) {
        // Read again once the new password is kept.
        s_.calendar.editSource(identifier, edited->location, edited->user);
        keepCalDAVPassword(identifier, edited->password);
    } else {
        s_.calendar.editSource(identifier, edited->location, caldav ? edited->user : std::string());
    }
    reloadCalendarTab();
}

// The source is added and listed first and its password stored afterwards, because the password is
// filed under the identifier that addSource() returns.
void PreferenceWindowController::addCalendarSource() {
    if (!s_.calendar.available())
        return;
    std::optional<PreferenceWindowView::NewSource> source = view_.askForCalendarSource(
        [this](const PreferenceWindowView::NewSource& s) { return sourceProblem(s); });
    if (!source)
        return;
    const bool caldav = source->kind == Kind::caldav;
    const std::string identifier =
        s_.calendar.addSource(source->kind, source->location, caldav ? source->user : std::string());
    reloadCalendarTab();
    // Files and subscriptions have no password to keep, and without an identifier there is no
    // account to file one under.
    if (!caldav || source->password.empty() || identifier.empty())
        return;
    // The account was read at once without its password; it is read again once the password is kept.
    keepCalDAVPassword(identifier, source->password);
}

// The answer arrives in a callback, so the identifier is captured by copy: the caller's string may
// be gone by then. Success reads the account again with its password. Failure leaves the account
// in the list and tells the user.
void PreferenceWindowController::keepCalDAVPassword(const std::string& identifier,
                                                    const std::string& password) {
    s_.credentials.storeSecret(
        calDAVPasswordKey(identifier), password, owner_.guard([this, identifier](bool stored) {
            if (stored) {
                s_.calendar.reloadSource(identifier);
                return;
            }
            s_.log.line("The password of calendar account " + identifier + " was not stored");
            doAlert(
                i18n::tr("Password Not Saved"),
                i18n::tr("Dorvane could not keep the account's password in your keyring, so it cannot read "
                         "this account's calendars. Remove the account and add it again once the keyring is "
                         "unlocked."));
        }));
}

// The source is removed first and its password erased afterwards. A failed erase is just logged,
// since the account is already gone from the list and the user has nothing left to mend there.
void PreferenceWindowController::removeCalendarSource() {
    const int row = view_.selectedCalendarSource();
    const auto sources = s_.calendar.sources();
    if (row < 0 || static_cast<std::size_t>(row) >= sources.size())
        return;
    const PreferenceCalendar::SourceRow source = sources[static_cast<std::size_t>(row)];
    s_.calendar.removeSource(source.identifier);
    // CalDAV is the one kind for which the add and edit paths store a secret, so the other kinds
    // have nothing to erase.
    if (source.kind == Kind::caldav) {
        const std::string identifier = source.identifier;
        s_.credentials.eraseSecret(
            calDAVPasswordKey(identifier), owner_.guard([this, identifier](bool erased) {
                if (!erased)
                    s_.log.line("The password of removed calendar account " + identifier + " is still kept");
            }));
    }
    reloadCalendarTab();
}

} // namespace preferences

// The preferences window's Sync tab: where the reminders are kept in step (a sync folder or a WebDAV
// server), the switch between this computer and that store, the status text and the state's picture.

#include "i18n/Translate.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceValidation.h"
#include "preferences/PreferenceWindowController.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace preferences {

namespace {

using Kind = PreferenceSync::StoreKind;

// "~" and "~/…" as a shell would read them; a folder chosen in the panel is absolute already.
std::string expandedHome(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/' || path.empty() || path.front() != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    return std::string(home) + path.substr(1);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::optional<std::string> folderProblem(const std::string& folder) {
    if (folder.empty())
        return std::nullopt; // no folder: nothing is kept in step
    const std::filesystem::path path(folder);
    std::error_code error;
    if (!path.is_absolute() || !std::filesystem::exists(path, error))
        return i18n::fill(
            // TRANSLATORS: %1 is the folder the user typed.
            i18n::tr("There is no folder at \"%1\". Choose an existing folder, such as one that "
                     "Syncthing or the Nextcloud client keeps in step."),
            {folder});
    if (!std::filesystem::is_directory(path, error))
        return i18n::fill(
            // TRANSLATORS: %1 is the path the user typed.
            i18n::tr("\"%1\" is a file, not a folder. Choose the folder to keep the reminders in."),
            {folder});
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        // TRANSLATORS: %1 is the folder the user typed.
        return i18n::fill(i18n::tr("Dorvane cannot write in \"%1\". Choose a folder you may write in."),
                          {folder});
    return std::nullopt;
}

std::optional<std::string> serverProblem(const PreferenceSync::StoreChoice& typed, bool withPassword) {
    if (typed.address.empty())
        return withPassword || !typed.user.empty()
                   ? std::optional<std::string>(i18n::tr("Type the address of the WebDAV server."))
                   : std::nullopt;
    if (addressNamesUser(typed.address))
        return i18n::tr("Type the user name in its own field, not in the address: the address is kept in the "
                        "settings file, where a password must not be.");
    const auto host = addressHost(typed.address, {"http", "https"});
    if (!host)
        return i18n::fill(
            // TRANSLATORS: %1 is the address the user typed; the example address is best kept as it is.
            i18n::tr("\"%1\" is not a WebDAV address. Type the address of the server's folder, "
                     "starting with https://, such as https://cloud.example.org/remote.php/dav/files/me/."),
            {typed.address});
    if (withPassword && typed.user.empty())
        return i18n::tr("Type the user name of the WebDAV account.");
    // The password goes with every request; only a server on this computer may have it in the clear.
    const bool credentials = withPassword || !typed.user.empty();
    if (credentials && lowered(typed.address).rfind("http://", 0) == 0 && !isLoopbackHost(*host))
        return i18n::tr("Dorvane sends the WebDAV password only over an encrypted connection. Type the "
                        "server's address with https://.");
    return std::nullopt;
}

} // namespace

void PreferenceWindowController::fillSyncControls() {
    const PreferenceSync::StoreChoice stored = s_.sync.storeChoice();
    view_.setItems(Choice::syncStore, {i18n::tr("A sync folder"), i18n::tr("A WebDAV server")});
    view_.select(Choice::syncStore, stored.kind == Kind::webdav ? 1 : 0);
    view_.showSyncStore(stored.kind);
    view_.setText(Field::syncFolder, stored.folder);
    view_.setText(Field::syncWebDAVAddress, stored.address);
    view_.setText(Field::syncWebDAVUser, stored.user);
    view_.setText(Field::syncWebDAVPassword, {});
    storedSyncPassword_.reset();
    iCloudStateChanged(s_.sync.syncState());
    if (stored.address.empty())
        return;
    s_.credentials.readSecret(webDAVPasswordKey(stored.user, stored.address),
                              owner_.guard([this, stored](const std::string& password) {
                                  if (s_.sync.storeChoice() != stored)
                                      return;
                                  storedSyncPassword_ = password;
                                  // What the user typed meanwhile wins over the stored password.
                                  if (view_.text(Field::syncWebDAVPassword).empty())
                                      view_.setText(Field::syncWebDAVPassword, password);
                              }));
}

void PreferenceWindowController::syncStoreChanged() {
    view_.showSyncStore(view_.selected(Choice::syncStore) == 1 ? Kind::webdav : Kind::folder);
}

void PreferenceWindowController::browseSyncFolder() {
    services::OpenPanel panel;
    panel.title = i18n::tr("Choose the Sync Folder");
    // TRANSLATORS: the button of a file chooser.
    panel.prompt = i18n::trc("file chooser button", "Choose");
    panel.choosesFolders = true;
    if (const std::optional<std::string> path = s_.dialogs.choosePathToOpen(panel)) {
        view_.setText(Field::syncFolder, *path);
        view_.select(Choice::syncStore, 0);
        syncStoreChanged();
    }
}

// The kind chosen with its own fields as typed; the other kind's settings stay as they are stored, so
// what was typed there and not chosen is neither checked nor saved.
PreferenceSync::StoreChoice PreferenceWindowController::typedSyncChoice() {
    PreferenceSync::StoreChoice choice = s_.sync.storeChoice();
    if (view_.selected(Choice::syncStore) == 1) {
        choice.kind = Kind::webdav;
        choice.address = trimmedField(Field::syncWebDAVAddress);
        choice.user = trimmedField(Field::syncWebDAVUser);
    } else {
        choice.kind = Kind::folder;
        choice.folder = withoutTrailingSlashes(expandedHome(trimmedField(Field::syncFolder)));
        if (choice.folder != view_.text(Field::syncFolder))
            view_.setText(Field::syncFolder, choice.folder);
    }
    return choice;
}

bool PreferenceWindowController::syncPasswordToStore(const PreferenceSync::StoreChoice& typed) const {
    if (typed.kind != Kind::webdav || typed.address.empty())
        return false;
    const std::string password = view_.text(Field::syncWebDAVPassword);
    if (password.empty())
        return false;
    const PreferenceSync::StoreChoice stored = s_.sync.storeChoice();
    // Under another user or address the password belongs under another key, even when it is the same.
    return typed.user != stored.user || typed.address != stored.address || storedSyncPassword_ != password;
}

std::optional<std::string>
PreferenceWindowController::syncProblem(const PreferenceSync::StoreChoice& typed) const {
    if (typed.kind == Kind::folder)
        return folderProblem(typed.folder);
    return serverProblem(typed, !view_.text(Field::syncWebDAVPassword).empty());
}

// A store that was not changed is not checked again: a folder that went away since must not keep the
// rest of the window from being saved.
bool PreferenceWindowController::checkSyncInput() {
    const PreferenceSync::StoreChoice typed = typedSyncChoice();
    if (typed == s_.sync.storeChoice() && !syncPasswordToStore(typed))
        return true;
    const std::optional<std::string> problem = syncProblem(typed);
    if (!problem)
        return true;
    view_.selectTab(Tab::sync);
    doAlert(typed.kind == Kind::folder ? i18n::tr("Sync Folder Not Valid")
                                       : i18n::tr("WebDAV Server Not Valid"),
            *problem);
    return false;
}

void PreferenceWindowController::storeSyncChoice() {
    const PreferenceSync::StoreChoice typed = typedSyncChoice();
    const bool withPassword = syncPasswordToStore(typed);
    if (typed == s_.sync.storeChoice() && !withPassword)
        return;
    if (!withPassword) {
        s_.sync.chooseStore(typed);
        return;
    }
    // The store reads the password as soon as it hears of the change, so the password goes first.
    const std::string password = view_.text(Field::syncWebDAVPassword);
    s_.credentials.storeSecret(
        webDAVPasswordKey(typed.user, typed.address), password,
        owner_.guard([this, typed, password](bool stored) {
            if (stored) {
                s_.sync.chooseStore(typed);
                storedSyncPassword_ = password;
                return;
            }
            s_.log.line("The WebDAV password was not stored: the keyring refused");
            doAlert(
                i18n::tr("Password Not Saved"),
                i18n::tr("Dorvane could not store the WebDAV password in your keyring: it is locked, or the "
                         "request was dismissed. The sync store was not changed; save again to retry."));
        }));
}

void PreferenceWindowController::useiCloudSwitchChanged() {
    s_.sync.switchedUseiCloud(view_.isOn(Box::useSync));
    setStatusText(); // shows the stored choice again until a confirmed switch changes it
}

void PreferenceWindowController::setStatusText() {
    const bool usable = s_.sync.syncIsOn();
    view_.setSyncTexts(s_.sync.statusText(), s_.sync.availabilityText(usable));
    view_.setEnabled(Box::useSync, usable);
    view_.setOn(Box::useSync, usable && s_.sync.useiCloud());
}

void PreferenceWindowController::iCloudStateChanged(const std::string& state) {
    static constexpr std::array<std::pair<const char*, const char*>, 9> pictures = {{
        {"none", "graphics.png"},
        {"green", "graphics_green.png"},
        {"yellow", "graphics_yellow.png"},
        {"yellow_upload", "graphics_yellow_upload.png"},
        {"yellow_merge", "graphics_yellow_merge.png"},
        {"yellow_download", "graphics_yellow_download.png"},
        {"red", "graphics_red.png"},
        {"red_upload", "graphics_red_upload.png"},
        {"red_download", "graphics_red_download.png"},
    }};
    for (const auto& [name, picture] : pictures)
        if (state == name) {
            view_.setSyncPicture(picture);
            return;
        }
}

void PreferenceWindowController::refill() {
    if (!filled_) {
        init();
        return;
    }
    fillControls();
}

} // namespace preferences

// Dorvane: wires the Qt services into AppController and runs the event loop.

#include "CommandLine.h"
#include "alerts/AlertManager.h"
#include "app/AppController.h"
#include "app/AppFeatures.h"
#include "app/MenuCommands.h"
#include "app/PreferencesMail.h"
#include "app/PreferencesSync.h"
#include "app/ReminderEditing.h"
#include "app/ScriptingController.h"
#include "app/ScriptingTimes.h"
#include "app/SyncDelegate.h"
#include "app/TrayStatusMenu.h"
#include "app/UserNotices.h"
#include "calendar/CalendarImport.h"
#include "calendar/CalendarPlugin.h"
#include "calendar/CalendarSources.h"
#include "calendar/PreferencesCalendar.h"
#include "dates/PlainDate.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailNotifier.h"
#include "mail/Notifier.h"
#include "platform/qt/system/ClipboardQt.h"
#include "platform/qt/system/ClockQt.h"
#include "platform/qt/system/CredentialStoreQt.h"
#include "platform/qt/system/DesktopSession.h"
#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/FileWatcherQt.h"
#include "platform/qt/system/HotKeysQt.h"
#include "platform/qt/system/LoginItemsQt.h"
#include "platform/qt/system/NetworkQt.h"
#include "platform/qt/system/PowerQt.h"
#include "platform/qt/system/PrinterQt.h"
#include "platform/qt/system/SchedulerQt.h"
#include "platform/qt/system/ScriptRunnerQt.h"
#include "platform/qt/system/ScriptingAdaptor.h"
#include "platform/qt/system/ScriptingClient.h"
#include "platform/qt/system/SingleInstance.h"
#include "platform/qt/system/SoundQt.h"
#include "platform/qt/system/SyslogLog.h"
#include "platform/qt/system/TerminationSignals.h"
#include "platform/qt/system/UserIdentityQt.h"
#include "platform/qt/system/WorkspaceQt.h"
#include "platform/qt/tray/StatusItemQt.h"
#include "platform/qt/windows/AboutDialogQt.h"
#include "platform/qt/windows/AlertNotifier.h"
#include "platform/qt/windows/AlertWindowQtFactory.h"
#include "platform/qt/windows/DialogsQt.h"
#include "platform/qt/windows/EditorWindowsQt.h"
#include "platform/qt/windows/ImageCodecQt.h"
#include "platform/qt/windows/ModalLoop.h"
#include "platform/qt/windows/PreferenceWindowQt.h"
#include "platform/qt/windows/PrintWindowQt.h"
#include "platform/qt/windows/SecondStart.h"
#include "preferences/MailTests.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceWindowController.h"
#include "print/Printing.h"
#include "richtext/AttachmentScaling.h"
#include "store/PreferencesFile.h"
#include "store/SerialWorker.h"
#include "sync/PreferencesStoreChoice.h"
#include "sync/SyncController.h"
#include "tasks/TaskRunner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace {

// The platform's application object: the About panel, and quitting through the quit confirmation.
class ApplicationQt : public app::Application {
public:
    std::function<bool()> mayTerminate;

    void showAboutPanel() override {
        platform::AboutDialogQt box(QStringLiteral(DORVANE_VERSION), QStringLiteral(DORVANE_PRODUCT_PAGE),
                                    [this] { showHelp(); });
        platform::runModal(box, platform::Modal::window);
    }
    void showHelp() override { platform::HelpWindowQt::shown(); }
    void terminate() override {
        if (!mayTerminate || mayTerminate())
            QCoreApplication::exit(0);
    }
};

// The preferences window as start-up and the menu reach it.
class PreferencesWindowSide : public app::PreferencesWindow {
public:
    PreferencesWindowSide(preferences::PreferenceWindowController& window, calendar::CalendarImport& calendar)
        : window_(window), calendar_(calendar) {}
    void create() override { window_.init(); }
    void showTheWindow() override { window_.showTheWindow(); }
    void importCalendarEvents() override { calendar_.importFromMenu(); }
    void iCloudStateChanged(const std::string& state) override { window_.iCloudStateChanged(state); }
    void settingsReplaced() override { window_.refill(); }

private:
    preferences::PreferenceWindowController& window_;
    calendar::CalendarImport& calendar_;
};

// The preferences window's notices, delivered to the application controller once it exists.
class ApplicationNotices : public preferences::PreferenceNotices {
public:
    app::AppController* controller = nullptr;
    void postNotification(const std::string& name, const plist::Dictionary& userInfo) override {
        if (controller && name == "ChangeClockIcon")
            controller->changeClockIcon(userInfo);
        // Every setting is read where it is used; the sleeping clock is woken to read them.
        if (controller && name == "updatePrefs")
            controller->refresh();
    }
    void importMacPreferences() override {
        if (controller)
            controller->selItemImportMacPreferences();
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::SoundQt::nameStreams(); // before Qt Multimedia reads the environment
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    commandline::describeOptions(parser);
    const commandline::Options options = commandline::readOptions(parser, arguments);
    if (options.mode != commandline::Options::Mode::run)
        return commandline::runCommandLine(argc, argv, parser, options);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    QApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("dorvane"));
    QApplication::setQuitOnLastWindowClosed(false); // a tray program lives without windows

    const QStringList files = options.files;
    // Before anything reads or writes the settings: one Dorvane per user, or two would save over each
    // other and fire the same reminders twice.
    platform::SingleInstance instance(platform::SingleInstance::defaultFolder());
    switch (instance.claim(files, options.macImport)) {
    case platform::SingleInstance::Claim::instance:
        break;
    case platform::SingleInstance::Claim::handedOver:
        return 0;
    case platform::SingleInstance::Claim::noAnswer:
        std::fprintf(stderr, "dorvane: %s; not starting a second copy\n", qPrintable(instance.errorString()));
        return 1;
    }

    platform::SyslogLog log;
    platform::setEntryLog(&log);
    platform::ClockQt clock;
    platform::SchedulerQt scheduler(log);
    // Background work of mail, sound and the calendars; declared before them so that it goes after
    // them, waiting for what they left running at most its deadline, all together.
    tasks::TaskRunner background(scheduler, log);
    platform::DialogsQt dialogs(scheduler);
    // Declared before the settings so that it outlives them: their destructor waits for the last save.
    store::ThreadWorker saveWorker;
    store::PreferencesFile prefs(store::defaultPreferencesPath(), log);
    prefs.writeInBackground(saveWorker, scheduler);
    // Saving that starts failing (a full disk, a folder made read-only) is told once, without a box
    // that would hold up the tick; the changes wait in memory meanwhile.
    prefs.setSaveNotice([](const std::optional<store::PreferencesFile::SaveTrouble>& trouble) {
        const QString text =
            trouble && trouble->tooLarge
                ? QStringLiteral("Dorvane cannot save its settings: %1. The settings saved last are kept "
                                 "on disk and your changes are kept while Dorvane runs. Delete some "
                                 "reminders, or pictures from their notes, and they are saved again.")
                      .arg(QString::fromStdString(trouble->reason))
            : trouble
                ? QStringLiteral("Dorvane cannot save its settings in %1: %2. Your reminders and settings "
                                 "are kept while Dorvane runs and saved as soon as that folder can be "
                                 "written again.")
                      .arg(QString::fromStdString(trouble->folder.string()),
                           QString::fromStdString(trouble->reason))
                : QStringLiteral("Dorvane can save its settings again; nothing was lost.");
        auto* box = new QMessageBox(trouble ? QMessageBox::Warning : QMessageBox::Information,
                                    QStringLiteral("Dorvane"), text);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    platform::CredentialStoreQt credentials(
        log, platform::EncryptedPasswordFile(platform::EncryptedPasswordFile::defaultFolder()));
    platform::PowerQt power(QDBusConnection::systemBus(), log);
    platform::WorkspaceQt workspace;
    platform::StatusItemQt statusItem(clock, scheduler, log);
    platform::HotKeysQt hotKeys(log);
    platform::ClipboardQt clipboard;

    // Features whose windows and services come later answer as if nothing were open or pending.
    platform::SoundQt sound(log, background);
    // Wayland lets no window bring itself to the front: there the alert is also a desktop notification.
    const bool waylandSession = platform::isWaylandSession();
    platform::DesktopNotifications desktopNotifications;
    platform::AlertNotifier alertNotifier(
        desktopNotifications, log,
        [&prefs, waylandSession] { return platform::AlertNotifier::wanted(prefs, waylandSession); },
        !waylandSession);
    platform::AlertWindowQtFactory alertViews(&alertNotifier);
    alerts::AlertManager alerts({scheduler, dialogs, log, workspace, prefs, sound, alertViews});
    platform::NetworkQt network;
    platform::ScriptRunnerQt scripts(log);
    platform::UserIdentityQt identity;
    mail::CurlSmtpTransport smtp(background);
    mail::MailConfig mailConfig;
    mailConfig.defaultSmsGatewayDomain = DORVANE_SMS_GATEWAY_DOMAIN;
    mail::MailNotifier mail(
        {scheduler, clock, prefs, log, dialogs, alerts, credentials, network, scripts, identity, smtp},
        mailConfig);
    app::UserNotices notices(dialogs, log);
    cloudsync::PreferencesStoreChoice syncStores(
        prefs, scheduler, cloudsync::PreferencesStoreChoice::defaultLockFolder(), &credentials);
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    const std::filesystem::path keptFolder =
        std::filesystem::path(dataHome && *dataHome == '/' ? dataHome : home + "/.local/share") / "dorvane" /
        "kept";
    cloudsync::SyncController sync({clock, scheduler, log, dialogs, prefs, syncStores}, {keptFolder});
    workspace.setRefusalHandler([&notices](const QString& path, const QString& reason) {
        // Refused while a reminder fires: told after the tick, never in a loop of its own inside it.
        QTimer::singleShot(0, [&notices, path, reason] {
            notices.tellOnce("task " + path.toStdString(), "Task not run",
                             "Dorvane did not run the task \"" + path.toStdString() +
                                 "\": " + reason.toStdString() + ".");
        });
    });
    platform::FileWatcherQt calendarFiles; // outlives the sources that listen to it
    // A CalDAV account's password lives in the credential store under the account's identifier.
    calendar::CalendarSources calendarSources(
        background, scheduler, log, prefs,
        [&credentials](const calendar::SourceSpec& source, std::function<void(std::string)> done) {
            credentials.readSecret(preferences::calDAVPasswordKey(source.identifier), std::move(done));
        });
    calendarSources.setFileWatcher(&calendarFiles);
    // GNOME's calendars, where the plugin was built and libecal is installed: beside bin/ in lib/dorvane/.
    // Loaded only once the user turns them on, so nothing of evolution-data-server runs otherwise.
    calendarSources.setDesktopService("GNOME calendars", [](std::string& problem) {
        const std::filesystem::path plugin =
            std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() /
            "lib" / "dorvane" / "libdorvane-eds.so";
        return calendar::loadCalendarService(plugin.string(), "dorvane_eds_calendars", problem);
    });
    calendar::CalendarImport calendar({clock, scheduler, log, dialogs, prefs, calendarSources});
    platform::LoginItemsQt loginItems(platform::LoginItemsQt::defaultFolder(),
                                      QCoreApplication::applicationFilePath());
    ApplicationNotices applicationNotices;
    app::PreferencesMail mailTests(mail, dialogs);
    app::PreferencesSync prefsSync(sync, syncStores, prefs);
    calendar::PreferencesCalendar prefsCalendar(calendar, calendarSources, [](plist::Date read) {
        const auto unix = static_cast<qint64>(dates::timeIntervalSince1970(read));
        return QLocale()
            .toString(QDateTime::fromSecsSinceEpoch(unix).time(), QLocale::ShortFormat)
            .toStdString();
    });
    platform::PreferenceWindowQt prefsView(log);
    preferences::PreferenceWindowController prefsController(
        {prefs, credentials, dialogs, scheduler, clock, log, sound, workspace, loginItems, applicationNotices,
         mailTests, prefsSync, prefsCalendar, "Dorvane", DORVANE_VERSION, DORVANE_PRODUCT_PAGE},
        prefsView);
    prefsController.setAlertNotificationsDefault(waylandSession);
    mailTests.bind(prefsController, prefsView);
    prefsController.setWakeAlarmUnavailable(power.wakeAlarmUnavailable());
    PreferencesWindowSide prefsWindow(prefsController, calendar);
    platform::ImageCodecQt imageCodec;
    platform::EditorWindowsQt editorWindows(imageCodec, log);
    app::ReminderEditingController editor({clock, scheduler, log, dialogs, prefs, editorWindows});
    ApplicationQt applicationObject;

    richtext::CodecAttachmentScaler oldRichTextScaler(imageCodec, log);

    app::TrayStatusMenu trayMenu({statusItem, hotKeys, prefs, clock, log, alerts, mail});
    app::AppController controller({clock,
                                   scheduler,
                                   log,
                                   dialogs,
                                   prefs,
                                   credentials,
                                   power,
                                   workspace,
                                   alerts,
                                   mail,
                                   sync,
                                   trayMenu,
                                   prefsWindow,
                                   calendar,
                                   applicationObject,
                                   editor,
                                   {},
                                   &oldRichTextScaler,
                                   options.autostart});
    applicationNotices.controller = &controller;
    trayMenu.setController(controller);
    app::SyncDelegate syncDelegate(controller, sync, prefsWindow, trayMenu, notices, log);
    sync.setDelegate(&syncDelegate);
    calendar.bind(controller.queue(), controller);
    editor.bind(controller);
    alerts.setReminderRemoval({[&](const std::string& uuid) -> std::optional<std::int64_t> {
                                   auto index = controller.queue().indexOfUUID(uuid);
                                   return index ? std::optional<std::int64_t>(*index) : std::nullopt;
                               },
                               [&](std::int64_t index) { controller.removeReminder(index); }});
    alerts.setRemindAgainHandler([&](const alerts::RemindAgainNotice& notice) {
        editor.remindAgain(notice.reminderMessage, notice.reminderRTFData);
    });
    alerts.setSnoozeHandler([&](const alerts::SnoozeNotice& notice) { editor.snooze(notice); });

    platform::PrinterQt printer;
    platform::PrintWindowQtFactory printViews;
    print::Printing printing({log, workspace, printer, printViews, controller.queue(),
                              [&] { return controller.showRichText(); }, alerts});
    app::MenuCommands commands({controller, editor, alerts, workspace, clipboard, log, notices,
                                DORVANE_PRODUCT_PAGE, DORVANE_STORE_PAGE, &printing});
    statusItem.setChoiceHandler(
        [&](const services::StatusItem::Choice& choice) { commands.perform(choice); });
    hotKeys.setHandler([&](int id) { commands.hotKey(id); });
    applicationObject.mayTerminate = [&] {
        return controller.applicationShouldTerminate() == app::AppController::TerminateReply::terminateNow;
    };

    const auto openFiles = [&](const QStringList& paths) {
        std::vector<std::string> files;
        for (const QString& path : paths)
            files.push_back(QFile::encodeName(path).toStdString());
        controller.applicationOpenFiles(files);
    };
    if (!instance.listen([&](const QStringList& paths) {
            statusItem.showWindowAgain(); // where there is no tray, starting Dorvane again is the way back
            workspace.bringToFront();
            if (paths.isEmpty() && !statusItem.window()) // after an import handed over with it asks
                QTimer::singleShot(
                    0, [&] { platform::answerPlainStart([&] { prefsController.showTheWindow(); }); });
            openFiles(paths);
        }))
        log.line("Could not listen for other instances (" + instance.errorString().toStdString() +
                 "); a later start will not reach this one");
    instance.setImportHandler([&](const QString& path) {
        workspace.bringToFront();
        controller.importMacPreferences(QFile::encodeName(path).toStdString());
    });

    // The counts beside the icon change between ticks; the sleeping clock is woken to show them.
    alerts.setCountChangedHandler([&controller] { controller.refresh(); });
    mail.pacing().countChanged = [&controller] { controller.refresh(); };
    controller.init();
    sync.start();

    // Scripts reach the queue once it is loaded; a command waiting for the name waits for that too.
    app::ScriptingController scripting({controller, editor, clock, prefs, log});
    QObject scriptingObject;
    auto* scriptingAdaptor =
        new platform::ScriptingAdaptor(&scriptingObject, scripting, QDBusConnection::sessionBus());
    scriptingAdaptor->setMenuHandler([&statusItem] { statusItem.popUpMenu(); });
    if (!scriptingAdaptor->publish())
        log.line("Scripts cannot reach Dorvane: " + scriptingAdaptor->errorString().toStdString());

    // The way back from settings set aside: read once more and, when they read now, put back and
    // Dorvane started again on them (this session's settings are kept beside them, and nothing more is
    // saved over them).
    bool restart = false;
    if (const auto& aside = prefs.movedAsideTo()) {
        const std::filesystem::path kept = *aside;
        QTimer::singleShot(0, [&prefs, &restart, kept] {
            const QString path = QString::fromStdString(kept.string());
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Dorvane"),
                            QStringLiteral("Dorvane could not read its settings and started with the "
                                           "defaults. The unreadable file was kept as %1.\n\nTry Again "
                                           "reads it once more and, if it can be read now, puts it back "
                                           "and restarts Dorvane with it. Later, with Dorvane quit, "
                                           "\"dorvane --restore FILE\" puts it back too.")
                                .arg(path),
                            QMessageBox::Ok);
            QPushButton* again = box.addButton(QStringLiteral("&Try Again"), QMessageBox::AcceptRole);
            box.setDefaultButton(QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            platform::runModal(box, platform::Modal::window);
            if (box.clickedButton() != again)
                return;
            const store::RestoreOutcome outcome = prefs.restoreFrom(kept);
            if (!outcome.restored) {
                QMessageBox refused(QMessageBox::Warning, QStringLiteral("Dorvane"),
                                    QStringLiteral("%1. The file stays where it is, and Dorvane goes on "
                                                   "with the settings of this session.")
                                        .arg(QString::fromStdString(outcome.problem)),
                                    QMessageBox::Ok);
                refused.setTextFormat(Qt::PlainText);
                platform::runModal(refused, platform::Modal::window);
                return;
            }
            restart = true;
            QCoreApplication::exit(0);
        });
    }
    QTimer::singleShot(0, [&] {
        openFiles(files);
        if (!options.macImport.isEmpty())
            controller.importMacPreferences(QFile::encodeName(options.macImport).toStdString());
    });
    // A session that ends sends SIGTERM: leave the loop as Quit does, without its question, so the
    // settings being written still reach the disk.
    platform::TerminationSignals termination([&log](int signal) {
        log.line(std::string("Quitting on signal ") + ::strsignal(signal)); // NOLINT(concurrency-mt-unsafe)
        // Not quit(): that first asks every window to close, and the preferences window may refuse.
        QCoreApplication::exit(0);
    });
    const int status = application.exec();
    if (!restart) {
        // A burst's last changes, saved and told to sync while everything they need is still there.
        controller.savePending();
    }
    if (restart) {
        // Nothing is torn down first: the settings put back must not be saved over, and every descriptor
        // (the one-Dorvane lock, the bus) closes on exec, so the new Dorvane takes over cleanly.
        char* const again[] = {argv[0], nullptr};
        ::execv("/proc/self/exe", again);
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        log.line(std::string("Could not start Dorvane again: ") + std::strerror(errno) +
                 "; start it to use the settings put back");
    }
    // The controller goes before the alerts and the mail: they must not reach it while they close.
    alerts.setCountChangedHandler({});
    mail.pacing().countChanged = {};
    return status;
}

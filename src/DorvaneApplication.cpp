#include "DorvaneApplication.h"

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
#include "dates/DateFormatting.h"
#include "dates/PlainDate.h"
#include "dates/UserFormats.h"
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
#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/system/SchedulerQt.h"
#include "platform/qt/system/ScriptRunnerQt.h"
#include "platform/qt/system/ScriptingAdaptor.h"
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
#include "platform/qt/windows/PrinterQt.h"
#include "platform/qt/windows/SecondStart.h"
#include "preferences/MailTests.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceWindowController.h"
#include "print/Printing.h"
#include "richtext/AttachmentScaling.h"
#include "store/PreferencesFile.h"
#include "sync/PreferencesStoreChoice.h"
#include "sync/SyncController.h"
#include "tasks/TaskRunner.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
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
            controller->chooseAndImportMacPreferences();
    }
};

// The mail server's connection, its thread and libcurl made at the first message: a user who sends no
// mail never has them.
class SmtpOnFirstUse : public mail::SmtpTransport {
public:
    explicit SmtpOnFirstUse(tasks::TaskRunner& runner) : runner_(runner) {}
    void start(mail::SmtpRequest request, std::function<void(mail::SmtpOutcome)> done) override {
        if (!transport_)
            transport_ = std::make_unique<mail::CurlSmtpTransport>(runner_);
        transport_->start(std::move(request), std::move(done));
    }

private:
    tasks::TaskRunner& runner_;
    std::unique_ptr<mail::CurlSmtpTransport> transport_;
};

// Qt's printer, and with it the CUPS plugin and its connection, made at the first print or page setup.
class PrinterOnFirstUse : public services::Printer {
public:
    bool print(const richtext::AttributedString& text) override { return printer().print(text); }
    void preview(const richtext::AttributedString& text) override { printer().preview(text); }
    void pageSetup() override { printer().pageSetup(); }

private:
    platform::PrinterQt& printer() {
        if (!printer_)
            printer_ =
                std::make_unique<platform::PrinterQt>(); // then kept: its page settings last the session
        return *printer_;
    }
    std::unique_ptr<platform::PrinterQt> printer_;
};

std::filesystem::path keptFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    return std::filesystem::path(dataHome && *dataHome == '/' ? dataHome : home + "/.local/share") /
           "dorvane" / "kept";
}

// Saving that starts failing (a full disk, a folder made read-only) is told once, without a box that
// would hold up the tick; the changes wait in memory meanwhile.
void tellSaveTrouble(const std::optional<store::PreferencesFile::SaveTrouble>& trouble) {
    QString text;
    if (trouble && trouble->tooLarge) {
        // TRANSLATORS: %1 says why the settings cannot be saved.
        text = platform::qtr("Dorvane cannot save its settings: %1. The settings saved last are kept "
                             "on disk and your changes are kept while Dorvane runs. Delete some "
                             "reminders, or pictures from their notes, and they are saved again.")
                   .arg(QString::fromStdString(trouble->reason));
    } else if (trouble) {
        // TRANSLATORS: %1 is a folder, %2 says why the settings cannot be saved there.
        text = platform::qtr("Dorvane cannot save its settings in %1: %2. Your reminders and settings "
                             "are kept while Dorvane runs and saved as soon as that folder can be "
                             "written again.")
                   .arg(QString::fromStdString(trouble->folder.string()),
                        QString::fromStdString(trouble->reason));
    } else {
        text = platform::qtr("Dorvane can save its settings again; nothing was lost.");
    }
    auto* box = new QMessageBox(trouble ? QMessageBox::Warning : QMessageBox::Information,
                                QStringLiteral("Dorvane"), text);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

std::string shortTime(plist::Date read) {
    if (!dates::usesUsFormats()) // the user's own time format, as every date shown
        return dates::dateStringWithFormat(read, dates::userDatePattern(dates::DateStyle::time));
    const auto unix = static_cast<qint64>(dates::timeIntervalSince1970(read));
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(unix).time(), QLocale::ShortFormat).toStdString();
}

} // namespace

// Every part, in the order it is built; each is destroyed in the reverse order, after everything that
// uses it. A part that uses another is declared after it.
struct DorvaneApplication::Parts {
    explicit Parts(const commandline::Options& options);

    platform::SyslogLog log;
    // Entry points that throw write here from the first part on.
    const bool entryLogSet = (platform::setEntryLog(&log), true);
    platform::ClockQt clock;
    platform::SchedulerQt scheduler{log};
    // Background work of the settings, mail, sound, sync and the calendars; before them so that it goes
    // after them, waiting for what they left running at most its deadline, all together (the settings'
    // last save included).
    tasks::TaskRunner background{scheduler, log};
    platform::DialogsQt dialogs{scheduler};
    store::PreferencesFile prefs{store::defaultPreferencesPath(), log};
    platform::CredentialStoreQt credentials{
        log, platform::EncryptedPasswordFile(platform::EncryptedPasswordFile::defaultFolder())};
    platform::PowerQt power{QDBusConnection::systemBus(), log};
    platform::WorkspaceQt workspace;
    platform::StatusItemQt statusItem{clock, scheduler, log};
    platform::HotKeysQt hotKeys{log};
    platform::ClipboardQt clipboard;

    // Features whose windows and services come later answer as if nothing were open or pending.
    platform::SoundQt sound{log, background};
    // Wayland lets no window bring itself to the front: there the alert is also a desktop notification.
    const bool waylandSession = platform::isWaylandSession();
    platform::DesktopNotifications desktopNotifications;
    platform::AlertNotifier alertNotifier{
        desktopNotifications, log, [this] { return platform::AlertNotifier::wanted(prefs, waylandSession); },
        !waylandSession};
    platform::AlertWindowQtFactory alertViews{&alertNotifier};
    alerts::AlertManager alerts{{scheduler, dialogs, log, workspace, prefs, sound, alertViews}};
    platform::NetworkQt network;
    platform::ScriptRunnerQt scripts{log};
    platform::UserIdentityQt identity;
    SmtpOnFirstUse smtp{background};
    mail::MailNotifier mail;
    app::UserNotices notices{dialogs, log};
    cloudsync::PreferencesStoreChoice syncStores{
        prefs, scheduler, background, cloudsync::PreferencesStoreChoice::defaultLockFolder(), &credentials};
    cloudsync::SyncController sync{{clock, scheduler, log, dialogs, prefs, syncStores}, {keptFolder()}};
    platform::FileWatcherQt calendarFiles; // outlives the sources that listen to it
    // A CalDAV account's password lives in the credential store under the account's identifier.
    calendar::CalendarSources calendarSources{
        background, scheduler, log, prefs,
        [this](const calendar::SourceSpec& source, std::function<void(std::string)> done) {
            credentials.readSecret(preferences::calDAVPasswordKey(source.identifier), std::move(done));
        }};
    calendar::CalendarImport calendar{{clock, scheduler, log, dialogs, prefs, calendarSources}};
    platform::LoginItemsQt loginItems{platform::LoginItemsQt::defaultFolder(),
                                      QCoreApplication::applicationFilePath()};
    ApplicationNotices applicationNotices;
    app::PreferencesMail mailTests{mail, dialogs};
    app::PreferencesSync prefsSync{sync, syncStores, prefs};
    calendar::PreferencesCalendar prefsCalendar{calendar, calendarSources, shortTime};
    platform::PreferenceWindowQt prefsView{log};
    preferences::PreferenceWindowController prefsController{
        {prefs, credentials, dialogs, scheduler, clock, log, sound, workspace, loginItems, applicationNotices,
         mailTests, prefsSync, prefsCalendar, "Dorvane", DORVANE_VERSION, DORVANE_PRODUCT_PAGE},
        prefsView};
    PreferencesWindowSide prefsWindow{prefsController, calendar};
    platform::ImageCodecQt imageCodec;
    platform::EditorWindowsQt editorWindows{imageCodec, log};
    app::ReminderEditingController editor{{clock, scheduler, log, dialogs, prefs, editorWindows}};
    ApplicationQt applicationObject;

    richtext::CodecAttachmentScaler oldRichTextScaler{imageCodec, log};

    app::TrayStatusMenu trayMenu{{statusItem, hotKeys, prefs, clock, log, alerts, mail}};
    app::AppController controller;
    app::SyncDelegate syncDelegate{controller, sync, prefsWindow, trayMenu, notices, log};

    PrinterOnFirstUse printer;
    platform::PrintWindowQtFactory printViews;
    print::Printing printing{{log, workspace, printer, printViews, controller.queue(),
                              [this] { return controller.showRichText(); }, alerts}};
    app::MenuCommands commands{{controller, editor, alerts, workspace, clipboard, log, notices,
                                DORVANE_PRODUCT_PAGE, DORVANE_STORE_PAGE, &printing}};

    // Scripts reach the queue once it is loaded (the bus object is published at start).
    app::ScriptingController scripting{{controller, editor, clock, prefs, log}};
    QObject scriptingObject;
    platform::ScriptingAdaptor* scriptingAdaptor =
        new platform::ScriptingAdaptor(&scriptingObject, scripting, QDBusConnection::sessionBus());

    // Made at start, so that a signal before the loop runs is not taken for one inside it.
    std::optional<platform::TerminationSignals> termination;

    void bindParts();
    void openFiles(const QStringList& paths);
};

namespace {

mail::MailConfig mailConfig() {
    mail::MailConfig config;
    config.defaultSmsGatewayDomain = DORVANE_SMS_GATEWAY_DOMAIN;
    return config;
}

} // namespace

DorvaneApplication::Parts::Parts(const commandline::Options& options)
    : mail({scheduler, clock, prefs, log, dialogs, alerts, credentials, network, scripts, identity, smtp},
           mailConfig()),
      controller({clock,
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
                  options.autostart}) {}

// The handlers each part gives another, once both exist.
void DorvaneApplication::Parts::bindParts() {
    prefs.writeInBackground(background);
    prefs.setSaveNotice(tellSaveTrouble);
    workspace.setRefusalHandler([this](const QString& path, const QString& reason) {
        // Refused while a reminder fires: told after the tick, never in a loop of its own inside it.
        QTimer::singleShot(0, [this, path, reason] {
            const std::string file = path.toStdString();
            const std::string why = reason.toStdString();
            notices.tellOnce("task " + file, "Task not run",
                             i18n::fill("Dorvane did not run the task \"%1\": %2.", {file, why}),
                             i18n::tr("Task not run"),
                             // TRANSLATORS: %1 is the task's file, %2 says why it was not run.
                             i18n::fill(i18n::tr("Dorvane did not run the task \"%1\": %2."), {file, why}));
        });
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
    prefsController.setAlertNotificationsDefault(waylandSession);
    mailTests.bind(prefsController, prefsView);
    prefsController.setWakeAlarmUnavailable(power.wakeAlarmUnavailable());

    applicationNotices.controller = &controller;
    trayMenu.setController(controller);
    sync.setDelegate(&syncDelegate);
    calendar.bind(controller.queue(), controller);
    editor.bind(controller);
    alerts.setReminderRemoval({[this](const std::string& uuid) -> std::optional<std::int64_t> {
                                   auto index = controller.queue().indexOfUUID(uuid);
                                   return index ? std::optional<std::int64_t>(*index) : std::nullopt;
                               },
                               [this](std::int64_t index) { controller.removeReminder(index); }});
    alerts.setRemindAgainHandler([this](const alerts::RemindAgainNotice& notice) {
        editor.remindAgain(notice.reminderMessage, notice.reminderRTFData);
    });
    alerts.setSnoozeHandler([this](const alerts::SnoozeNotice& notice) { editor.snooze(notice); });
    statusItem.setChoiceHandler(
        [this](const services::StatusItem::Choice& choice) { commands.perform(choice); });
    hotKeys.setHandler([this](int id) { commands.hotKey(id); });
    applicationObject.mayTerminate = [this] {
        return controller.applicationShouldTerminate() == app::AppController::TerminateReply::terminateNow;
    };
    scriptingAdaptor->setMenuHandler([this] { statusItem.popUpMenu(); });
}

void DorvaneApplication::Parts::openFiles(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(QFile::encodeName(path).toStdString());
    controller.applicationOpenFiles(files);
}

DorvaneApplication::DorvaneApplication(const commandline::Options& options,
                                       platform::SingleInstance& instance)
    : options_(options), instance_(instance) {}

DorvaneApplication::~DorvaneApplication() {
    // The controller goes before the alerts and the mail: they must not reach it while they close.
    if (parts_) {
        parts_->alerts.setCountChangedHandler({});
        parts_->mail.pacing().countChanged = {};
    }
}

void DorvaneApplication::construct() {
    parts_ = std::make_unique<Parts>(options_);
    parts_->bindParts();
}

void DorvaneApplication::load() {
    Parts& p = *parts_;
    if (!instance_.listen([&p](const QStringList& paths) {
            p.statusItem.showWindowAgain(); // where there is no tray, starting Dorvane again is the way back
            p.workspace.bringToFront();
            if (paths.isEmpty() && !p.statusItem.window()) // after an import handed over with it asks
                QTimer::singleShot(
                    0, [&p] { platform::answerPlainStart([&p] { p.prefsController.showTheWindow(); }); });
            p.openFiles(paths);
        }))
        p.log.line("Could not listen for other instances (" + instance_.errorString().toStdString() +
                   "); a later start will not reach this one");
    instance_.setImportHandler([&p](const QString& path) {
        p.workspace.bringToFront();
        p.controller.importMacPreferences(QFile::encodeName(path).toStdString());
    });
    // The counts beside the icon change between ticks; the sleeping clock is woken to show them.
    p.alerts.setCountChangedHandler([&p] { p.controller.refresh(); });
    p.mail.pacing().countChanged = [&p] { p.controller.refresh(); };
    p.controller.init();
}

void DorvaneApplication::start() {
    Parts& p = *parts_;
    // Sync keeps its account and runs its passes only while a store is in use.
    p.sync.start();
    // A command waiting for the name waits for the queue too.
    if (!p.scriptingAdaptor->publish())
        p.log.line("Scripts cannot reach Dorvane: " + p.scriptingAdaptor->errorString().toStdString());

    // The way back from settings set aside: read once more and, when they read now, put back and
    // Dorvane started again on them (this session's settings are kept beside them, and nothing more is
    // saved over them).
    if (const auto& aside = p.prefs.movedAsideTo()) {
        const std::filesystem::path kept = *aside;
        QTimer::singleShot(0, [this, &p, kept] {
            const QString path = QString::fromStdString(kept.string());
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Dorvane"),
                            // TRANSLATORS: %1 is the file the unreadable settings were kept as; "Try Again"
                            // is the button of this box, and "dorvane --restore FILE" a command to type.
                            platform::qtr("Dorvane could not read its settings and started with the "
                                          "defaults. The unreadable file was kept as %1.\n\nTry Again "
                                          "reads it once more and, if it can be read now, puts it back "
                                          "and restarts Dorvane with it. Later, with Dorvane quit, "
                                          "\"dorvane --restore FILE\" puts it back too.")
                                .arg(path),
                            QMessageBox::Ok);
            QPushButton* again =
                box.addButton(platform::qtrc("button", "&Try Again"), QMessageBox::AcceptRole);
            box.setDefaultButton(QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            platform::runModal(box, platform::Modal::window);
            if (box.clickedButton() != again)
                return;
            const store::RestoreOutcome outcome = p.prefs.restoreFrom(kept);
            if (!outcome.restored) {
                QMessageBox refused(QMessageBox::Warning, QStringLiteral("Dorvane"),
                                    // TRANSLATORS: %1 says why the kept settings could not be put back.
                                    platform::qtr("%1. The file stays where it is, and Dorvane goes on "
                                                  "with the settings of this session.")
                                        .arg(QString::fromStdString(outcome.problem)),
                                    QMessageBox::Ok);
                refused.setTextFormat(Qt::PlainText);
                platform::runModal(refused, platform::Modal::window);
                return;
            }
            restart_ = true;
            QCoreApplication::exit(0);
        });
    }
    QTimer::singleShot(0, [this, &p] {
        p.openFiles(options_.files);
        if (!options_.macImport.isEmpty())
            p.controller.importMacPreferences(QFile::encodeName(options_.macImport).toStdString());
    });
    // A session that ends sends SIGTERM: leave the loop as Quit does, without its question, so the
    // settings being written still reach the disk.
    p.termination.emplace([&p](int signal) {
        p.log.line(std::string("Quitting on signal ") + ::strsignal(signal)); // NOLINT(concurrency-mt-unsafe)
        // Not quit(): that first asks every window to close, and the preferences window may refuse.
        QCoreApplication::exit(0);
    });
}

int DorvaneApplication::run() {
    return QApplication::exec();
}

void DorvaneApplication::stop() {
    // The settings put back must not be saved over: a restart leaves everything as it is.
    if (restart_)
        return;
    // A burst's last changes, saved and told to sync while everything they need is still there.
    parts_->controller.savePending();
}

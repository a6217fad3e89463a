// Dorvane: wires the Qt services into AppController and runs the event loop.

#include "alerts/AlertManager.h"
#include "app/AppController.h"
#include "app/AppFeatures.h"
#include "app/MenuCommands.h"
#include "app/ReminderEditing.h"
#include "app/TrayStatusMenu.h"
#include "app/UserNotices.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailNotifier.h"
#include "platform/qt/system/ClipboardQt.h"
#include "platform/qt/system/ClockQt.h"
#include "platform/qt/system/CredentialStoreQt.h"
#include "platform/qt/system/HotKeysQt.h"
#include "platform/qt/system/NetworkQt.h"
#include "platform/qt/system/PowerQt.h"
#include "platform/qt/system/PrinterQt.h"
#include "platform/qt/system/SchedulerQt.h"
#include "platform/qt/system/ScriptRunnerQt.h"
#include "platform/qt/system/SingleInstance.h"
#include "platform/qt/system/SoundQt.h"
#include "platform/qt/system/SyslogLog.h"
#include "platform/qt/system/UserIdentityQt.h"
#include "platform/qt/system/WorkspaceQt.h"
#include "platform/qt/tray/StatusItemQt.h"
#include "platform/qt/windows/AlertWindowQtFactory.h"
#include "platform/qt/windows/DialogsQt.h"
#include "platform/qt/windows/EditorWindowsQt.h"
#include "platform/qt/windows/ImageCodecQt.h"
#include "platform/qt/windows/PrintWindowQt.h"
#include "print/Printing.h"
#include "richtext/AttachmentScaling.h"
#include "store/PreferencesFile.h"
#include "sync/SyncNotices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTimer>

namespace {

// The platform's application object: the About panel, and quitting through the quit confirmation.
class ApplicationQt : public app::Application {
public:
    std::function<bool()> mayTerminate;

    void showAboutPanel() override {
        QMessageBox::about(
            nullptr, QStringLiteral("About Dorvane"),
            QStringLiteral("<b>Dorvane %1</b><p>Reminders with live countdowns in the system tray.</p>")
                .arg(QStringLiteral(DORVANE_VERSION)));
    }
    void terminate() override {
        if (!mayTerminate || mayTerminate())
            QCoreApplication::quit();
    }
};

// Windows that come in later versions: their menu commands reach them and say so.
class LaterPreferencesWindow : public app::PreferencesWindow {
public:
    explicit LaterPreferencesWindow(app::UserNotices& notices) : notices_(notices) {}
    void showTheWindow() override { notices_.notAvailable("Preferences"); }
    void importCalendarEvents() override { notices_.notAvailable("Import Calendar Events"); }

private:
    app::UserNotices& notices_;
};

QStringList filesToOpen(const QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reminders in the system tray"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Reminder files (.dorvane) to open."),
                                 QStringLiteral("[files...]"));
    parser.process(application);
    return parser.positionalArguments();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    QApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("dorvane"));
    QApplication::setQuitOnLastWindowClosed(false); // a tray program lives without windows

    const QStringList files = filesToOpen(application);
    platform::SingleInstance instance(platform::SingleInstance::defaultSocketPath());
    if (instance.handOver(files))
        return 0;

    platform::SyslogLog log;
    platform::ClockQt clock;
    platform::SchedulerQt scheduler(log);
    platform::DialogsQt dialogs(scheduler);
    store::PreferencesFile prefs(store::defaultPreferencesPath(), log);
    platform::CredentialStoreQt credentials(
        log, platform::EncryptedPasswordFile(platform::EncryptedPasswordFile::defaultFolder()));
    platform::PowerQt power(QDBusConnection::systemBus(), log);
    platform::WorkspaceQt workspace;
    platform::StatusItemQt statusItem(clock, scheduler, log);
    platform::HotKeysQt hotKeys(log);
    platform::ClipboardQt clipboard;

    // Features whose windows and services come later answer as if nothing were open or pending.
    platform::SoundQt sound(log);
    platform::AlertWindowQtFactory alertViews;
    alerts::AlertManager alerts({scheduler, dialogs, log, workspace, prefs, sound, alertViews});
    platform::NetworkQt network;
    platform::ScriptRunnerQt scripts(log);
    platform::UserIdentityQt identity;
    mail::CurlSmtpTransport smtp(scheduler);
    mail::MailConfig mailConfig;
    mailConfig.defaultSmsGatewayDomain = DORVANE_SMS_GATEWAY_DOMAIN;
    mail::MailNotifier mail(
        {scheduler, clock, prefs, log, dialogs, alerts, credentials, network, scripts, identity, smtp},
        mailConfig);
    cloudsync::NullSyncNotices sync;
    app::UserNotices notices(dialogs, log);
    LaterPreferencesWindow prefsWindow(notices);
    app::NullCalendarSide calendar;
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
                                   &oldRichTextScaler});
    trayMenu.setController(controller);
    editor.bind(controller);
    alerts.setReminderRemoval({[&](const std::string& uuid) -> std::optional<std::int64_t> {
                                   auto index = controller.queue().indexOfUUID(uuid);
                                   return index ? std::optional<std::int64_t>(*index) : std::nullopt;
                               },
                               [&](std::int64_t index) { controller.removeReminder(index); }});
    alerts.setRemindAgainHandler([&](const alerts::RemindAgainNotice& notice) {
        editor.remindAgain(notice.reminderMessage, notice.reminderRTFData);
    });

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
        for (const QString& path : paths)
            controller.applicationOpenFile(path.toStdString());
    };
    if (!instance.listen([&](const QStringList& paths) {
            workspace.bringToFront();
            openFiles(paths);
        }))
        log.line("Could not listen for other instances; a second start will run a second Dorvane");

    controller.init();

    if (const auto& aside = prefs.movedAsideTo()) {
        const QString kept = QString::fromStdString(aside->string());
        QTimer::singleShot(0, [kept] {
            QMessageBox::warning(nullptr, QStringLiteral("Dorvane"),
                                 QStringLiteral("Dorvane could not read its settings and started with the "
                                                "defaults. The unreadable file was kept as %1.")
                                     .arg(kept));
        });
    }
    QTimer::singleShot(0, [&] { openFiles(files); });
    return application.exec();
}

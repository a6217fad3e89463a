// Dorvane: reads the command line, makes sure this is the one Dorvane of the user, then runs the
// application's phases.

#include "CommandLine.h"
#include "DorvaneApplication.h"
#include "dates/UserFormats.h"
#include "i18n/Translate.h"
#include "platform/qt/system/GettextTranslator.h"
#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/system/SingleInstance.h"
#include "platform/qt/system/SoundQt.h"
#include "platform/qt/system/SyslogLog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    platform::SoundQt::nameStreams(); // before Qt Multimedia reads the environment
    // The user's language before any text is made, the command line's help among them.
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    i18n::bindCatalog(
        platform::GettextTranslator::localeFolder(programDir, QStringLiteral(DORVANE_INSTALL_PREFIX))
            .toStdString());
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    commandline::describeOptions(parser);
    const commandline::Options options = commandline::readOptions(parser, arguments);
    // A command for scripts talks to the running Dorvane and never starts a tray of its own.
    if (options.mode != commandline::Options::Mode::run)
        return commandline::runCommandLine(argc, argv, parser, options);

    // Dates follow the user's time locale (LC_TIME), not ICU's default, which follows the language.
    dates::setUserLocaleId(dates::timeLocaleFromEnvironment());
    QApplication application(argc, argv);
    platform::GettextTranslator::installOn(application);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    QApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("dorvane"));
    QApplication::setQuitOnLastWindowClosed(false); // a tray program lives without windows

    // Before anything reads or writes the settings: one Dorvane per user, or two would save over each
    // other and fire the same reminders twice.
    platform::SingleInstance instance(platform::SingleInstance::defaultFolder());
    switch (instance.claim(options.files, options.macImport)) {
    case platform::SingleInstance::Claim::instance:
        break;
    case platform::SingleInstance::Claim::handedOver:
        return 0;
    case platform::SingleInstance::Claim::noAnswer:
        // TRANSLATORS: %1 says why the running Dorvane could not be reached.
        std::fprintf(stderr, "dorvane: %s\n",
                     qPrintable(platform::qtr("%1; not starting a second copy").arg(instance.errorString())));
        return 1;
    }

    DorvaneApplication dorvane(options, instance);
    dorvane.construct();
    dorvane.load();
    dorvane.start();
    const int status = dorvane.run();
    dorvane.stop();
    if (dorvane.restartWanted()) {
        // Nothing is torn down first: the settings put back must not be saved over, and every descriptor
        // (the one-Dorvane lock, the bus) closes on exec, so the new Dorvane takes over cleanly.
        char* const again[] = {argv[0], nullptr};
        ::execv("/proc/self/exe", again);
        platform::SyslogLog log;
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        log.line(std::string("Could not start Dorvane again: ") + std::strerror(errno) +
                 "; start it to use the settings put back");
    }
    return status;
}

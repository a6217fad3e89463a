/*
 * Turns the command line into an Options value and carries out the modes that need no tray
 * program. The caller first lets the parser learn the options, then has the arguments read, and
 * hands the same parser and the result to the runner, which makes its own small Qt application.
 * Reading checks which options go together before it looks at their values, and the first thing
 * wrong ends it with a usage result that carries the message. Script commands leave here as a
 * filled command with any due time already absolute; putting a settings file back is done here,
 * under the one-Dorvane lock.
 */
#include "CommandLine.h"

#include "app/ScriptingTimes.h"
#include "dates/PlainDate.h"
#include "platform/qt/system/GettextTranslator.h"
#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/system/SingleInstance.h"
#include "store/PreferencesFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace commandline {

using platform::qtr;
using platform::qtrc;

namespace {

// TRANSLATORS: the text of "dorvane --help" between the usage line and the options, which the man page
// is made from: keep the layout (lines under 80 columns, the indented command lines and the blank lines),
// the options, WHEN, DURATION, STEP, TEXT, UUID and FILE as they are, and the quoted examples, which are
// what Dorvane reads.
const char* const kDescription = i18n::noop(R"(Reminders in the system tray.

Without a command, starts Dorvane, or brings the running Dorvane forward, and opens
the reminder files given.

Commands for scripts, answered by the running Dorvane over the session bus (bus name
org.dorvane.Dorvane, interface org.dorvane.Dorvane.Reminders); with no Dorvane
running, the command starts one:
  dorvane --new TEXT --at WHEN [--repeat STEP]
                                     a reminder at a time; prints its UUID
  dorvane --new TEXT --in DURATION [--repeat STEP]
                                     a reminder after a while; prints its UUID
  dorvane --edit UUID [--text TEXT] [--at WHEN | --in DURATION] [--repeat STEP]
                                     changes a reminder (one or more of these); with a
                                     new time it fires again then
  dorvane --list [--json]            every reminder: due date, repeat, fired, UUID, text
  dorvane --show-menu                opens the tray menu at the pointer (for a keyboard shortcut)
  dorvane --remove UUID              removes a reminder without a question

WHEN, in local time: "2026-12-24 18:00", "18:00" (the next 18:00: today if it is
still to come, else tomorrow), "today 18:00", "tomorrow 9:00"; or ISO 8601 with an
offset, "2026-12-24T18:00+01:00".
DURATION: whole numbers with the units w, d, h, m, s, largest first: "90s", "10m",
"1h30m", "2d".
STEP: "none", "hourly", "daily", "weekly", "monthly", "yearly", or whole numbers with
the units mo, w, d, h, m, largest first: "2h30m", "2w", "3mo".

Moving from a Mac:
  dorvane --import-mac FILE          shows what the Mac program's preferences file
                                     holds and takes it after a confirmation

Settings:
  dorvane --restore FILE             puts a settings file back (one Dorvane set aside
                                     as unreadable, say) once it reads; the settings
                                     it replaces are kept beside it. Quit Dorvane first.

Exit status: 0 done; 1 refused (by Dorvane, or Dorvane could not be reached);
2 bad usage.)");

// The user's text in a message, cut as the scripting interface cuts it.
QString quoted(const QString& text) {
    return QString::fromStdString(app::quotedInput(text.toStdString()));
}

// Starts from fresh Options, so a refusal never carries a half-filled command or file list from
// the reading it ends; only the mode and the message are set.
Options usage(QString problem) {
    Options o;
    o.mode = Options::Mode::usage;
    o.problem = std::move(problem);
    return o;
}

// Holds the one-Dorvane lock while the file is put back, so that no Dorvane starts meanwhile; a running
// one would save its own settings over the file, so it is refused (its own message about the file it
// set aside offers to try that file again).
int restoreSettings(const QString& file, QTextStream& out, QTextStream& err) {
    // Stays in scope to the end of the function: the claim must outlast the restore and its
    // messages, so don't move it into a narrower block.
    platform::SingleInstance instance(platform::SingleInstance::defaultFolder());
    // Only the answer that makes this process the one instance goes on; every other answer is
    // refused with the same message, before the settings file is touched.
    if (instance.claim({}, 0) != platform::SingleInstance::Claim::instance) {
        err << "dorvane: "
            << qtr("Dorvane is running and would save its own settings over the restored file; quit "
                   "it and run this again")
            << '\n';
        return platform::exitRefused;
    }
    // The same path that the running program opens its preferences from, so the restored file is
    // the one read at the next start.
    const std::filesystem::path settings = store::defaultPreferencesPath();
    const store::RestoreOutcome outcome =
        store::restorePreferencesFile(QFile::encodeName(file).toStdString(), settings);
    if (!outcome.restored) {
        // TRANSLATORS: %1 says why the settings file could not be put back.
        err << "dorvane: " << qtr("%1; nothing was changed").arg(QString::fromStdString(outcome.problem))
            << '\n';
        return platform::exitRefused;
    }
    // TRANSLATORS: %1 is the file given, %2 the settings file it was put back as.
    out << qtr("Settings restored from %1 to %2").arg(file, QString::fromStdString(settings.string()))
        << '\n';
    // Set only when there were settings to keep, so a restore that replaced nothing prints just
    // the first line.
    if (outcome.replacedKeptAs)
        // TRANSLATORS: %1 is the file the replaced settings were kept as.
        out << qtr("The settings they replaced were kept as %1")
                   .arg(QString::fromStdString(outcome.replacedKeptAs->string()))
            << '\n';
    return platform::exitDone;
}

} // namespace

// Has to run before readOptions: the parser reports an option it wasn't told about as an error.
// The names are repeated there as plain strings, so a renamed option must be changed in both
// places. Help and version are declared by hand like the rest, and answered in runCommandLine.
void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QString::fromStdString(i18n::translated(kDescription)));
    // Makes "-list" mean --list; by Qt's default it would be split into the single letters l, i, s
    // and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An entry with a value name, such as TEXT, takes the next word or what follows "=", and is a
    // parse error without either. An entry with no value name is a plain switch that takes no
    // value.
    parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, qtr("Shows this help.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, qtr("Shows the version.")},
        {QStringLiteral("new"), qtr("Adds a reminder with this text (with --at or --in)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("edit"),
         qtr("Changes the reminder with this UUID (with --text, --at, --in, "
             "--repeat)."),
         QStringLiteral("UUID")},
        {QStringLiteral("text"), qtr("With --edit: the reminder's new text."), QStringLiteral("TEXT")},
        {QStringLiteral("at"), qtr("When the reminder is due."), QStringLiteral("WHEN")},
        {QStringLiteral("in"), qtr("How long from now the reminder is due."), QStringLiteral("DURATION")},
        {QStringLiteral("repeat"), qtr("With --new or --edit: how often the reminder repeats."),
         QStringLiteral("STEP")},
        {QStringLiteral("list"), qtr("Lists the reminders.")},
        {QStringLiteral("show-menu"), qtr("Opens the tray menu at the pointer.")},
        {QStringLiteral("json"), qtr("With --list: as a JSON array.")},
        {QStringLiteral("remove"), qtr("Removes the reminder with this UUID."), QStringLiteral("UUID")},
        {QStringLiteral("autostart"), qtr("Started by the desktop at login.")},
        {QStringLiteral("restore"),
         qtr("Puts this settings file back in place, keeping the one it replaces."), QStringLiteral("FILE")},
        {QStringLiteral("import-mac"),
         qtr("Imports the Mac program's preferences file (binary or XML), after a confirmation."),
         QStringLiteral("FILE")},
    });
    // TRANSLATORS: the name of the reminder files given on the command line, in "dorvane --help": the
    // first as the argument's name in the list of arguments, the second in the usage line, in brackets
    // because the files may be left out, the dots because more than one may be given.
    parser.addPositionalArgument(qtrc("command line", "files"), qtr("Reminder files (.dorvane) to open."),
                                 qtrc("command line", "[files...]"));
}

// Uses parse() and not process(), which would print and exit on its own; here a failure comes back
// as a usage result. The order of the checks matters: later steps rely on combinations that
// earlier ones have already refused.
Options readOptions(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    Options o;
    // Help, and then version, win over every check of combinations below, so "--help --json" shows
    // the help. An unknown option still comes first, as parsing has failed by then.
    if (parser.isSet(QStringLiteral("help"))) {
        o.mode = Options::Mode::help;
        return o;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.mode = Options::Mode::version;
        return o;
    }
    // value() gives only the last of several, so without this check "--at 18:00 --at 19:00" would
    // quietly take 19:00. Switches such as --list are left out, since repeating them changes
    // nothing.
    const auto once = [&](const char* name) { return parser.values(QLatin1String(name)).size() <= 1; };
    for (const char* name : {"new", "edit", "text", "at", "in", "repeat", "remove", "import-mac", "restore"})
        if (!once(name))
            // TRANSLATORS: %1 is an option's name.
            return usage(qtr("--%1 may be given once").arg(QLatin1String(name)));
    if (parser.isSet(QStringLiteral("restore"))) {
        for (const char* other : {"new", "edit", "text", "repeat", "at", "in", "list", "json", "remove",
                                  "show-menu", "import-mac"})
            if (parser.isSet(QLatin1String(other)))
                return usage(qtr("--restore goes alone"));
        if (!parser.positionalArguments().isEmpty())
            return usage(qtr("--restore takes one settings file"));
        // "--restore=" counts as set but has an empty value, which the parser accepts; hence the
        // test of the value itself. The same holds for the other empty-value checks below.
        o.restoreFile = parser.value(QStringLiteral("restore"));
        if (o.restoreFile.isEmpty())
            return usage(qtr("--restore needs a file"));
        o.mode = Options::Mode::restore;
        return o;
    }
    const bool add = parser.isSet(QStringLiteral("new"));
    const bool edit = parser.isSet(QStringLiteral("edit"));
    const bool list = parser.isSet(QStringLiteral("list"));
    const bool remove = parser.isSet(QStringLiteral("remove"));
    const bool showMenu = parser.isSet(QStringLiteral("show-menu"));
    const bool at = parser.isSet(QStringLiteral("at"));
    const bool in = parser.isSet(QStringLiteral("in"));
    const bool text = parser.isSet(QStringLiteral("text"));
    const bool repeat = parser.isSet(QStringLiteral("repeat"));
    // Counts the commands given: none is fine and means starting Dorvane, one is a script command,
    // and --new with --list adds up to 2 and is refused.
    if (int(add) + int(edit) + int(list) + int(remove) + int(showMenu) > 1)
        return usage(qtr("choose one of --new, --edit, --list, --remove and --show-menu"));
    if ((at || in || repeat) && !add && !edit)
        return usage(qtr("--at, --in and --repeat go with --new or --edit"));
    if (text && !edit)
        return usage(qtr("--text goes with --edit (--new takes the text itself)"));
    if (parser.isSet(QStringLiteral("json")) && !list)
        return usage(qtr("--json goes with --list"));
    // No command, so the mode stays at its default, run. Stray --at, --in, --repeat, --text and
    // --json were refused above, so none of them is silently dropped here.
    if (!add && !edit && !list && !remove && !showMenu) {
        o.files = parser.positionalArguments();
        o.autostart = parser.isSet(QStringLiteral("autostart"));
        // Empty when the option is absent, and start() takes empty to mean no import. The isSet
        // test that follows tells "--import-mac=" apart from that.
        o.macImport = parser.value(QStringLiteral("import-mac"));
        if (parser.isSet(QStringLiteral("import-mac")) && o.macImport.isEmpty())
            return usage(qtr("--import-mac needs a file"));
        return o;
    }
    // Also catches a text left unquoted: "--new Buy milk --in 10m" gives the text "Buy" and a
    // leftover word "milk", which is refused instead of being lost.
    if (!parser.positionalArguments().isEmpty() || parser.isSet(QStringLiteral("import-mac")))
        return usage(qtr("a command for scripts takes no files"));

    o.mode = Options::Mode::script;
    if (showMenu) {
        o.command.kind = platform::ScriptCommand::Kind::showMenu;
        return o;
    }
    if (list) {
        o.command.kind = platform::ScriptCommand::Kind::list;
        o.command.json = parser.isSet(QStringLiteral("json"));
        return o;
    }
    if (remove) {
        o.command.kind = platform::ScriptCommand::Kind::remove;
        // Only surrounding spaces are removed and emptiness is tested; whether the UUID is well
        // formed or belongs to a reminder isn't checked here.
        o.command.uuid = parser.value(QStringLiteral("remove")).trimmed();
        if (o.command.uuid.isEmpty())
            return usage(qtr("--remove needs a UUID (see --list)"));
        return o;
    }
    if (add) {
        o.command.kind = platform::ScriptCommand::Kind::add;
        o.command.text = parser.value(QStringLiteral("new"));
        // Trimming is for the test alone: a text of nothing but spaces is refused, while any other
        // is passed on with its spaces as typed.
        if (o.command.text.trimmed().isEmpty())
            return usage(qtr("--new needs a text"));
        // Equal means both or neither, so this one test refuses "--new X" without a time as well
        // as one with two times.
        if (at == in)
            return usage(qtr("--new needs one of --at WHEN and --in DURATION"));
    } else {
        // Only --edit can get here, as the other commands have returned. Unlike --new, it may go
        // without a time, as long as something else changes.
        o.command.kind = platform::ScriptCommand::Kind::edit;
        o.command.uuid = parser.value(QStringLiteral("edit")).trimmed();
        if (o.command.uuid.isEmpty())
            return usage(qtr("--edit needs a UUID (see --list)"));
        if (!text && !at && !in && !repeat)
            return usage(qtr("--edit needs one or more of --text, --at, --in and --repeat"));
        if (at && in)
            return usage(qtr("give one of --at WHEN and --in DURATION"));
        if (text) {
            o.command.text = parser.value(QStringLiteral("text"));
            if (o.command.text.trimmed().isEmpty())
                return usage(qtr("--text needs a text"));
        }
    }
    // The parsed step is thrown away: this only refuses an unreadable one early, and the command
    // carries the text as it was typed.
    if (repeat) {
        o.command.repeat = parser.value(QStringLiteral("repeat"));
        if (!app::parseRepeat(o.command.repeat.toStdString()))
            // TRANSLATORS: %1 is what was given; the quoted examples are what Dorvane reads.
            return usage(qtr("cannot read the repeat step %1; write it as \"none\", \"daily\", "
                             "\"weekly\", \"2h30m\" or \"3mo\"")
                             .arg(quoted(o.command.repeat)));
    }
    // Reached without a time only by --edit, since --new was held to exactly one. The due fields
    // are then left unset.
    if (!at && !in)
        return o;
    // Read once, so that parsing and the check of the due date work from the same moment. Dividing
    // as double keeps the fraction: 1500 ms becomes 1.5 s.
    const plist::Date now =
        dates::dateWithTimeIntervalSince1970(double(QDateTime::currentMSecsSinceEpoch()) / 1000);
    plist::Date due;
    if (at) {
        const QString when = parser.value(QStringLiteral("at"));
        const auto date = app::parseWhen(when.toStdString(), now);
        if (!date)
            return usage(
                // TRANSLATORS: %1 is what was given; the quoted examples are what Dorvane reads.
                qtr("cannot read the time %1; write it as \"2026-12-24 18:00\", \"18:00\" "
                    "or \"tomorrow 9:00\"")
                    .arg(quoted(when)));
        // Said here in the user's words, not in the bus's.
        if (app::dueDateProblem(*date, now)) {
            // Chooses the wording only, as the date is already refused. A time before 1970 is
            // negative and one above the limit is past the last second of 9999 in UTC; both lie
            // outside the years. Anything between, such as yesterday, is told as past.
            const double unix = dates::timeIntervalSince1970(*date);
            return usage(unix < 0 || unix > 253402300799.0
                             ? qtr("the time %1 lies outside the years 1970 to 9999").arg(quoted(when))
                             : qtr("the time %1 is in the past").arg(quoted(when)));
        }
        due = *date;
    } else {
        const QString duration = parser.value(QStringLiteral("in"));
        const auto seconds = app::parseDuration(duration.toStdString());
        if (!seconds)
            return usage(
                // TRANSLATORS: %1 is what was given; the quoted examples are what Dorvane reads.
                qtr("cannot read the duration %1; write it as \"90s\", \"10m\", \"1h30m\" "
                    "or \"2d\"")
                    .arg(quoted(duration)));
        // Counted from the moment read above: if that was 1000.5 and the duration is "1h30m", 5400
        // seconds, the reminder is due at 6400.5.
        due = dates::dateWithTimeIntervalSince1970(dates::timeIntervalSince1970(now) + *seconds);
        if (app::dueDateProblem(due, now))
            return usage(qtr("the duration %1 ends after the year 9999").arg(quoted(duration)));
    }
    // Both --at and --in end as seconds since 1970, so a duration is fixed to the moment the
    // command was read, and a delay in reaching Dorvane doesn't shift it.
    o.command.hasDue = true;
    o.command.dueSeconds = dates::timeIntervalSince1970(due);
    return o;
}

// Everything but running Dorvane itself: help, version, bad usage and the commands for scripts.
int runCommandLine(int argc, char** argv, QCommandLineParser& parser, const Options& options) {
    // Must exist before the help text and the program's own path are asked for below, as Qt takes
    // both from the application object.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION));
    platform::GettextTranslator::installOn(application); // the help's "Usage:" and "Options:" are Qt's
    // Both streams are buffered and written out when they are destroyed at the return, so leaving
    // by std::exit from inside the switch would lose output.
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (options.mode) {
    case Options::Mode::help:
        out << parser.helpText();
        return platform::exitDone;
    case Options::Mode::version:
        out << "dorvane " << DORVANE_VERSION << '\n';
        return platform::exitDone;
    // Goes to the error stream, so a script that captures the output of --new or --list doesn't
    // take the complaint for a result.
    case Options::Mode::usage:
        err << "dorvane: " << options.problem << '\n'
            << qtr("Try 'dorvane --help' for more information.") << '\n';
        return platform::exitUsage;
    case Options::Mode::script:
        return platform::runScriptCommand(options.command, out, err, QCoreApplication::applicationFilePath());
    case Options::Mode::restore:
        return restoreSettings(options.restoreFile, out, err);
    // Running is the caller's part; if this mode is passed in all the same, nothing is printed and
    // the bad-usage status comes back.
    case Options::Mode::run:
        break;
    }
    return platform::exitUsage;
}

} // namespace commandline

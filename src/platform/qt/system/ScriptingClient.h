#pragma once

#include <QString>
#include <QTextStream>

namespace platform {

// One command of the command line, sent to the running Dorvane over the session bus.
struct ScriptCommand {
    enum class Kind { add, edit, list, remove, showMenu };
    Kind kind = Kind::list;
    QString text;          // add; edit when not null
    bool hasDue = false;   // edit: dueSeconds is given (add always has it)
    double dueSeconds = 0; // add, edit: since the Unix epoch
    QString repeat;        // add, edit: a repeat step when not null
    bool json = false;     // list
    QString uuid;          // edit, remove
};

// Exit codes of the command line.
enum ExitCode { exitDone = 0, exitRefused = 1, exitUsage = 2 };

// Sends the command; with no Dorvane on the bus, starts `program` (no arguments) detached from the
// caller (a session of its own, its standard streams on /dev/null, none of the caller's other files
// open), so a command in a pipe ends with its answer, and waits up to startWaitMs for it to answer. Writes
// results to out and reasons to err; returns the exit code.
int runScriptCommand(const ScriptCommand& command, QTextStream& out, QTextStream& err, const QString& program,
                     int startWaitMs = 20000);

} // namespace platform

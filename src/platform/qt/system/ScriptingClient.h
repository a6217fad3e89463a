#pragma once

#include <QString>
#include <QTextStream>

namespace platform {

// One command of the command line, sent to the running Dorvane over the session bus.
struct ScriptCommand {
    enum class Kind { add, list, remove, showMenu };
    Kind kind = Kind::list;
    QString text;          // add
    double dueSeconds = 0; // add: since the Unix epoch
    bool json = false;     // list
    QString uuid;          // remove
};

// Exit codes of the command line.
enum ExitCode { exitDone = 0, exitRefused = 1, exitUsage = 2 };

// Sends the command; with no Dorvane on the bus, starts `program` (no arguments) and waits up to
// startWaitMs for it to answer. Writes results to out and reasons to err; returns the exit code.
int runScriptCommand(const ScriptCommand& command, QTextStream& out, QTextStream& err, const QString& program,
                     int startWaitMs = 20000);

} // namespace platform

#pragma once

// Dorvane's command line: what it asks for, and everything but running Dorvane itself (help, version,
// bad usage and the commands for scripts, which talk to the running Dorvane over the session bus).

#include "platform/qt/system/ScriptingClient.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace commandline {

struct Options {
    enum class Mode { run, script, help, version, usage, restore };
    Mode mode = Mode::run;
    QStringList files;
    QString macImport;
    QString restoreFile;    // for Mode::restore
    bool autostart = false; // started by the desktop at login
    platform::ScriptCommand command;
    QString problem; // for Mode::usage
};

void describeOptions(QCommandLineParser& parser);
Options readOptions(QCommandLineParser& parser, const QStringList& arguments);
// For every mode but run: its own small application, and the exit status.
int runCommandLine(int argc, char** argv, QCommandLineParser& parser, const Options& options);

} // namespace commandline

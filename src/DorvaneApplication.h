#pragma once

// The running Dorvane: every part it is made of, built and started in phases whose order is written
// here once. main() claims the one instance, then calls construct, load, start, run and stop in turn.

#include "CommandLine.h"

#include <memory>

namespace platform {
class SingleInstance;
}

class DorvaneApplication {
public:
    DorvaneApplication(const commandline::Options& options, platform::SingleInstance& instance);
    ~DorvaneApplication();
    DorvaneApplication(const DorvaneApplication&) = delete;
    DorvaneApplication& operator=(const DorvaneApplication&) = delete;

    // The parts that are always there, built and bound to each other; nothing reads the settings yet
    // beyond loading the file, and nothing turned off is started.
    void construct();
    // The settings and the queue read, the tray shown (and the preferences window at a first start).
    void load();
    // The features the settings turn on, the bus and the other starts listened to, the files asked for.
    void start();
    // The event loop; its exit status.
    int run();
    // What is pending saved, unless the settings put back are to be started on instead.
    void stop();

    // After stop: Try Again put the settings back, and this process is to become a new Dorvane.
    bool restartWanted() const { return restart_; }

private:
    struct Parts;
    const commandline::Options options_;
    platform::SingleInstance& instance_;
    std::unique_ptr<Parts> parts_;
    bool restart_ = false;
};

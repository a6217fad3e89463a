#pragma once

#include "plist/Value.h"

namespace services {
class Workspace;
}

namespace scheduling {

// Runs a reminder's task: true for the no-task value, otherwise whether the workspace could start it
// (false for a script and for any unknown type). Throws plist::TypeError for a value of neither form.
// A web address without a scheme gets "http://"; one with any scheme ("https://", "mailto:") is opened
// as it stands.
bool doTask(const plist::Value& task, services::Workspace& workspace);

} // namespace scheduling

/*
 * Starts the action attached to a reminder by handing its path to the workspace call that matches
 * its numeric type. Web addresses are completed first when they carry no scheme.
 */
#include "scheduling/Tasks.h"

#include "platform/services/Workspace.h"

#include <cctype>
#include <string>

namespace scheduling {

namespace {

// "scheme:" per RFC 3986: a letter, then letters, digits, "+", "-" or ".".
bool hasScheme(const std::string& text) {
    const auto colon = text.find(':');
    // The cast matters because std::isalpha is undefined for negative char values, which bytes of
    // UTF-8 text can be.
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // "localhost:8080" is a host with a port, not a scheme.
    return !(colon + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[colon + 1])));
}

std::string webAddress(std::string path) {
    if (path.compare(0, 7, "http://") == 0 || hasScheme(path))
        return path;
    return "http://" + path;
}

} // namespace

bool doTask(const plist::Value& task, services::Workspace& workspace) {
    const plist::Dictionary& t = task.asDictionary();
    // Tested first because the no-task value need not hold a type or path, and reading those with
    // at() would throw.
    if (const plist::Value* nil = t.find("nil"); nil && nil->isString() && nil->asString() == "nil")
        return true;
    const std::int64_t type = t.at("type").asInteger();
    // Read before the switch, so the path must be present and a string even for an unknown type.
    const std::string path = t.at("path").asString();
    switch (type) {
    case 0:
        return workspace.openURL(webAddress(path));
    case 1:
        return workspace.openFileWithMusicPlayer(path);
    case 2:
        return workspace.openFile(path);
    case 3:
        return workspace.launchApplication(path);
    case 4:
        workspace.runScript(path); // errors of a script are not reported
        return false;
    default:
        return false;
    }
}

} // namespace scheduling

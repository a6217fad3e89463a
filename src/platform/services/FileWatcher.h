#pragma once

#include <functional>
#include <string>
#include <vector>

namespace services {

// Notices that files changed on disk. A burst of writes gives one notice, and a file replaced by a
// rename (as editors save) or deleted and written again stays watched under its path.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // The files to watch from now on, instead of the earlier ones; missing ones are watched for.
    virtual void watch(const std::vector<std::string>& paths) = 0;
    // Called on the main thread with the path of a watched file that changed.
    virtual void setChangeHandler(std::function<void(const std::string&)> handler) = 0;
};

} // namespace services

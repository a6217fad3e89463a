#include "calendar/CalendarPlugin.h"

#include <dlfcn.h>

namespace calendar {

std::unique_ptr<CalendarService> loadCalendarService(const std::string& path, const char* entry,
                                                     std::string& error) {
    // An absolute path only: a bare name would be looked for along the library path.
    if (path.empty() || path.front() != '/') {
        error = "no plugin at \"" + path + "\"";
        return nullptr;
    }
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    using Make = CalendarService* (*)();
    auto make = reinterpret_cast<Make>(dlsym(plugin, entry));
    if (!make) {
        error = path + " has no " + entry;
        dlclose(plugin);
        return nullptr;
    }
    return std::unique_ptr<CalendarService>(make());
}

} // namespace calendar

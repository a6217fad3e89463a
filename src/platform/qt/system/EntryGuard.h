#pragma once

#include "platform/services/Log.h"

#include <QAbstractButton>
#include <functional>
#include <initializer_list>
#include <utility>

namespace platform {

// Every call from Qt's event loop into our code (a menu row, a button, a hot key, a request on the
// single-instance socket, a D-Bus call, a timer) runs through guarded(): an exception stops there, is
// logged with what was running, and the loop goes on. What the work did before it threw stays done.

// Where failures are logged: set once at start, before the first event. Until then, standard error.
void setEntryLog(services::Log* log);

// True when the work returned normally.
bool guarded(const char* what, const std::function<void()>& work);
bool guarded(services::Log& log, const char* what, const std::function<void()>& work);

// Each button's clicks call its member of controller, guarded.
template <typename Controller>
void connectButtons(QObject* context, Controller& controller, const char* what,
                    std::initializer_list<std::pair<QAbstractButton*, void (Controller::*)()>> buttons) {
    for (const auto& [button, action] : buttons)
        QObject::connect(button, &QAbstractButton::clicked, context, [&controller, what, action = action] {
            guarded(what, [&] { (controller.*action)(); });
        });
}

// A handler that runs guarded, for the handlers the Qt classes keep (empty stays empty).
template <typename... Args>
std::function<void(Args...)> guardedHandler(const char* what, std::function<void(Args...)> handler) {
    if (!handler)
        return {};
    return [what, handler = std::move(handler)](Args... args) { guarded(what, [&] { handler(args...); }); };
}

} // namespace platform

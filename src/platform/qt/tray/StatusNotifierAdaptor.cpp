/*
 * Passes a StatusNotifierItem host's Activate and ContextMenu calls on to the StatusNotifierCalls
 * object, each only once acceptSignature has agreed to its arguments. The other three slots check
 * the signature and do nothing more.
 */
#include "platform/qt/tray/StatusNotifierAdaptor.h"

namespace platform {

StatusNotifierAdaptor::StatusNotifierAdaptor(DBusCallObject* parent, StatusNotifierCalls& calls,
                                             QString menuPath)
    : QDBusAbstractAdaptor(parent), context_(*parent), calls_(calls), menuPath_(std::move(menuPath)) {
    // Qt D-Bus can marshal the custom pixmap and tool tip types of the properties only once they
    // are registered.
    registerStatusNotifierTypes();
}

void StatusNotifierAdaptor::Activate(int x, int y) {
    if (acceptSignature(context_, "ii"))
        answerCall(context_, [&] {
            calls_.activate(x, y);
            return DBusCallResult{};
        });
}

void StatusNotifierAdaptor::ContextMenu(int x, int y) {
    if (acceptSignature(context_, "ii"))
        answerCall(context_, [&] {
            calls_.contextMenu(x, y);
            return DBusCallResult{};
        });
}

void StatusNotifierAdaptor::SecondaryActivate(int /*x*/, int /*y*/) {
    acceptSignature(context_, "ii");
}

void StatusNotifierAdaptor::Scroll(int /*delta*/, const QString& /*orientation*/) {
    acceptSignature(context_, "is");
}

void StatusNotifierAdaptor::ProvideXdgActivationToken(const QString& /*token*/) {
    acceptSignature(context_, "s");
}

} // namespace platform

/*
 * Puts the tray icon and its menu on the bus and keeps what a host reads there. start() exports
 * both objects, takes the service name and announces it to the watcher; the setters then store new
 * state and signal the change through the adaptor, which reads the state back through the
 * StatusNotifierCalls getters. Clicks from the host travel the other way, through contextMenu()
 * and the event loop to the menu request handler.
 */
#include "platform/qt/tray/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

namespace platform {

const QString StatusNotifierItem::kPath = QStringLiteral("/StatusNotifierItem");
const QString StatusNotifierItem::kInterface = QStringLiteral("org.kde.StatusNotifierItem");

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kPixmapSizes[] = {16, 22, 32, 48};

} // namespace

// The process id keeps the name apart from other processes' items: process 4321 asks for
// org.kde.StatusNotifierItem-4321-1. The adaptor is a child of object_, which deletes it, so
// adaptor_ is a plain pointer.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus)
    : bus_(std::move(bus)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())),
      menu_([this](const QDBusMessage& message) { return bus_.send(message); }),
      adaptor_(new StatusNotifierAdaptor(&object_, *this, DBusMenuExporter::kPath)) {}

StatusNotifierItem::~StatusNotifierItem() {
    stop();
}

bool StatusNotifierItem::start() {
    if (!bus_.isConnected())
        return false;
    // The objects are exported before the name is taken, so whoever sees the name appear finds
    // them already there.
    exported_ =
        bus_.registerObject(kPath, &object_, QDBusConnection::ExportAdaptors) &&
        bus_.registerObject(DBusMenuExporter::kPath, menu_.busObject(), QDBusConnection::ExportAdaptors);
    if (!exported_ || !bus_.registerService(serviceName_)) {
        stop();
        return false;
    }
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcherService, bus_,
                                                     QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, &object_,
                     [this] { registerWithWatcher(); });
    // A watcher that is already running causes no serviceRegistered, so the first registration is
    // made here.
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::stop() {
    // The service watcher goes first, and before the early return, so a panel that comes back can
    // no longer make a withdrawn item register again.
    watcher_.reset();
    if (!bus_.isConnected())
        return;
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(kPath);
    bus_.unregisterObject(DBusMenuExporter::kPath);
    exported_ = false;
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    bus_.asyncCall(call); // a watcher that refuses leaves the item where it was: nothing to undo
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    // Stored before the signal, because a host answers NewIcon by reading IconPixmap again. There
    // is no comparison with the old icon: each call sends the signal.
    icon_ = pixmaps(icon);
    emit adaptor_->NewIcon();
}

void StatusNotifierItem::setAttentionIcon(const QIcon& icon) {
    attentionIcon_ = pixmaps(icon);
    emit adaptor_->NewAttentionIcon();
}

void StatusNotifierItem::setNeedsAttention(bool needed) {
    if (needed == needsAttention_)
        return;
    needsAttention_ = needed;
    emit adaptor_->NewStatus(status());
}

QString StatusNotifierItem::status() const {
    return needsAttention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == toolTipTitle_ && text == toolTipText_)
        return;
    toolTipTitle_ = title;
    toolTipText_ = text;
    emit adaptor_->NewToolTip();
}

// With the item's own icon, as hosts that draw a tool tip show it beside the title.
SniToolTip StatusNotifierItem::toolTip() const {
    return {QString(), icon_, toolTipTitle_, toolTipText_};
}

void StatusNotifierItem::setMenuRequestHandler(std::function<void(int, int)> handler) {
    menuRequested_ = std::move(handler);
}

// After the reply: the menu's popup may run the event loop's first steps of its own.
void StatusNotifierItem::activate(int x, int y) {
    contextMenu(x, y);
}

void StatusNotifierItem::contextMenu(int x, int y) {
    // Queued on object_, so a request still waiting when object_ is destroyed is dropped. The
    // handler is looked up when the request runs, not when it arrives.
    QMetaObject::invokeMethod(
        &object_,
        [this, x, y] {
            if (menuRequested_)
                menuRequested_(x, y);
        },
        Qt::QueuedConnection);
}

SniPixmapList StatusNotifierItem::pixmaps(const QIcon& icon) {
    SniPixmapList list;
    for (int size : kPixmapSizes) {
        // The ratio of 1.0 makes the sizes real pixels on scaled screens too. A null icon gives
        // null images, which are skipped, so its list is empty.
        QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        // The image's own width and height are used because QIcon may return a smaller pixmap than
        // asked for. A full 16 by 16 image takes 1024 bytes.
        SniPixmap pixmap{image.width(), image.height(), QByteArray()};
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4)
                qToBigEndian(line[x], out);
        }
        list.append(pixmap);
    }
    return list;
}

} // namespace platform

#include "platform/qt/tray/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

namespace platform {

const QString StatusNotifierItem::kPath = QStringLiteral("/StatusNotifierItem");
const QString StatusNotifierItem::kInterface = QStringLiteral("org.kde.StatusNotifierItem");

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kPixmapSizes[] = {16, 22, 32, 48};

const char* const kIntrospection = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)xml";

} // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus)
    : MainThreadDBusObject(kIntrospection), bus_(std::move(bus)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())),
      menu_([this](const QDBusMessage& message) { return bus_.send(message); }) {
    registerStatusNotifierTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    stop();
}

bool StatusNotifierItem::start() {
    if (!bus_.isConnected())
        return false;
    exported_ = bus_.registerVirtualObject(kPath, this) &&
                bus_.registerVirtualObject(DBusMenuExporter::kPath, &menu_);
    if (!exported_ || !bus_.registerService(serviceName_)) {
        stop();
        return false;
    }
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcherService, bus_,
                                                     QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                     [this] { registerWithWatcher(); });
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::stop() {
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
    icon_ = pixmaps(icon);
    emitSignal("NewIcon");
}

void StatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_)
        return;
    toolTip_ = title;
    emitSignal("NewToolTip");
}

void StatusNotifierItem::emitSignal(const char* name) {
    if (exported_)
        bus_.send(QDBusMessage::createSignal(kPath, kInterface, QString::fromLatin1(name)));
}

SniPixmapList StatusNotifierItem::pixmaps(const QIcon& icon) {
    SniPixmapList list;
    for (int size : kPixmapSizes) {
        QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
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

QVariantMap StatusNotifierItem::properties() const {
    const QString title = QStringLiteral("Dorvane");
    return {{QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), QStringLiteral("dorvane")},
            {QStringLiteral("Title"), title},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconName"), QString()},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(icon_)},
            {QStringLiteral("OverlayIconName"), QString()},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(SniPixmapList{})},
            {QStringLiteral("AttentionIconName"), QString()},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(SniPixmapList{})},
            {QStringLiteral("AttentionMovieName"), QString()},
            {QStringLiteral("ToolTip"), QVariant::fromValue(SniToolTip{QString(), {}, toolTip_, QString()})},
            {QStringLiteral("ItemIsMenu"), true},
            {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(DBusMenuExporter::kPath))}};
}

// The menu is the whole interface: the host opens it on any click (ItemIsMenu), so the activation
// methods have nothing left to do.
void StatusNotifierItem::handle(const QDBusMessage& call) {
    static const QStringList kActivations{QStringLiteral("Activate"), QStringLiteral("SecondaryActivate"),
                                          QStringLiteral("ContextMenu"), QStringLiteral("Scroll"),
                                          QStringLiteral("ProvideXdgActivationToken")};
    QDBusMessage reply;
    if (call.interface() == kIntrospectableInterface)
        reply = answerIntrospection(call, introspect(kPath));
    else if (call.interface() == kPropertiesInterface)
        reply = answerPropertiesCall(call, kInterface, properties());
    else if (kActivations.contains(call.member()))
        reply = call.createReply();
    else
        reply =
            call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method ") + call.member());
    if (call.isReplyRequired() || reply.type() == QDBusMessage::ErrorMessage)
        bus_.send(reply);
}

} // namespace platform

#include "platform/qt/system/ClipboardQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

void ClipboardQt::setHtml(const std::string& html) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* data = new QMimeData; // the clipboard takes ownership
    data->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace platform

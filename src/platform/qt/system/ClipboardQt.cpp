/*
 * Puts a document on the desktop clipboard in two forms, HTML and plain text, both decoded as
 * UTF-8 by explicit length. Without a QGuiApplication it returns before asking for the clipboard.
 */
#include "platform/qt/system/ClipboardQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

void ClipboardQt::setStyledText(const std::string& html, const std::string& plainText) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    auto* data = new QMimeData; // the clipboard takes ownership
    data->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    data->setText(QString::fromUtf8(plainText.data(), static_cast<qsizetype>(plainText.size())));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace platform

#include "platform/qt/system/GettextTranslator.h"

#include "i18n/Translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr const char* kLayoutDirection = "QT_LAYOUT_DIRECTION";

// Qt's own classes (QPlatformTheme, QFileDialog, …) have their own translations in qtbase_<lang>.qm.
bool isQtContext(const char* context) {
    return context != nullptr && context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z';
}

} // namespace

QString GettextTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                     int n) const {
    if (sourceText == nullptr || *sourceText == '\0')
        return {};
    if (std::strcmp(sourceText, kLayoutDirection) == 0) {
        // TRANSLATORS: not shown: "RTL" in a right-to-left language (Arabic, Hebrew, …), mirroring
        // every window; otherwise "LTR".
        const std::string direction = i18n::translated(i18n::noop("QT_LAYOUT_DIRECTION"));
        return direction == kLayoutDirection ? QString() : QString::fromStdString(direction);
    }
    if (isQtContext(context))
        return {};
    const bool hasContext = disambiguation != nullptr && *disambiguation != '\0';
    std::string found;
    if (n >= 0) {
        // Qt's plural texts have one source text with %n; gettext still picks the language's form.
        found = hasContext ? i18n::trnc(disambiguation, sourceText, sourceText, n)
                           : i18n::trn(sourceText, sourceText, n);
        return QString::fromStdString(found);
    }
    found = hasContext ? i18n::trc(disambiguation, sourceText) : i18n::translated(sourceText);
    // Untranslated: a null answer lets Qt try the next translator, then keep the source text.
    if (found == sourceText)
        return {};
    return QString::fromStdString(found);
}

QString GettextTranslator::localeFolder(const QString& programDir, const QString& installPrefix) {
    const QString beside = QDir::cleanPath(programDir + QStringLiteral("/../share/locale"));
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(installPrefix + QStringLiteral("/share/locale"));
}

void GettextTranslator::installOn(QCoreApplication& application) {
    // Qt's button boxes and file dialogs, in the language gettext chose; our translator goes in last, so
    // it is asked first.
    auto* qt = new QTranslator(&application);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    QCoreApplication::installTranslator(new GettextTranslator(&application));
}

} // namespace platform

#include "platform/qt/system/GettextTranslator.h"

#include "i18n/Translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>
#include <clocale>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr const char* kLayoutDirection = "QT_LAYOUT_DIRECTION";

// Qt's own classes (QPlatformTheme, QFileDialog, …) have their own translations in qtbase_<lang>.qm.
bool isQtContext(const char* context) {
    return context != nullptr && context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z';
}

// The languages gettext takes the catalog's texts in, best first: LANGUAGE's list unless the messages'
// locale is C, then that locale. Qt's own texts follow the same choice, not a guess of their own.
QStringList messageLanguages() {
    // Only read, at start on the main thread.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr); // NOLINT(concurrency-mt-unsafe)
    if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        return {};
    QStringList names = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    names << QString::fromLatin1(messages);
    for (QString& name : names)
        name = name.section(QLatin1Char('@'), 0, 0); // qtbase_de_DE.UTF-8 falls back to qtbase_de by itself
    return names;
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
    QString beside = QDir::cleanPath(programDir + QStringLiteral("/../share/locale"));
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(installPrefix + QStringLiteral("/share/locale"));
}

QList<QTranslator*> GettextTranslator::installOn(QCoreApplication& application) {
    QList<QTranslator*> installed;
    // Qt's button boxes and file dialogs, in the language gettext chose; our translator goes in last, so
    // it is asked first.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& language : messageLanguages()) {
        auto* qt = new QTranslator(&application);
        if (qt->load(QStringLiteral("qtbase_") + language, folder)) {
            QCoreApplication::installTranslator(qt);
            installed << qt;
            break;
        }
        delete qt;
    }
    auto* ours = new GettextTranslator(&application);
    QCoreApplication::installTranslator(ours);
    installed << ours;
    return installed;
}

} // namespace platform

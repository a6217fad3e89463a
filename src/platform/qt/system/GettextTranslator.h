#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTranslator>

namespace platform {

// Answers Qt's translation calls from Dorvane's gettext catalog: the interface files' texts (uic's
// QCoreApplication::translate) and the layout direction. The class name uic passes as the context is
// not used, so a text means the same in every window; uic's disambiguation comment is the gettext
// context. Qt's own texts (its classes' contexts) are left to Qt's translations, installed before this.
class GettextTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Where the catalogs are: beside the program (bin/../share/locale, as in the build tree and any
    // relocated install), or else under the prefix it was built for.
    static QString localeFolder(const QString& programDir, const QString& installPrefix);
    // Qt's own translations for the user's language, then this translator, on the running application,
    // which owns them. Answers what was installed, first to last.
    static QList<QTranslator*> installOn(QCoreApplication& application);
};

} // namespace platform

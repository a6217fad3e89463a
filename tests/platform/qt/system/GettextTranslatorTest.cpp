#include "platform/qt/system/GettextTranslator.h"

#include "QtTestApplication.h"
#include "TemporaryFolder.h"
#include "i18n/Translate.h"
#include "ui_AlertWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr const char* kGerman = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: de\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "&Delete"
msgstr "&Löschen"

msgid "Reminder"
msgstr "Erinnerung"

msgctxt "verb"
msgid "Open"
msgstr "Öffnen"
)";

constexpr const char* kArabic = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: ar\n"
"Plural-Forms: nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;\n"

msgid "QT_LAYOUT_DIRECTION"
msgstr "RTL"

msgid "Reminder"
msgstr "تذكير"
)";

// A catalog of the test's own in the user's language, and the program's translators on the test's
// application, taken off again at the end so the other tests see English.
class TranslatedApplication : public ::testing::Test {
protected:
    void use(const char* language, const char* catalog) {
        const auto messages = folder / language / "LC_MESSAGES";
        std::filesystem::create_directories(messages);
        const auto po = folder / (std::string(language) + ".po");
        std::ofstream(po) << catalog;
        const std::string compile = std::string(DORVANE_MSGFMT) + " -c -o '" +
                                    (messages / "dorvane.mo").string() + "' '" + po.string() + "'";
        ASSERT_EQ(std::system(compile.c_str()), 0); // NOLINT(concurrency-mt-unsafe,cert-env33-c)
        ::setenv("LC_ALL", "C.UTF-8", 1);           // NOLINT(concurrency-mt-unsafe)
        ::setenv("LANGUAGE", language, 1);          // NOLINT(concurrency-mt-unsafe)
        i18n::bindCatalog(folder.path().string());
        installed = platform::GettextTranslator::installOn(testing_support::qtApplication());
    }
    void TearDown() override {
        for (QTranslator* translator : installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        ::unsetenv("LANGUAGE"); // NOLINT(concurrency-mt-unsafe)
    }
    testing_support::TemporaryFolder folder;
    QList<QTranslator*> installed;
};

TEST_F(TranslatedApplication, InterfaceFilesAndQtsOwnButtonsAreTranslated) {
    use("de", kGerman);
    QDialog dialog;
    Ui::AlertWindow view;
    view.setupUi(&dialog);
    EXPECT_EQ(view.deleteButton->text(), QStringLiteral("&Löschen"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Erinnerung"));
    // A text the catalog lacks stays English.
    EXPECT_EQ(view.okButton->text(), QStringLiteral("OK"));

    // Keyed by text whatever the window, with uic's disambiguation as the context.
    EXPECT_EQ(QCoreApplication::translate("AnyWindow", "&Delete"), QStringLiteral("&Löschen"));
    EXPECT_EQ(QCoreApplication::translate("AnyWindow", "Open", "verb"), QStringLiteral("Öffnen"));
    EXPECT_EQ(QCoreApplication::translate("AnyWindow", "Open"), QStringLiteral("Open"));

    // Qt's own texts come from Qt's translations in the same language.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(TranslatedApplication, RightToLeftCatalogMirrorsTheWindows) {
    use("ar", kArabic);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    QDialog dialog;
    Ui::AlertWindow view;
    view.setupUi(&dialog);
    EXPECT_TRUE(dialog.isRightToLeft());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("تذكير"));
    TearDown();
    installed.clear();
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(GettextTranslatorFolder, CatalogsBesideTheProgramComeFirst) {
    testing_support::TemporaryFolder tree;
    std::filesystem::create_directories(tree / "bin");
    const QString bin = QString::fromStdString((tree / "bin").string());
    EXPECT_EQ(platform::GettextTranslator::localeFolder(bin, QStringLiteral("/usr")),
              QStringLiteral("/usr/share/locale"));
    std::filesystem::create_directories(tree / "share/locale");
    EXPECT_EQ(platform::GettextTranslator::localeFolder(bin, QStringLiteral("/usr")),
              QString::fromStdString((tree / "share/locale").string()));
}

} // namespace

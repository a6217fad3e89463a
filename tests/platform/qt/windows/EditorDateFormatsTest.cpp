// The editors' date fields against the core's dates: the same text in every locale.

#include "QtTestApplication.h"
#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "platform/qt/windows/EditorWindowsQtDates.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(EditorDateFormats, PatternsBecomeQtDisplayFormats) {
    const std::pair<const char*, const char*> cases[] = {
        {"EEE M/d/yyyy hh:mm a", "ddd M/d/yyyy hh:mm Ap"},
        {"EEEE, d. MMMM y, HH:mm", "dddd, d. MMMM yyyy, HH:mm"},
        {"EEE, d.M.yyyy, HH:mm", "ddd, d.M.yyyy, HH:mm"},
        {"yy/MM/dd H:mm:ss", "yy/MM/dd H:mm:ss"},
        {"h 'o''clock' a", "h' o''clock 'Ap"}, // quoted text, a quote inside
        {"d 'de' MMMM", "d' de 'MMMM"},        // letters in quotes stay quoted
        {"yyyy\u5e74M\u6708d\u65e5(EEE) H:mm", "yyyy\u5e74M\u6708d\u65e5(ddd) H:mm"},
        {"it's", "'s'"},          // an unterminated quote runs to the end
        {"d.M.y G", "d.M.yyyy "}, // no era in an edited field
        {"B h:mm", "Ap h:mm"},
    };
    for (const auto& [pattern, format] : cases)
        EXPECT_EQ(platform::qtDisplayFormat(pattern), QString::fromUtf8(format)) << pattern;
}

class UserLocale : public ::testing::Test {
protected:
    void TearDown() override { dates::setUserLocaleId({}); }
};

// The field's text is what the menu writes for the same instant, names and digits included. Qt's
// names and ICU's both come from the Unicode locale data; every weekday, morning and evening, in the
// locales we translate for, shows that they agree.
TEST_F(UserLocale, TheEditorShowsWhatTheMenuShows) {
    testing_support::qtApplication();
    const char* const locales[] = {"en_US", "en_GB", "en_AU", "de_DE", "fr_FR", "es_ES", "it_IT",
                                   "pt_BR", "nl_NL", "pl_PL", "ru_RU", "ja_JP", "ar_EG", "zh_CN"};
    for (const char* id : locales) {
        for (int day = 3; day <= 9; ++day) {
            for (int hour : {9, 21}) {
                const QDateTime shown(QDate(2025, 3, day), QTime(hour, 5));
                const plist::Date instant = platform::fromDateTime(shown);
                dates::setUserLocaleId(id);
                const struct {
                    dates::DateStyle style;
                    QString format;
                } fields[] = {{dates::DateStyle::dateAndTime, platform::editorDateTimeFormat()},
                              {dates::DateStyle::date, platform::editorDateFormat()},
                              {dates::DateStyle::time, platform::editorTimeFormat()}};
                for (const auto& field : fields) {
                    QDateTimeEdit edit;
                    edit.setLocale(platform::editorLocale());
                    edit.setDisplayFormat(field.format);
                    edit.setDateTime(shown);
                    const std::string core =
                        dates::dateStringWithFormat(instant, dates::userDatePattern(field.style));
                    EXPECT_EQ(edit.text().toStdString(), core) << id << " " << field.format.toStdString();
                }
            }
        }
    }
}

} // namespace

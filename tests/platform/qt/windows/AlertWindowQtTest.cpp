/*
 * Opens alerts and error panels through the real alert manager, with fakes for its services, and
 * checks the Qt widgets that come of it. A request goes to the manager, which gets its window from
 * the Qt factory; the tests find the controls by object name, read or click them, and then look at
 * the manager's lists and counts for the way back. One styled text with a picture serves twice:
 * set directly on a document, and archived inside an alert request. The Qt application has to
 * exist before the first window is opened.
 */
#include "platform/qt/windows/AlertWindowQt.h"

#include "AlertManagerFakes.h"
#include "QtTestApplication.h"
#include "platform/qt/windows/AlertPanelQt.h"
#include "platform/qt/windows/AlertWindowQtFactory.h"
#include "platform/qt/windows/RichTextDocument.h"
#include "richtext/AttributedStringArchive.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// QImage writes into the byte array through the buffer, which must be open for writing before
// save(). The size passed in comes back in the test that reads the shown picture, where 40 by 30
// proves that this very image was decoded.
plist::Data pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return plist::Data(bytes.begin(), bytes.end());
}

// "Hello " in bold red Helvetica 18, then a picture.
richtext::AttributedString styledWithPicture() {
    richtext::Attributes bold;
    bold[richtext::kFontAttribute] = richtext::Font{{"Helvetica-Bold", 18, 16}, {}};
    bold[richtext::kColorAttribute] = richtext::Color{{1, 0, 0, 1}, {}};
    richtext::Attributes picture;
    picture[richtext::kAttachmentAttribute] = richtext::Attachment{{"dot.png", pngBytes(40, 30)}, {}};
    // Two runs with attributes of their own: the picture needs a character to hang on, so one
    // attachment character follows the words.
    richtext::AttributedString text(u"Hello ", bold);
    text.append(std::u16string(1, richtext::kAttachmentCharacter), picture);
    return text;
}

// Pure red on a light background is drawn a little darker, so that it reads (4.5:1); it stays red.
bool isRed(const QColor& c) {
    // On white, pure red reaches about 4.0:1, short of the 4.5:1 asked for, so the drawn colour
    // cannot be expected to be exactly 255. A floor of 200 leaves room for the darkening, while
    // green and blue must stay near zero.
    return c.red() > 200 && c.green() < 30 && c.blue() < 30;
}

// The defaults mean "not found", so a document with neither the words nor a picture fails the
// checks without further handling.
struct Found {
    bool boldRed = false;
    QString imageName;
};

// Walks each block and, within it, each fragment, a stretch of text in one format. Bold, red and
// 18 points must meet on the one fragment that reads exactly "Hello "; words split over two
// formats would not count. With several pictures the last name is kept.
Found inspect(const QTextDocument& document) {
    Found found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                found.imageName = f.toImageFormat().name();
            else if (it.fragment().text() == QLatin1String("Hello ") && f.fontWeight() == QFont::Bold &&
                     isRed(f.foreground().color()) && f.fontPointSize() == 18)
                found.boldRed = true;
        }
    return found;
}

TEST(AlertWindowQt, TheStyledTextShowsItsStylesAndPictures) {
    qtApplication();
    QTextDocument document;
    platform::setDocumentText(document, styledWithPicture());
    const Found found = inspect(document);
    EXPECT_TRUE(found.boldRed);
    ASSERT_FALSE(found.imageName.isEmpty());
    // The name in the image format is the key under which the document holds the picture. Its size
    // shows that the data was decoded and stored under that name, not merely referred to.
    const QImage shown =
        document.resource(QTextDocument::ImageResource, QUrl(found.imageName)).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(40, 30));
}

// The fakes supply the services, the manager and the factory are real. The tests derive from this
// class, so they use the fakes' members directly.
class AlertWindowQtTest : public ::testing::Test, protected AlertManagerFakes {
protected:
    AlertWindowQtTest() {
        qtApplication();
        sound.addResource("round_pop_click.wav");
    }
    // Runs before the members are destroyed, so work still posted to the scheduler finds the
    // manager and its windows alive.
    ~AlertWindowQtTest() override { scheduler.runPosted(); }

    // Several tests read the returned window after its alert has closed, so closing must hide the
    // window and not destroy it within the same call.
    platform::AlertWindowQt& open(alerts::AlertRequest request) {
        manager.openAlert(request);
        return dynamic_cast<platform::AlertWindowQt&>(*manager.alertWindows().back()->view());
    }
    template <class T> static T& child(QWidget& window, const char* name) {
        // Both type and object name must match: a widget of another class under the same name
        // counts as missing.
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Declared ahead of the manager, which is built from it and is destroyed before it.
    platform::AlertWindowQtFactory views;
    alerts::AlertManager manager{services(views)};
};

TEST_F(AlertWindowQtTest, OneTimeAlertShowsItsFieldsAboveOtherWindows) {
    // The flags after the date are e-mail, SMS and repeating. E-mail and SMS differ on purpose, so
    // that two boxes wired the wrong way round would be noticed.
    auto& window = open({"Call the dentist", {}, plist::Date{352433100.0}, false, true, false, "", "u1"});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(child<QLabel>(window, "dateField").text(), QStringLiteral("Friday, March 02, 2012 09:05 PM"));
    EXPECT_EQ(child<QTextBrowser>(window, "reminderView").toPlainText(), QStringLiteral("Call the dentist"));
    EXPECT_FALSE(child<QCheckBox>(window, "emailBox").isChecked());
    EXPECT_TRUE(child<QCheckBox>(window, "smsBox").isChecked());
    EXPECT_TRUE(child<QPushButton>(window, "remindAgainButton").isVisible());
    EXPECT_FALSE(child<QPushButton>(window, "deleteButton").isVisible());
    EXPECT_FALSE(child<QLabel>(window, "resecheduledField").isVisible());
    // The click is handled at once: the alert is gone from the count with no event loop run.
    child<QPushButton>(window, "okButton").click();
    EXPECT_EQ(manager.openAlertCount(), 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AlertWindowQtTest, RepeatingAlertOffersDeleteAndSaysItWasRescheduled) {
    // The sixth field, true here, marks a repeating alert. It swaps Remind Again for Delete and
    // brings up the line about rescheduling.
    auto& window = open({"Water the plants", {}, plist::Date{0}, false, false, true, "", "u2"});
    EXPECT_FALSE(child<QPushButton>(window, "remindAgainButton").isVisible());
    EXPECT_TRUE(child<QPushButton>(window, "deleteButton").isVisible());
    EXPECT_TRUE(child<QLabel>(window, "resecheduledField").isVisible());
    EXPECT_FALSE(child<QToolButton>(window, "snoozeButton").isVisible());
}

TEST_F(AlertWindowQtTest, SnoozeMenuOffersTheFourChoicesAndTheChosenOneClosesTheAlert) {
    std::vector<alerts::SnoozeNotice> snoozes;
    manager.setSnoozeHandler([&](const alerts::SnoozeNotice& n) { snoozes.push_back(n); });
    auto& window = open({"Tea", {}, plist::Date{0}, true, false, false, "", "u4"});
    auto& button = child<QToolButton>(window, "snoozeButton");
    EXPECT_TRUE(button.isVisible());
    ASSERT_NE(button.menu(), nullptr);
    QStringList titles;
    for (QAction* action : button.menu()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"In 5 Minutes", "In 15 Minutes", "In 1 Hour", "Tomorrow Morning"}));
    // Ticked after the window opened, while the request said false. The notice below must carry
    // the state of the boxes when the choice is made: SMS from this tick, e-mail from the request.
    child<QCheckBox>(window, "smsBox").setChecked(true);
    // Index 1 is the second title, "In 15 Minutes", which has to arrive as fifteenMinutes.
    button.menu()->actions().at(1)->trigger();
    QCoreApplication::processEvents(); // the choice is taken once the menu's own loop is over
    ASSERT_EQ(snoozes.size(), 1u);
    EXPECT_EQ(snoozes[0].when, alerts::Snooze::fifteenMinutes);
    EXPECT_EQ(snoozes[0].reminderMessage, "Tea");
    EXPECT_TRUE(snoozes[0].smsState);
    EXPECT_TRUE(snoozes[0].emailState);
    EXPECT_EQ(manager.openAlertCount(), 0);
    EXPECT_TRUE(manager.alertWindows().empty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AlertWindowQtTest, ClosingFromTheTitleBarActsAsOk) {
    auto& window = open({"a", {}, plist::Date{0}, false, false, false, "", "u3"});
    // The cast picks QWidget's own close(), which sends the close event that a click in the title
    // bar would.
    static_cast<QWidget&>(window).close();
    EXPECT_EQ(manager.openAlertCount(), 0);
    EXPECT_TRUE(manager.alertWindows().empty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AlertWindowQtTest, StyledTextWithItsPictureIsShown) {
    // The plain message is "Hello" without the space and the archived text is "Hello ". Since
    // inspect() wants the space, finding it proves that the archive was shown and not the plain
    // message.
    auto& window = open({"Hello", richtext::encodeAttributedString(styledWithPicture()), plist::Date{0},
                         false, false, false, "", "u4"});
    const Found found = inspect(*child<QTextBrowser>(window, "reminderView").document());
    EXPECT_TRUE(found.boldRed);
    EXPECT_FALSE(found.imageName.isEmpty());
}

TEST_F(AlertWindowQtTest, ErrorPanelShowsTheMessageAsPlainText) {
    manager.openErrorPanel("<b>Could not send</b>");
    auto& panel = dynamic_cast<platform::AlertPanelQt&>(*manager.alertPanelWindows().back()->view());
    EXPECT_EQ(child<QLabel>(panel, "errorField").text(), QStringLiteral("<b>Could not send</b>"));
    // text() gives back the raw string in either format, so the check above alone would pass even
    // if the tags were drawn as markup.
    EXPECT_EQ(child<QLabel>(panel, "errorField").textFormat(), Qt::PlainText);
    child<QPushButton>(panel, "closeButton").click();
    EXPECT_TRUE(manager.alertPanelWindows().empty());
}

// The server's own words go into a box of their own that scrolls, however long they are.
TEST_F(AlertWindowQtTest, ErrorPanelDetailScrollsInABoxOfItsOwn) {
    QString detail;
    // Forty lines, against the limit of twenty line heights below: a box that grew with its text
    // would fail.
    for (int i = 0; i < 40; ++i)
        detail += QStringLiteral("550-5.7.1 line %1 of a long refusal\n").arg(i);
    // The blank line is the divide: what stands before it goes into the headline label, what
    // follows into the scrolling box.
    manager.openErrorPanel("Error Sending Mail Message: Message not sent: the mail server refused the "
                           "message.\n\n" +
                           detail.toStdString());
    auto& panel = dynamic_cast<platform::AlertPanelQt&>(*manager.alertPanelWindows().back()->view());
    EXPECT_EQ(
        child<QLabel>(panel, "errorField").text(),
        QStringLiteral("Error Sending Mail Message: Message not sent: the mail server refused the message."));
    auto& box = child<QPlainTextEdit>(panel, "detailField");
    // isHidden() tells whether the box itself was hidden, whatever the state of the panel around
    // it.
    EXPECT_FALSE(box.isHidden());
    EXPECT_TRUE(box.toPlainText().startsWith(QStringLiteral("550-5.7.1 line 0 of")));
    EXPECT_LT(box.height(), 20 * box.fontMetrics().lineSpacing()) << "a few lines high";
    EXPECT_GT(box.verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    // Closed before the next panel is opened, so that one panel is up at a time and back() is the
    // new one.
    child<QPushButton>(panel, "closeButton").click();

    manager.openErrorPanel("Only a sentence.");
    auto& plain = dynamic_cast<platform::AlertPanelQt&>(*manager.alertPanelWindows().back()->view());
    // Without a blank line there is no detail, and the empty box must not take up room.
    EXPECT_TRUE(child<QPlainTextEdit>(plain, "detailField").isHidden());
}

} // namespace

/*
 * Drives a live rich-text editor with pasted, dropped, typed and programmatic edits, then checks
 * the attributed text it gives back, the pictures' sizes and names, the keyboard focus and the
 * drawn pixels. The fixture shows the editor in a window above a line edit. Tests fill a QMimeData
 * and hand it to paste(), which also runs the event loop, then read the result through
 * attachments(). Pictures are scaled in a step that runs from the event loop, so an edit made
 * without paste() needs processEvents() before its final picture can be seen.
 */
#include "platform/qt/windows/ReminderTextEdit.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/windows/ImageCodecQt.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace richtext;

namespace {

// The fill colour matters: the drawing test below searches the screenshot for exactly this colour,
// and PNG, being lossless, keeps it. The bytes are declared before the buffer because the buffer
// writes into them.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Decodes the stored bytes, so it measures the picture that was really kept. Bytes that do not
// decode give 0 x 0.
QSize sizeOf(const Attachment& attachment) {
    return QImage::fromData(attachment.contents.data(), static_cast<int>(attachment.contents.size())).size();
}

// Pasting and dropping both end in the view's mime-data handlers; tests call them directly.
class ExposedTextEdit : public platform::ReminderTextEdit {
public:
    using ReminderTextEdit::canInsertFromMimeData;
    using ReminderTextEdit::insertFromMimeData;
    using ReminderTextEdit::ReminderTextEdit;
};

// An editor in a window beside the date field that Tab moves to.
class ReminderTextEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApplication();
        // The layout belongs to the window, and adding the widgets gives them the window as
        // parent, so the raw pointers below are never deleted by hand.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new ExposedTextEdit(codec, log);
        dateField = new QLineEdit;
        layout->addWidget(editor);
        layout->addWidget(dateField);
        // At 500 the limit of 300 decides, since 95 % of the view would be 475.
        setEditorWidth(500);
        window.show();
    }

    // The fixed size keeps the layout from stretching the editor, so the width that pictures are
    // measured against is the one asked for. The window then shrinks or grows around it.
    void setEditorWidth(int width) {
        editor->setFixedSize(width, 200);
        window.adjustSize();
    }

    // The attachments of the text, in order.
    std::vector<Attachment> attachments() {
        std::vector<Attachment> out;
        AttributedString text = editor->attributedString();
        // Goes by character, and a picture takes up one character, so two equal pictures side by
        // side give two entries.
        for (std::size_t i = 0; i < text.length(); ++i)
            if (auto it = text.attributesAt(i).find(kAttachmentAttribute); it != text.attributesAt(i).end())
                out.push_back(std::get<Attachment>(it->second));
        return out;
    }

    // Asks first and inserts second, the order in which Qt's own paste does it. The event loop
    // runs last so that the delayed scaling is done by the time a test looks at the text.
    void paste(QMimeData& data) {
        EXPECT_TRUE(editor->canInsertFromMimeData(&data));
        editor->insertFromMimeData(&data);
        QCoreApplication::processEvents();
    }

    // Delivers the key straight to the editor, whichever widget has the focus. Tab carries the
    // text "\t" as a real key press does, with or without a modifier; other keys are sent without
    // text.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Tab ? "\t" : "");
        QCoreApplication::sendEvent(editor, &event);
    }

    // Members are initialised in the order they are declared, and a QWidget cannot be made without
    // an application. SetUp() would be too late, because the window already exists by then.
    bool applicationReady = (testing_support::qtApplication(), true); // before any widget
    // Members are destroyed in reverse order, so the window takes the editor with it before the
    // codec and the log that the editor was given go away.
    platform::ImageCodecQt codec;
    testing_support::RecordingLog log;
    QWidget window;
    ExposedTextEdit* editor = nullptr;
    QLineEdit* dateField = nullptr;
};

} // namespace

// The name tells whether the bytes were made anew: a scaled picture is stored as image.jpg, while
// one that fits keeps its PNG bytes and the name image.png.
TEST_F(ReminderTextEditTest, PastedPicturesWiderThanTheViewAllowsAreScaled) {
    struct Case {
        int viewWidth;
        QSize pasted;
        QSize kept;
        const char* name;
    };
    // The first case shrinks to a quarter, 1200 to 300 and 800 to 200. In the second, 95 % of 200
    // is below 300, so the view's width decides.
    const Case cases[] = {
        {500, {1200, 800}, {300, 200}, "image.jpg"}, // at most 300 wide
        {200, {1200, 800}, {190, 127}, "image.jpg"}, // 95 % of the view: 190 x 126.67
        {500, {300, 100}, {300, 100}, "image.png"},  // exactly the limit: kept as it came
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewWidth);
        // Without this the picture of the case before would still be there and be counted too.
        editor->clear();
        setEditorWidth(c.viewWidth);
        QMimeData data;
        data.setData("image/png", pngOf(c.pasted.width(), c.pasted.height()));
        paste(data);
        std::vector<Attachment> found = attachments();
        // An assertion, because reading found[0] from an empty list would be undefined.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].fileName, c.name);
        EXPECT_EQ(sizeOf(found[0]), c.kept);
    }
}

TEST_F(ReminderTextEditTest, ScalesPicturesThatArriveByAnyEdit) {
    // A picture brought in by a program (or by undo), not by pasting, is scaled after that edit.
    QMimeData data;
    // 800 x 400 shrinks by 3/8 to 300 x 150.
    data.setImageData(QImage::fromData(pngOf(800, 400)));
    AttributedString text(u"before ");
    editor->setAttributedString(text);
    // textCursor() returns a copy, so moving it has no effect on the editor until it is set back.
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    paste(data); // image data only, no bytes: drawn to bytes first
    std::vector<Attachment> found = attachments();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(sizeOf(found[0]), QSize(300, 150));

    Attachment wide;
    wide.fileName = "wide.png";
    QByteArray bytes = pngOf(600, 600);
    wide.contents.assign(bytes.begin(), bytes.end());
    AttributedString withPicture(u"x");
    // A picture is one placeholder character with the attachment as its attribute. The "x" before
    // it puts the picture at index 1, so that the range tried below can miss it.
    withPicture.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, wide}});
    editor->setAttributedString(withPicture);
    EXPECT_EQ(attachments()[0].fileName, "wide.png"); // not inside the edit itself
    editor->scaleAttachmentsIn(0, 1);                 // a range without it changes nothing
    EXPECT_EQ(attachments()[0].fileName, "wide.png");
    // Only now does the waiting step run: 600 x 600 becomes 300 x 300, and the new bytes bring the
    // name image.jpg in place of wide.png.
    QCoreApplication::processEvents();
    EXPECT_EQ(attachments()[0].fileName, "image.jpg");
    EXPECT_EQ(sizeOf(attachments()[0]), QSize(300, 300));
}

TEST_F(ReminderTextEditTest, DroppedImageFilesBecomeAttachmentsAndOtherFilesTheirPath) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString picture = folder.filePath("cat.png");
    QString notes = folder.filePath("notes.txt");
    {
        // The files live in a scope of their own so that they are closed, and their bytes written
        // out, before the editor reads them.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(40, 30));
        QFile other(notes);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("plain words");
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(notes)});
    paste(data);
    std::vector<Attachment> found = attachments();
    // Only the picture becomes an attachment. At 40 x 30 it is below the limit, so it keeps its
    // file name and size.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fileName, "cat.png");
    EXPECT_EQ(sizeOf(found[0]), QSize(40, 30));
    // The path itself goes in as text after the picture, not the words inside the file.
    EXPECT_TRUE(editor->toPlainText().endsWith(notes));
}

TEST_F(ReminderTextEditTest, APictureThatCannotBeDecodedStaysAsItCame) {
    QMimeData data;
    // The hex escape ends before the "P", which is not a hex digit, so the first byte is 0x89. The
    // view has to accept the data by its format alone, as paste() expects.
    data.setData("image/png", "\x89PNG but broken");
    paste(data);
    std::vector<Attachment> found = attachments();
    ASSERT_EQ(found.size(), 1u);
    // With no size to scale by, the bytes and the name have to come through untouched.
    EXPECT_EQ(std::string(found[0].contents.begin(), found[0].contents.end()), "\x89PNG but broken");
    EXPECT_EQ(found[0].fileName, "image.png");
}

// Spreadsheets, for one, offer copied cells both as text and as a picture. The text wins and the
// picture is left out altogether.
TEST_F(ReminderTextEditTest, TextWithAPictureOfItselfIsPastedAsText) {
    QMimeData data;
    data.setText("a table");
    data.setData("image/png", pngOf(500, 100));
    paste(data);
    EXPECT_TRUE(attachments().empty());
    EXPECT_EQ(editor->toPlainText(), "a table");
}

TEST_F(ReminderTextEditTest, TabMovesOnAndCtrlTabTypesATab) {
    // Qt gives a widget the focus only in an active window, and the window system activates it in
    // its own time, hence the wait.
    window.activateWindow();
    ASSERT_TRUE(testing_support::runUntil([&] { return window.isActiveWindow(); }));
    editor->setFocus();
    editor->setPlainText("ab");
    QTextCursor cursor = editor->textCursor();
    // Between the two letters, so the result also shows that the tab goes in at the cursor.
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "a\tb");
    // Has to be on still after Ctrl+Tab, or the plain Tab below would type a second tab instead of
    // moving to the date field.
    EXPECT_TRUE(editor->tabChangesFocus());
    press(Qt::Key_Tab);
    EXPECT_EQ(editor->toPlainText(), "a\tb");
    EXPECT_TRUE(dateField->hasFocus());
}

TEST_F(ReminderTextEditTest, CrazyTextRestylesTheSelectionAndKeepsIt) {
    Attachment picture;
    picture.fileName = "cat.png";
    QByteArray bytes = pngOf(10, 10);
    picture.contents.assign(bytes.begin(), bytes.end());
    // The indices are a 0, b 1, the picture 2, c 3, d 4, e 5 and "!" 6.
    AttributedString text(u"ab");
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, picture}});
    text.append(u"cde!");
    editor->setAttributedString(text);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    // KeepAnchor leaves the other end at 0, so the selection covers indices 0 to 5 and stops short
    // of the "!".
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);

    // A fixed seed makes the choice of fonts the same on each run.
    std::mt19937 random(3);
    editor->crazyText({"First", "Second", "Third"}, random);
    EXPECT_EQ(editor->textCursor().selectionStart(), 0);
    EXPECT_EQ(editor->textCursor().selectionEnd(), 6);
    // One line for the one picture selected, and nothing else logged by the steps before.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Ignoring attachment for crazy text conversion."});
    AttributedString after = editor->attributedString();
    EXPECT_EQ(after.text(), text.text());
    EXPECT_EQ(std::get<Attachment>(after.attributesAt(2).at(kAttachmentAttribute)), picture);
    // Index 2 is left out because it is the picture. The lookup throws where no font was set, so
    // this also proves that each of the five letters was given one.
    for (std::size_t i : {0u, 1u, 3u, 4u, 5u})
        EXPECT_NE(std::get<Font>(after.attributesAt(i).at(kFontAttribute)).name, "First");
    EXPECT_EQ(after.attributesAt(6), text.attributesAt(6)); // past the selection

    // A cursor newly made on the document stands at its start with nothing selected.
    editor->setTextCursor(QTextCursor(editor->document())); // no selection: nothing happens
    editor->crazyText({"First", "Second"}, random);
    EXPECT_EQ(editor->attributedString(), after);
}

TEST_F(ReminderTextEditTest, ShowsStyledTextAndPictures) {
    Font big;
    big.name = "DejaVu Sans-Bold";
    big.size = 20;
    Color red;
    red.red = 0.85;
    Font serif;
    serif.name = "DejaVu Serif-Italic";
    serif.size = 14;
    Attachment picture;
    picture.fileName = "sky.png";
    QByteArray bytes = pngOf(120, 60);
    picture.contents.assign(bytes.begin(), bytes.end());
    AttributedString text(u"Call the dentist", {{kFontAttribute, big}, {kColorAttribute, red}});
    // The emoji lies outside the basic plane and takes two UTF-16 units.
    text.append(u"\nbring the card and the form \U0001F600\n",
                {{kFontAttribute, serif}, {"NSUnderline", plist::Value(std::int64_t{1})}});
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, picture}});
    text.append(u" map to the practice");
    editor->setAttributedString(text);
    // Lets the pending layout and picture work finish before the widget is drawn.
    QCoreApplication::processEvents();

    QImage shot = editor->grab().toImage();
    bool sawPicture = false;
    bool sawRed = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            QColor pixel = shot.pixelColor(x, y);
            // An exact match can be asked for because the picture, 120 wide, is below the limit
            // and is not encoded anew.
            sawPicture = sawPicture || pixel == QColor(40, 120, 200);
            // Glyph edges blend with the background, so a range is allowed; the full colour has a
            // red of about 217.
            sawRed = sawRed || (pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60);
        }
    EXPECT_TRUE(sawPicture);
    EXPECT_TRUE(sawRed);
    // The picture is saved for a person to look at, and only when the variable is set; the outcome
    // of the test does not depend on it.
    if (QByteArray folder = qgetenv("DORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.save(QDir(QString::fromLocal8Bit(folder)).filePath("rich-text-view.png"));
}

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright it looks, from 0 for black to 1 for white.
double luminanceOf(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black on white gives 1.05 / 0.05 = 21.
double contrastOf(const QColor& a, const QColor& b) {
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Styled text copied from a light page (black, and a dark blue) pasted under a dark theme: drawn so that
// it reads, 4.5:1 at least, and kept with its own colours, so a light theme later shows them as they came.
TEST_F(ReminderTextEditTest, PastedDarkTextReadsOnADarkPaletteAndKeepsItsColours) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow. The checks in between are all EXPECTs, since a failing ASSERT would return
    // before that.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    editor->setPalette(dark);

    QMimeData data;
    // The text comes along in plain form too, and the styled form has to win, or there would be no
    // colours to check.
    data.setHtml(QStringLiteral("<p><span style=\"color:#000000\">Black from a web page</span>, "
                                "<span style=\"color:#00008b\">dark blue</span>, "
                                "<span style=\"color:#ffd700\">gold</span> and plain text.</p>"));
    data.setText(QStringLiteral("Black from a web page, dark blue, gold and plain text."));
    paste(data);

    const QString plain = editor->toPlainText();
    const auto shownAt = [&](const QString& word) {
        QTextCursor cursor(editor->document());
        // A cursor reports the format of the character before it, so it has to stand one past the
        // first letter of the word.
        cursor.setPosition(static_cast<int>(plain.indexOf(word)) + 1);
        // Text without a colour of its own is drawn in the palette's text colour.
        return cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush)
                   ? cursor.charFormat().foreground().color()
                   : dark.color(QPalette::Text);
    };
    // Left as it came, black on this base would reach only about 0.063 / 0.05, or 1.26.
    for (const char* word : {"Black", "dark blue", "gold", "plain"})
        EXPECT_GE(contrastOf(shownAt(QLatin1String(word)), dark.color(QPalette::Base)), 4.5) << word;
    EXPECT_EQ(shownAt(QStringLiteral("gold")), QColor(0xff, 0xd7, 0x00)) << "a colour that reads stays";
    // A grey would have equal red and blue.
    EXPECT_NE(shownAt(QStringLiteral("dark blue")).blue(), shownAt(QStringLiteral("dark blue")).red())
        << "lightened, still blue";

    const AttributedString stored = editor->attributedString();
    const auto storedColour = [&](const QString& word) -> std::optional<QColor> {
        // One past the start is the word's second letter here, since these attributes are looked
        // up by character and not by cursor position.
        const auto& attributes = stored.attributesAt(static_cast<std::size_t>(plain.indexOf(word)) + 1);
        auto it = attributes.find(kColorAttribute);
        // A missing colour compares unequal to any QColor, so a lost colour fails the check
        // instead of throwing.
        if (it == attributes.end())
            return std::nullopt;
        const auto& c = std::get<Color>(it->second);
        return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
    };
    EXPECT_EQ(storedColour(QStringLiteral("Black")), QColor(0, 0, 0)) << "stored as it came";
    EXPECT_EQ(storedColour(QStringLiteral("dark blue")), QColor(0, 0, 0x8b));

    if (const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        window.grab().save(folder + QStringLiteral("/pasted-on-dark.png"));
    QApplication::setPalette(saved);
}

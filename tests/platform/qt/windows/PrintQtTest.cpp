/*
 * Composes a small reminder queue into rich text and follows it to paper and to the preview
 * window. The printing test writes a real PDF and reads it back with the command line tools
 * pdftotext and pdfimages, so these must be installed. The window tests run the real controller
 * with a printer and a host that merely record what reaches them. As running the window blocks
 * until it closes, each of these tests queues its user action beforehand.
 */
#include "QtTestApplication.h"
#include "TemporaryFolder.h"
#include "platform/qt/windows/PrintWindowQt.h"
#include "platform/qt/windows/PrinterQt.h"
#include "platform/services/Log.h"
#include "print/PrintDocuments.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

using namespace richtext;
using testing_support::qtApplication;

// Takes the log lines the composing and the controller may write and drops them, as no test here
// looks at them.
class SilentLog : public services::Log {
public:
    void line(std::string_view) override {}
};

plist::Data pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(QColor(30, 110, 200));
    painter.drawEllipse(2, 2, width - 4, height - 4);
    // Painting has to be finished before the image is saved. The buffer writes into bytes, which
    // is then copied into the returned data.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return plist::Data(bytes.begin(), bytes.end());
}

// A queue of a styled reminder with an image and a plain one, composed as the menu's "Print..." does.
AttributedString queueDocument() {
    Font bold;
    bold.name = "Helvetica-Bold";
    bold.size = 16;
    Attachment image;
    image.fileName = "dot.png";
    image.contents = pngOf(60, 40);
    // An attachment sits in the text as one special character that carries the image as its
    // attribute, so the image follows the words like a letter.
    AttributedString styled(u"Dentist at noon ", {{kFontAttribute, bold}});
    styled.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, image}});

    store::ReminderQueue queue;
    // Dates are seconds since the start of 2001 in UTC. 447041100 is 3 March 2015 02:05 UTC, which
    // is Monday 2 March 09:05 PM in New York; 447080400 is 13:00 UTC, or 08:00 AM there. The
    // second entry has no rich text and so tests the plain description.
    for (auto [due, text, rtf] :
         {std::tuple{plist::Date{447041100.0}, "Dentist at noon", encodeAttributedString(styled)},
          std::tuple{plist::Date{447080400.0}, "Water the plants", plist::Data{}}}) {
        store::ReminderEntry entry = store::newReminderEntry(plist::Date{0});
        entry.dueDate = due;
        entry.description = std::string(text);
        entry.rtf = rtf;
        queue.append(entry);
    }
    SilentLog log;
    // Zone and locale are fixed, so the printed dates are the same on any machine.
    return print::composeQueueRich(queue, log, {"America/New_York", "en_US"});
}

// Waits up to 30 seconds and returns the standard output. A program that is missing or too slow
// fails the test here, but the caller still goes on with whatever was read.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where the pictures of the window and the printed page go when a developer asks for them.
QString screenshotFolder() {
    return qEnvironmentVariable("DORVANE_SCREENSHOTS");
}

TEST(PrinterQt, QueueWithStylesAndAnImagePrintsToPdf) {
    qtApplication();
    testing_support::TemporaryFolder folder;
    const QString pdf = QString::fromStdString((folder.path() / "queue.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    platform::PrinterQt::printOn(printer, queueDocument());

    // The dash sends the extracted text to standard output, where run() collects it.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Reminders"))) << text.toStdString();
    // pdftotext may run the tightly set hyphens together with their neighbours: a long run is enough.
    EXPECT_TRUE(text.contains(QString(60, QLatin1Char('-')))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Mon 3/2/2015 09:05 PM"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dentist at noon")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tue 3/3/2015 08:00 AM")));
    EXPECT_TRUE(text.contains(QStringLiteral("Water the plants")));
    // Checks the order on the page too: the earlier reminder is printed first.
    EXPECT_LT(text.indexOf(QStringLiteral("Dentist")), text.indexOf(QStringLiteral("Water")));

    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(images.size(), 3)
        << images.join(QLatin1Char('\n')).toStdString(); // two header lines, then images
    // The image was made 60 pixels wide; the blanks around the number make it match a whole column
    // and not part of a longer number.
    EXPECT_TRUE(images[2].contains(QStringLiteral(" 60 "))) << images[2].toStdString();

    if (!screenshotFolder().isEmpty())
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
             QStringLiteral("-singlefile"), pdf, screenshotFolder() + QStringLiteral("/print-page")});
}

// Keeps the last text it was given. The optional stays empty until print() is called, which is how
// a test tells that nothing was printed.
class NoPrinter : public services::Printer {
public:
    bool print(const AttributedString& text) override {
        printed = text;
        return true;
    }
    void preview(const AttributedString&) override {}
    void pageSetup() override {}
    std::optional<AttributedString> printed;
};

// Just notes that the controller asked to be let go; the controller is a local of the test, so
// there is nothing to delete.
class KeepingHost : public print::PrintWindowHost {
public:
    void removePrintWindow(const print::PrintWindowController&) override { removed = true; }
    bool removed = false;
};

TEST(PrintWindowQt, ShowsTheDocumentReadOnlyAndItsButtonsReachTheController) {
    qtApplication();
    SilentLog log;
    NoPrinter printer;
    KeepingHost host;
    const AttributedString document = queueDocument();
    print::PrintWindowController controller(document, host, printer, log);
    platform::PrintWindowQtFactory factory;
    // Queued before runWindow() and run by the window's own event loop, when the controller has a
    // view to look at.
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<platform::PrintWindowQt*>(controller.view());
        ASSERT_NE(window, nullptr);
        auto* view = window->findChild<QTextEdit*>(QStringLiteral("printView"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Water the plants")));
        if (!screenshotFolder().isEmpty())
            window->grab().save(screenshotFolder() + QStringLiteral("/print-preview.png"));
        window->findChild<QPushButton*>(QStringLiteral("printButton"))->click();
    });
    controller.runWindow(factory); // returns once Print has closed the window
    EXPECT_TRUE(host.removed);
    ASSERT_TRUE(printer.printed);
    EXPECT_EQ(*printer.printed, document);
    // Accepts both outcomes, a view that is gone and one that still exists but is hidden.
    EXPECT_FALSE(controller.view() && dynamic_cast<QWidget*>(controller.view())->isVisible());
}

TEST(PrintWindowQt, EscapeActsAsClose) {
    qtApplication();
    SilentLog log;
    NoPrinter printer;
    KeepingHost host;
    print::PrintWindowController controller(std::string("Reminders \n\n"), host, printer, log);
    platform::PrintWindowQtFactory factory;
    // QDialog turns the Escape key into reject(), so calling it stands for the key press without
    // needing the focus.
    QTimer::singleShot(0, [&] { dynamic_cast<QDialog*>(controller.view())->reject(); });
    controller.runWindow(factory);
    // Closing this way counts as cancelling and prints nothing, yet the host is still told to
    // remove the window, just as after printing.
    EXPECT_TRUE(controller.didCancel());
    EXPECT_FALSE(printer.printed);
    EXPECT_TRUE(host.removed);
}

} // namespace

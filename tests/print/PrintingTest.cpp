/*
 * Checks the way from a print command to the printer: the document is composed, shown in a modal
 * window and sent on when a button is pressed. The fake window factory hands every window the
 * test's script, which runs inside runModal() and plays the user. A script must therefore be set
 * before print() or printAllCurrentAlerts() is called, and results are read after the call
 * returns. The fake printer keeps each document it is offered, so tests can compare what was shown
 * with what was printed.
 */
#include "print/Printing.h"

#include "AlertManagerFakes.h"
#include "FakeAlertViews.h"
#include "platform/services/Printer.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using richtext::AttributedString;

constexpr plist::Date kMondayEvening{447041100.0}; // Monday 2 March 2015, 21:05 in New York

class FakePrinter : public services::Printer {
public:
    // Records the document before answering, so a cancelled dialog still leaves an entry in
    // printed; the answer alone tells the caller whether printing took place.
    bool print(const AttributedString& text) override {
        printed.push_back(text);
        return answer;
    }
    void preview(const AttributedString& text) override { previewed.push_back(text); }
    void pageSetup() override { ++pageSetups; }

    bool answer = true; // false: the user cancelled the print dialog
    std::vector<AttributedString> printed;
    std::vector<AttributedString> previewed;
    int pageSetups = 0;
};

// A print window without a screen: while it "runs", the test's script presses its buttons.
class FakePrintWindow : public print::PrintWindowView {
public:
    FakePrintWindow(print::PrintWindowController& c, std::function<void(print::PrintWindowController&)>& s)
        : controller(c), script(s) {}
    void showPlainText(const std::string& text) override { plain = text; }
    void showRichText(const AttributedString& text) override { rich = text; }
    void runModal() override {
        running = true;
        if (script)
            script(controller);
        running = false; // a real loop would still be running here had nothing closed it
    }
    // Only sets a flag and doesn't stop the script, which lets a script press further buttons
    // after the window has closed.
    void close() override { closed = true; }

    print::PrintWindowController& controller;
    // Refers to the factory's script rather than a copy, so what runs is whatever the factory
    // holds when runModal() is called.
    std::function<void(print::PrintWindowController&)>& script;
    // Unset means that this form was never shown, which lets a test tell the plain window from the
    // rich one.
    std::optional<std::string> plain;
    std::optional<AttributedString> rich;
    bool running = false;
    bool closed = false;
};

class FakePrintWindows : public print::PrintWindowViewFactory {
public:
    std::unique_ptr<print::PrintWindowView> makePrintWindow(print::PrintWindowController& c) override {
        auto view = std::make_unique<FakePrintWindow>(c, script);
        made.push_back(view.get());
        return view;
    }
    std::function<void(print::PrintWindowController&)> script;
    // Not owners: each view goes to the caller as a unique_ptr, so a pointer here is good only
    // while the caller keeps that view alive.
    std::vector<FakePrintWindow*> made;
};

class PrintingTest : public ::testing::Test {
protected:
    PrintingTest() {
        store::ReminderEntry entry = store::newReminderEntry(plist::Date{0});
        entry.dueDate = kMondayEvening;
        entry.description = "Call Ann";
        queue.append(entry);
    }

    testing_support::AlertManagerFakes fakes;
    // Aliases into fakes, so the tests read the same log and workspace that were set up for the
    // alert manager.
    RecordingLog& log = fakes.log;
    RecordingWorkspace& workspace = fakes.workspace;
    FakeAlertViewFactory alertViews;
    alerts::AlertManager alerts{fakes.services(alertViews)};
    FakePrinter printer;
    FakePrintWindows windows;
    store::ReminderQueue queue;
    bool richText = true;
    // Declared last because members are initialised in order and this one is built from those
    // above. The rich text setting goes in as a callback, so a test can change richText after
    // construction.
    print::Printing printing{{log,
                              workspace,
                              printer,
                              windows,
                              queue,
                              [this] { return richText; },
                              alerts,
                              {"America/New_York", "en_US"}}};
};

TEST_F(PrintingTest, PrintShowsTheQueueAndPrintsItWhileListedThenLeavesTheList) {
    std::size_t listedWhileOpen = 0;
    windows.script = [&](print::PrintWindowController& c) {
        // Has to be counted from within the script, since the list is empty again once print()
        // returns.
        listedWhileOpen = printing.printWindows().size();
        c.preview();
        c.pageSetup();
        c.print();
    };
    printing.print();

    ASSERT_EQ(windows.made.size(), 1u);
    // The entry has no rich text, so its description is the body. Nothing follows the last body in
    // the rich form.
    const std::string expected =
        "Reminders \n\n" + std::string(65, '-') + "\nMon 3/2/2015 09:05 PM\n \nCall Ann";
    ASSERT_TRUE(windows.made[0]->rich);
    EXPECT_EQ(windows.made[0]->rich->plainText(), expected);
    EXPECT_FALSE(windows.made[0]->plain);
    EXPECT_EQ(listedWhileOpen, 1u);
    EXPECT_TRUE(windows.made[0]->closed);
    EXPECT_TRUE(printing.printWindows().empty());
    // The last controller remains available after its window has left the list, so its outcome can
    // still be asked for.
    ASSERT_NE(printing.printWindow(), nullptr);
    EXPECT_TRUE(printing.printWindow()->didPrint());
    EXPECT_FALSE(printing.printWindow()->didCancel());
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0], *windows.made[0]->rich);
    // Holds only if preview and print each ran once and got the same document.
    EXPECT_EQ(printer.previewed, printer.printed);
    EXPECT_EQ(printer.pageSetups, 1);
    EXPECT_EQ(workspace.calls.size(), 1u);
}

TEST_F(PrintingTest, PlainSettingShowsAndPrintsThePlainDocument) {
    richText = false;
    windows.script = [](print::PrintWindowController& c) { c.print(); };
    printing.print();
    ASSERT_TRUE(windows.made.at(0)->plain);
    EXPECT_FALSE(windows.made[0]->rich);
    // Unlike the rich document, the plain one closes each entry with a newline, a space and a
    // newline.
    EXPECT_EQ(*windows.made[0]->plain,
              "Reminders \n\n" + std::string(65, '-') + "\nMon 3/2/2015 09:05 PM\n \nCall Ann\n \n");
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].plainText(), *windows.made[0]->plain);
    // The printer takes attributed text, so the plain document reaches it as a single run without
    // attributes.
    EXPECT_TRUE(printer.printed[0].runs().size() == 1 && printer.printed[0].runs()[0].attributes.empty());
}

TEST_F(PrintingTest, CancelAndACancelledPrintDialogPrintNothing) {
    windows.script = [](print::PrintWindowController& c) {
        c.cancel();
        c.print(); // a late press after the window closed does nothing
    };
    printing.print();
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_TRUE(printing.printWindow()->didCancel());
    EXPECT_TRUE(printing.printWindows().empty());

    printer.answer = false;
    windows.script = [](print::PrintWindowController& c) { c.print(); };
    printing.printAllCurrentAlerts();
    // One entry in total: the cancelled window before it added none. With no alert open, that
    // entry is the bare heading.
    EXPECT_EQ(printer.printed.size(), 1u); // offered to the dialog, which was cancelled
    EXPECT_FALSE(printing.printWindow()->didPrint());
    EXPECT_TRUE(printing.printWindows().empty());
    // Neither way of cancelling touches the reminders themselves.
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(PrintingTest, PrintAllCurrentAlertsTakesTheOpenAlertsOldestFirst) {
    const AttributedString styled(u"Styled one");
    // The rich text differs from the plain "first", so the printed body shows which of the two was
    // used.
    alerts.openAlert({"first", richtext::encodeAttributedString(styled), kMondayEvening, false, false, false,
                      "regular", "uuid-1"});
    alerts.openAlert({"second",
                      {},
                      plist::Date{kMondayEvening.secondsSince2001 + 60},
                      false,
                      false,
                      false,
                      "regular",
                      "uuid-2"});
    windows.script = [](print::PrintWindowController& c) { c.cancel(); };
    printing.printAllCurrentAlerts();

    const std::string dashes(65, '-');
    ASSERT_TRUE(windows.made.at(0)->rich);
    // The first body comes from its rich text, the second from its plain text. Sixty seconds
    // between the alerts turn 09:05 into 09:06.
    EXPECT_EQ(windows.made[0]->rich->plainText(), "Reminders \n\n" + dashes +
                                                      "\nMon 3/2/2015 09:05 PM\n \nStyled one\n" + dashes +
                                                      "\nMon 3/2/2015 09:06 PM\n \nsecond");
}

TEST_F(PrintingTest, NoOpenAlertsPrintTheHeadingAlone) {
    windows.script = [](print::PrintWindowController& c) { c.print(); };
    printing.printAllCurrentAlerts();
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0], AttributedString(u"Reminders \n"));
}

TEST_F(PrintingTest, AFaultInTheQueueAbandonsPrintingWithALogLine) {
    // A string in place of the due date makes composing fail. That happens before a window is
    // made, so none appears, and print() returns normally after logging.
    queue.reminderQueue[0] = plist::Value("not a date");
    printing.print();
    EXPECT_TRUE(windows.made.empty());
    EXPECT_TRUE(printing.printWindows().empty());
    EXPECT_EQ(log.lines.size(), 1u);
}

} // namespace

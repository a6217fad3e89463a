/*
 * Runs menu commands against a real AppController on the harness's fake platform and checks what
 * reaches the clipboard, the dialogs, the workspace and the log. The fixture starts the
 * controller, then builds the commands around it and a notices object that shares the harness's
 * dialogs and log. A command that fails tells the user once per cause, while a page that cannot be
 * opened is still logged at each attempt.
 */
#include "app/MenuCommands.h"

#include "AppHarness.h"
#include "FakeAlerts.h"
#include "app/AppController.h"
#include "app/UserNotices.h"
#include "dates/CalendarDate.h"
#include "platform/services/Clipboard.h"
#include "richtext/AttributedStringArchive.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using menu::Action;

const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

struct RecordingClipboard : services::Clipboard {
    void setStyledText(const std::string& h, const std::string& p) override {
        html = h;
        plain = p;
        ++copies;
    }
    std::string html;
    std::string plain;
    int copies = 0;
};

class MenuCommandsTest : public ::testing::Test, protected testing_support::AppHarness {
protected:
    MenuCommandsTest()
        : AppHarness(dates::CalendarDate::dateWithYear(2024, 1, 1, 8, 0, 0, kBerlin.timeZoneId).date(),
                     kBerlin) {}

    void SetUp() override {
        // The controller has to be emplaced first: Targets is built from *controller, and
        // dereferencing an empty optional is undefined.
        controller.emplace(appServices({.alerts = &alerts}));
        controller->init();
        commands.emplace(app::MenuCommands::Targets{*controller, nullEditor, alerts, workspace, clipboard,
                                                    log, notices, "https://dorvane.example/",
                                                    "https://store.example/"});
    }

    // Queues an entry due 3600 s after the fake clock's now, so it is not due during the test, and
    // returns the uuid that copyMenuItem takes. Description and archive come from one text, so
    // they agree.
    std::string addEntry(const richtext::AttributedString& text) {
        store::ReminderEntry entry =
            store::newReminderEntry(plist::Date{clock.now().secondsSince2001 + 3600});
        entry.description = text.plainText();
        entry.rtf = richtext::encodeAttributedString(text);
        controller->queue().append(entry);
        return entry.uuid.asString();
    }

    testing_support::FakeAlerts alerts;
    RecordingClipboard clipboard;
    app::UserNotices notices{dialogs, log};
    std::optional<app::AppController> controller;
    // Last member, so it is destroyed before everything its Targets are built from.
    std::optional<app::MenuCommands> commands;
};

TEST_F(MenuCommandsTest, CopyPutsTheStyledTextAndItsPlainTextWithoutImagePlaceholders) {
    richtext::AttributedString text = richtext::AttributedString::fromUtf8("Caf\xC3\xA9 ");
    richtext::Attachment picture;
    picture.fileName = "image.png";
    picture.contents = plist::Data{0x89, 'P', 'N', 'G'};
    // The picture takes up one character of the text and hangs on it as an attribute.
    text.append(std::u16string(1, richtext::kAttachmentCharacter),
                {{richtext::kAttachmentAttribute, picture}});
    text.append(u" \U0001F642 at noon");
    const std::string uuid = addEntry(text);

    commands->copyMenuItem(uuid);
    EXPECT_EQ(clipboard.copies, 1);
    EXPECT_NE(clipboard.html.find("at noon"), std::string::npos);
    // Two spaces remain, one from each side of the dropped placeholder. The emoji, a surrogate
    // pair in UTF-16, has to come out as the four UTF-8 bytes F0 9F 99 82.
    EXPECT_EQ(clipboard.plain, "Caf\xC3\xA9  \xF0\x9F\x99\x82 at noon");
}

TEST_F(MenuCommandsTest, APageThatCannotBeOpenedIsToldOnceAndLoggedEachTime) {
    workspace.answer = false; // no web browser on this desktop
    dialogs.answerNext(services::Button::Default);
    commands->perform({Action::goToWebsite, -1, {}});
    commands->perform({Action::goToWebsite, -1, {}});
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Could not open the web page");
    EXPECT_EQ(dialogs.asked[0].message,
              "No web browser could be started for https://dorvane.example/. Choose a "
              "default web browser in the desktop's settings and try again.");
    // Having told the user once does not stop the second attempt: the browser is tried again.
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"openURL https://dorvane.example/",
                                                         "openURL https://dorvane.example/"}));
    EXPECT_EQ(
        std::count_if(log.lines.begin(), log.lines.end(),
                      [](const std::string& l) { return l.starts_with("Could not open the web page"); }),
        2);

    dialogs.answerNext(services::Button::Default); // another page is another cause
    commands->perform({Action::goToMAS, -1, {}});
    // The website's dialog is still in the list, so 2 means one new question.
    EXPECT_EQ(dialogs.asked.size(), 2u);
}

TEST_F(MenuCommandsTest, AnOpenedPageSaysNothing) {
    commands->perform({Action::goToWebsite, -1, {}});
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(MenuCommandsTest, ACommandWithoutItsWindowSaysSoOnce) {
    dialogs.answerNext(services::Button::Default);
    commands->perform({Action::print, -1, {}}); // no printing was given
    commands->perform({Action::print, -1, {}});
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Print");
    EXPECT_EQ(dialogs.asked[0].message, "Print is not available in this version of Dorvane.");
    // The log line is the dialog's title and message joined by a colon and a space.
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "Print: Print is not available in this version of Dorvane."),
              log.lines.end());
}

} // namespace

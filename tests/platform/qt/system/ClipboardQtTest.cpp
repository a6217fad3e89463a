/*
 * Drives the clipboard service against Qt's real application clipboard and reads the result back
 * through QMimeData, so the checks see what another program would be offered. The fixture makes
 * the shared application object before each test, since the clipboard belongs to it.
 */
#include "platform/qt/system/ClipboardQt.h"

#include "QtTestApplication.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

class ClipboardQtTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::qtApplication(); }

    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

    platform::ClipboardQt service;
};

TEST_F(ClipboardQtTest, PutsTheDocumentWithItsPlainTextBeside) {
    // The escapes are UTF-8 bytes (C3 A9 is é, the last four one emoji), so a wrong decoding would
    // change the text compared below.
    const std::string html = "<!DOCTYPE html>\n<html><body><span style=\"font-weight: bold\">Caf\xC3\xA9 "
                             "\xF0\x9F\x99\x82</span></body></html>";
    service.setStyledText(html, "Caf\xC3\xA9 \xF0\x9F\x99\x82");
    const QMimeData* data = clipboard().mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->formats().contains("text/html"));
    EXPECT_EQ(data->html().toStdString(), html);
    EXPECT_EQ(data->text().toStdString(), "Caf\xC3\xA9 \xF0\x9F\x99\x82"); // what a terminal pastes
}

TEST_F(ClipboardQtTest, ReplacesWhatTheClipboardHeld) {
    // No delete follows: setMimeData hands ownership to the clipboard.
    auto* before = new QMimeData;
    before->setText("old plain text");
    before->setData("application/x-other", "bytes");
    clipboard().setMimeData(before, QClipboard::Clipboard);

    service.setStyledText("<p>new</p>", "new");
    const QMimeData* data = clipboard().mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasFormat("application/x-other"));
    EXPECT_EQ(data->html(), "<p>new</p>");
    EXPECT_EQ(data->text(), "new");

    service.setStyledText("<p>newer</p>", "newer"); // a second copy replaces the first
    // Asks the clipboard afresh, because the earlier data pointer may not outlive the replacement.
    EXPECT_EQ(clipboard().mimeData(QClipboard::Clipboard)->html(), "<p>newer</p>");
}

} // namespace

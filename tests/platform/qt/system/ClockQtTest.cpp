/*
 * Checks the clock against Qt's own UTC time, and the log's output through a temporary stream that
 * is written, rewound and read back. The log tests compare the whole output byte for byte, prefix
 * and line ends included.
 */
#include "platform/qt/system/ClockQt.h"

#include "platform/qt/system/SyslogLog.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ClockQt, CountsSecondsSince2001InUtc) {
    const QDateTime start2001(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const double expected = static_cast<double>(start2001.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    // Two readings of the same clock, taken one after the other.
    EXPECT_LT(std::fabs(platform::ClockQt().now().secondsSince2001 - expected), 5.0);
    // Ties the constant to the calendar: 31 years with 8 leap days are 11323 days, or 978307200
    // seconds.
    EXPECT_EQ(start2001.toSecsSinceEpoch(), static_cast<qint64>(platform::ClockQt::secondsFrom1970To2001));
}

TEST(SyslogLog, EchoesTheTextLiterallyNeverAsAFormat) {
    std::FILE* echo = std::tmpfile();
    ASSERT_NE(echo, nullptr);
    {
        platform::SyslogLog log(echo);
        log.line("100% done %s %n %x");
        // An empty text still makes a line, just the prefix and a line end.
        log.line("");
    }
    // C requires a reposition between writing and reading one stream; it also returns to the
    // start.
    std::rewind(echo);
    std::string written(256, '\0');
    // fread is offered all 256 bytes, then the string shrinks to what was read.
    written.resize(std::fread(written.data(), 1, written.size(), echo));
    std::fclose(echo);
    EXPECT_EQ(written, "dorvane: 100% done %s %n %x\ndorvane: \n");
}

// A title or a server's reply with line breaks in it must not write lines that look like our own.
TEST(SyslogLog, ControlCharactersNeverStartALineOfTheirOwn) {
    std::FILE* echo = std::tmpfile();
    ASSERT_NE(echo, nullptr);
    {
        platform::SyslogLog log(echo);
        log.line("Sending message: Tea\r\nputData : Save successful\tx\x1b[31m\x7f \xc3\xa9");
    }
    std::rewind(echo);
    std::string written(256, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), echo));
    std::fclose(echo);
    EXPECT_EQ(written,
              "dorvane: Sending message: Tea\\r\\nputData : Save successful\\tx\\x1B[31m\\x7F \xc3\xa9\n");
}

} // namespace

/*
 * Checks that text put into a shell script stays plain data, by running the scripts with a real
 * /bin/sh instead of just comparing strings. The quoting and the template filling are tested first
 * on their own; then the shipped template is filled and run against a fake sendmail that saves its
 * arguments and its input in a temporary folder. The tests read those files back and look for a
 * file named pwned, which would exist if part of a value had run as a command.
 */
#include "mail/MailScript.h"

#include "SmtpTestServer.h"
#include "TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace mail;
using testing_support::runProgram;
using testing_support::TemporaryFolder;

// Reads raw bytes, so line ends and UTF-8 compare exactly. A file that cannot be opened gives an
// empty string and no error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before a
// script that needs it starts.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Values a reminder's text could hold that would change a script whose quoting failed.
const std::string kHostile[] = {
    "It's \"quoted\" and back\\slashed",
    "$(touch pwned) `touch pwned` ${HOME} $HOME",
    "'; touch pwned; '",
    "line one\nline two\n\ttabbed",
    "_theContent and _THESUBJECT",
    "\xF0\x9F\x8D\xB0 caf\xC3\xA9",
};

TEST(ShellLiteral, StandsForExactlyItsTextInARealShell) {
    TemporaryFolder folder;
    for (const auto& value : kHostile) {
        // The cd puts out, and a stray pwned, in the folder where the test looks. printf '%s' adds
        // no line end and leaves backslashes alone, so out must equal the value byte for byte.
        const std::string script = "cd " + shellLiteral(folder.path().string()) + " && printf '%s' " +
                                   shellLiteral(value) + " > out";
        writeFile(folder / "script.sh", script);
        ASSERT_EQ(runProgram({"/bin/sh", (folder / "script.sh").string()}), 0) << value;
        EXPECT_EQ(readFile(folder / "out"), value);
        EXPECT_FALSE(std::filesystem::exists(folder / "pwned")) << value;
    }
}

TEST(FillScriptTemplate, ReplacesPlaceholdersInAnyCaseInTheirOrder) {
    // The subject goes in before the content: it first becomes 'Tea about _theContent', and the
    // content step then turns that word into now without a second pair of quotes.
    const std::string filled =
        fillScriptTemplate("n=_RECIPIENTNAME a=_recipientAddress s=_thesubject c=_theContent",
                           {"Ada", "ada@example.org", "Tea about _theContent", "now"});
    // A later placeholder inside an earlier value is replaced there too; the word stays one literal.
    EXPECT_EQ(filled, "n='Ada' a='ada@example.org' s='Tea about now' c='now'");
    // An earlier placeholder inside a later value stays as it is.
    EXPECT_EQ(fillScriptTemplate("_theContent", {"Ada", "a@b", "s", "for _recipientName"}),
              "'for _recipientName'");
}

// The shipped template, run as the program runs it, with a stand-in sendmail that keeps what it is given.
class ShippedTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder / "bin");
        // Writes one argument per line to the .args file, then copies the message from standard
        // input. SENDMAIL_OUT comes from the environment that run() sets.
        writeFile(folder / "bin" / "sendmail",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SENDMAIL_OUT.args\"\ncat > \"$SENDMAIL_OUT\"\n");
        // A newly written file has no execute permission, and the shell could not start it without
        // one.
        std::filesystem::permissions(folder / "bin" / "sendmail", std::filesystem::perms::owner_all);
    }

    // Values are name, address, subject and content. env -i drops the environment of the test run,
    // and the folder's bin stands first in PATH, ahead of the system's folders.
    int run(const std::array<std::string, 4>& values) {
        writeFile(folder / "filled.sh", fillScriptTemplate(sendMailTemplate(), values));
        const std::string path = (folder / "bin").string() + ":/usr/bin:/bin";
        return runProgram({"/usr/bin/env", "-i", "PATH=" + path, "SENDMAIL_OUT=" + (folder / "mail").string(),
                           "/bin/sh", (folder / "filled.sh").string()});
    }

    TemporaryFolder folder;
};

TEST_F(ShippedTemplate, HandsOneMessageToSendmail) {
    ASSERT_EQ(run({"Ada Lovelace", "5551234@vtext.com", "Reminder!", "Fri 12/18/2026 08:00 PM\nTea"}), 0);
    // With -t sendmail takes the recipients from the header, so no address is among the arguments;
    // -i keeps a line with a lone dot from ending the message.
    EXPECT_EQ(readFile(folder / "mail.args"), "-t\n-i\n");
    EXPECT_EQ(readFile(folder / "mail"), "To: \"Ada Lovelace\" <5551234@vtext.com>\n"
                                         "Subject: Reminder!\n"
                                         "MIME-Version: 1.0\n"
                                         "Content-Type: text/plain; charset=UTF-8\n"
                                         "Content-Transfer-Encoding: 8bit\n"
                                         "\n"
                                         "Fri 12/18/2026 08:00 PM\nTea\n");
}

TEST_F(ShippedTemplate, NoValueChangesWhatTheScriptDoes) {
    for (const auto& value : kHostile) {
        // Without this, a run that never reached sendmail could pass on the mail of the round
        // before.
        std::filesystem::remove(folder / "mail");
        ASSERT_EQ(run({value, "ada@example.org", value, value}), 0) << value;
        const std::string mail = readFile(folder / "mail");
        // The blank line ends the header, so this finds the value at the very start of the body.
        EXPECT_NE(mail.find("\n\n" + value), std::string::npos) << "the content arrives whole: " << mail;
        EXPECT_EQ(mail.find("\nBcc"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / "pwned")) << value;
        // run() does not change directory first, so a touch could also land where the tests were
        // started.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned")) << value;
    }
    // A subject or name with line breaks cannot add header fields or recipients.
    ASSERT_EQ(run({"Eve\nBcc: mallory@example.org", "ada@example.org, mallory@example.org",
                   "Hi\nBcc: mallory@example.org", "x"}),
              0);
    const std::string mail = readFile(folder / "mail");
    EXPECT_EQ(mail.find("\nBcc"), std::string::npos) << mail;
    // The line end in the name is dropped, which leaves Bcc inside the quoted name. The comma and
    // space in the address go too, so two addresses run together into one.
    EXPECT_NE(mail.find("To: \"EveBcc: mallory@example.org\" <ada@example.orgmallory@example.org>"),
              std::string::npos)
        << mail;
}

TEST_F(ShippedTemplate, WithoutSendmailNothingIsSent) {
    std::filesystem::remove(folder / "bin" / "sendmail");
    writeFile(folder / "filled.sh", fillScriptTemplate(sendMailTemplate(), {"Ada", "a@b", "s", "c"}));
    // No sendmail on the search path this test gives (the system's own folders are searched too, so only
    // run this where none is installed).
    if (runProgram({"/bin/sh", "-c", "PATH=/usr/bin:/bin:/usr/sbin:/usr/lib:/sbin command -v sendmail"}) == 0)
        GTEST_SKIP() << "this machine has a sendmail";
    EXPECT_NE(
        runProgram({"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "/bin/sh", (folder / "filled.sh").string()}),
        0);
}

} // namespace

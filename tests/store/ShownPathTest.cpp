/*
 * Checks how a path is shortened for showing: the home folder becomes a tilde only at a folder
 * boundary, and what exceeds the limit gives way to an ellipsis. Limits count characters, though
 * the strings are UTF-8 bytes.
 */
#include "store/ShownPath.h"

#include <gtest/gtest.h>

using store::shownFileName;
using store::shownPath;

namespace {

TEST(ShownPath, TheHomeFolderIsATildeAndALongPathLosesItsMiddle) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // The last row comes to 57 characters: 21 before the ellipsis, 2 for it and its slash, 34 for
    // the name. Keeping "2027/" as well would make 62, over the 60 allowed.
    const Case cases[] = {
        {"/home/anna/Work.dorvane", "/home/anna", "~/Work.dorvane"},
        {"/home/anna/Work.dorvane", "/home/anna/", "~/Work.dorvane"},
        {"/home/annabel/Work.dorvane", "/home/anna", "/home/annabel/Work.dorvane"}, // not her home
        {"/srv/Work.dorvane", "", "/srv/Work.dorvane"},
        {"/home/anna/Documents/Projects/2027/Kitchen renovation/Reminders for the builders.dorvane",
         "/home/anna", "~/Documents/Projects/…/Reminders for the builders.dorvane"}, // whole folder names
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownPath(c.path, c.home, 60), c.shown) << c.path;
    const std::string elided =
        shownPath("/home/anna/Documents/Projects/2027/Kitchen renovation/Reminders for the builders.dorvane",
                  "/home/anna");
    // size() counts bytes and the ellipsis takes three, hence the subtraction.
    EXPECT_LE(elided.size() - std::string("…").size() + 1, 60u) << "at most 60 characters, the ellipsis one";
    EXPECT_EQ(shownPath("/data/" + std::string(80, 'x') + ".dorvane", "", 20), "/data/…xxxx.dorvane")
        << "a name longer than the room is cut inside it";
}

TEST(ShownPath, ALongNameIsCutBetweenCharactersNeverInsideOne) {
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "äö"; // two bytes each
    // Seven letters, the ellipsis, four letters and the eight of ".dorvane" make 20 characters,
    // but 33 bytes.
    const std::string shown = shownFileName("/tmp/" + name + ".dorvane", 20);
    EXPECT_EQ(shown, "äöäöäöä…äöäö.dorvane");
    EXPECT_EQ(shownFileName("/tmp/Short.dorvane"), "Short.dorvane");
}

} // namespace

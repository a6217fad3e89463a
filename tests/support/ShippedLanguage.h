#pragma once

#include "i18n/Translate.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// A test speaking one of the languages Dorvane ships, from the catalogs this build made (the test's
// target defines DORVANE_BUILT_LOCALE_DIR as <build>/share/locale), as a user sets it: LANGUAGE under a
// real UTF-8 locale.

namespace testing_support {

// False when the build has no catalog for language (then nothing changes).
inline bool speakShippedLanguage(const char* language) {
    if (!std::filesystem::exists(std::filesystem::path(DORVANE_BUILT_LOCALE_DIR) / language / "LC_MESSAGES" /
                                 "dorvane.mo"))
        return false;
    ::setenv("LC_ALL", "C.UTF-8", 1);  // NOLINT(concurrency-mt-unsafe): tests set it before any thread
    ::setenv("LANGUAGE", language, 1); // NOLINT(concurrency-mt-unsafe)
    i18n::bindCatalog(DORVANE_BUILT_LOCALE_DIR);
    return true;
}

inline void speakEnglishAgain() {
    ::unsetenv("LANGUAGE"); // NOLINT(concurrency-mt-unsafe)
    ::unsetenv("LC_ALL");   // NOLINT(concurrency-mt-unsafe)
    i18n::bindCatalog(DORVANE_BUILT_LOCALE_DIR);
}

// A fixture whose test calls speak("pl") first (and returns when IsSkipped()); English again after it.
class ShippedCatalog : public ::testing::Test {
protected:
    void speak(const char* language) {
        if (!speakShippedLanguage(language))
            GTEST_SKIP() << "the " << language << " catalog is not built";
    }
    void TearDown() override { speakEnglishAgain(); }
};

} // namespace testing_support

/*
 * Takes the place of the preferences window, so that the test-mail buttons can be driven without a
 * user interface. A test fills the fields and the authentication index beforehand; what the
 * buttons then ask for is counted or appended in order, to be checked afterwards. Nothing here
 * reaches a preferences store.
 */
#pragma once

#include "mail/MailTestController.h"

#include <map>
#include <string>
#include <vector>

namespace mail_test {

// The preferences window as the test buttons see it: fields to fill, and a record of what it was asked.
class FakeMailTestView : public mail::MailTestView {
public:
    // A field that was never filled reads as empty text. The lookup uses find because operator[]
    // would add an entry and cannot be called in a const method.
    std::string text(Field field) const override {
        auto it = fields.find(field);
        return it == fields.end() ? std::string() : it->second;
    }
    void setText(Field field, const std::string& value) override { fields[field] = value; }
    int authenticationIndex() const override { return authIndex; }
    void setServerCompleteness(bool useADPrefs, bool useADPrefsNoAuth) override {
        completeness.push_back({useADPrefs, useADPrefsNoAuth});
    }
    // Reports success at each call, so a test cannot take the path of a failed save with this
    // view.
    bool savePreferences() override {
        ++saves;
        return true;
    }
    void savePrefsAndClose() override { ++savesAndCloses; }
    void showAlertSheet(const std::string& title, const std::string& message) override {
        sheets.push_back({title, message});
    }
    void showPreferencesWindow() override { ++shows; }
    void showTestProgress(const std::string& text) override { progress.push_back(text); }

    struct Sheet {
        std::string title, text;
    };
    std::map<Field, std::string> fields;
    int authIndex = 2;
    std::vector<std::pair<bool, bool>> completeness;
    std::vector<Sheet> sheets;
    int saves = 0;
    int savesAndCloses = 0;
    int shows = 0;
    std::vector<std::string> progress;
};

} // namespace mail_test

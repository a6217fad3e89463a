/*
 * Stands in for the user in tests. Answers and paths are queued beforehand in three separate
 * queues, and each dialog call takes the oldest entry from its own queue. The request is stored
 * before the queue is consulted, so it stays on record even when the call throws for want of an
 * answer.
 */
#pragma once

#include "platform/services/Dialogs.h"

#include <deque>
#include <stdexcept>

namespace testing_support {

// Answers questions and panels from a script set up in advance, and records what was asked.
// An unscripted question fails the test loudly instead of guessing.
class ScriptedDialogs : public services::Dialogs {
public:
    void answerNext(services::Button button) { answers_.push_back(button); }
    // An empty optional is a scripted reply too, and is handed back as it is; it differs from
    // having no reply queued, which throws.
    void chooseNextSavePath(std::optional<std::string> path) { savePaths_.push_back(std::move(path)); }
    void chooseNextOpenPath(std::optional<std::string> path) { openPaths_.push_back(std::move(path)); }

    services::Button ask(const services::Question& question) override {
        asked.push_back(question);
        if (answers_.empty())
            throw std::logic_error("unscripted question: " + question.title);
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    void beep() override { ++beeps; }
    std::optional<std::string> choosePathToSave(const services::SavePanel& panel) override {
        savePanels.push_back(panel);
        return next(savePaths_, "save panel");
    }
    std::optional<std::string> choosePathToOpen(const services::OpenPanel& panel) override {
        openPanels.push_back(panel);
        return next(openPaths_, "open panel");
    }

    std::vector<services::Question> asked;
    std::vector<services::SavePanel> savePanels;
    std::vector<services::OpenPanel> openPanels;
    int beeps = 0;

private:
    // Shared by both panels; what only names the panel in the error. The emptiness check must come
    // first, since front() on an empty deque is undefined.
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& q, const char* what) {
        if (q.empty())
            throw std::logic_error(std::string("unscripted ") + what);
        auto v = std::move(q.front());
        q.pop_front();
        return v;
    }

    std::deque<services::Button> answers_;
    std::deque<std::optional<std::string>> savePaths_;
    std::deque<std::optional<std::string>> openPaths_;
};

} // namespace testing_support

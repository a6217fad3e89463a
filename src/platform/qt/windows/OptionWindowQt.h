#pragma once

#include "editor/EditorViews.h"
#include "platform/qt/windows/EditorWindowsQtModal.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QTimeEdit;

namespace Ui {
class OptionWindow;
}

namespace platform {

// The repeat options window from OptionWindow.ui. OK is its way out; Escape and the close box close
// it too, and the controller then keeps the values it gave.
class OptionWindowQt : public EditorWindowsQtModal, public editor::OptionWindowView {
public:
    explicit OptionWindowQt(services::Log& log);
    ~OptionWindowQt() override;

    void runModal(editor::OptionWindowController& controller) override;
    void close() override;
    void setFrame(const editor::Rect& frame) override;

    void fillPop(editor::OptionPop pop, const std::vector<std::string>& titles) override;
    int selectedIndex(editor::OptionPop pop) const override;
    void selectIndex(editor::OptionPop pop, int index) override;
    bool weekday(int day) const override;
    void setWeekday(int day, bool on) override;
    editor::TimeOfDay beforeTime() const override;
    void setBeforeTime(editor::TimeOfDay time) override;
    editor::TimeOfDay afterTime() const override;
    void setAfterTime(editor::TimeOfDay time) override;

    // The widgets (for tests and screenshots).
    QComboBox* pop(editor::OptionPop which) const;
    QCheckBox* weekdayBox(int day) const;
    QTimeEdit* beforeTimeEdit() const;
    QTimeEdit* afterTimeEdit() const;
    QPushButton* okButton() const;

private:
    std::unique_ptr<Ui::OptionWindow> ui_;
    std::array<QComboBox*, 8> pops_{};
    std::array<QCheckBox*, 7> days_{};
    editor::OptionWindowController* controller_ = nullptr;
};

} // namespace platform

/*
 * Shows the repeat options and gives a controller access to their values while the window runs.
 * runModal() stores the controller and blocks in run() until close() or the user's closing ends
 * it. Meanwhile OK and a choice of repeat interval call the controller, which reads and sets
 * values through the accessors. Outside a run the controller pointer is null and both handlers do
 * nothing.
 */
#include "platform/qt/windows/OptionWindowQt.h"

#include "editor/OptionWindowController.h"
#include "platform/qt/windows/EditorWindowsQtDates.h"
#include "ui_OptionWindow.h"

#include <QSignalBlocker>

namespace platform {

namespace {

QTime toQTime(editor::TimeOfDay time) {
    return QTime(time.hour, time.minute);
}

editor::TimeOfDay fromQTime(const QTime& time) {
    return {time.hour(), time.minute()};
}

} // namespace

OptionWindowQt::OptionWindowQt(services::Log& log)
    : EditorWindowsQtModal(log), ui_(std::make_unique<Ui::OptionWindow>()) {
    // Creates the widgets, so it has to precede every use of ui_ below.
    ui_->setupUi(this);
    // In the order of editor::OptionPop.
    pops_ = {ui_->monthPop,          ui_->dayPop,       ui_->hourPop,       ui_->minutePop,
             ui_->repeatIntervalPop, ui_->dayBeforePop, ui_->hourBeforePop, ui_->minuteBeforePop};
    days_ = {ui_->ck1, ui_->ck2, ui_->ck3, ui_->ck4, ui_->ck5, ui_->ck6, ui_->ck7};
    // The weekday boxes carry the user's own short day names, Sunday first as the values are kept.
    const QLocale locale = editorLocale(); // the locale of the dates beside them
    // Qt counts Monday as 1 and Sunday as 7, so index 0 asks for day 7 and indexes 1 to 6 for
    // themselves.
    for (int day = 0; day < 7; ++day)
        days_[static_cast<std::size_t>(day)]->setText(
            locale.dayName(day == 0 ? 7 : day, QLocale::ShortFormat));
    for (QTimeEdit* field : {ui_->beforeTime, ui_->afterTime}) {
        field->setLocale(editorLocale());
        field->setDisplayFormat(editorTimeFormat());
    }
    // activated comes only from the user's choice, so selectIndex() does not set off the action.
    connect(ui_->repeatIntervalPop, &QComboBox::activated, this, [this] {
        if (controller_)
            guarded([this] { controller_->repeatIntervalPopAction(); });
    });
    connect(ui_->okButton, &QPushButton::clicked, this, [this] {
        if (controller_)
            guarded([this] { controller_->OK(); });
    });
}

// Defined here, where Ui::OptionWindow is a complete type, as unique_ptr needs to delete it.
OptionWindowQt::~OptionWindowQt() = default;

// The controller is borrowed for the run only and must live until this returns.
void OptionWindowQt::runModal(editor::OptionWindowController& controller) {
    controller_ = &controller;
    ui_->repeatIntervalPop->setFocus();
    run();
    controller_ = nullptr;
}

void OptionWindowQt::close() {
    endRun();
}

void OptionWindowQt::setFrame(const editor::Rect& frame) {
    placeAt(frame.x, frame.y, frame.width, frame.height);
}

// The signals are held while the list is rebuilt. Afterwards the first title is the current one,
// so a selection has to be set after filling.
void OptionWindowQt::fillPop(editor::OptionPop which, const std::vector<std::string>& titles) {
    QComboBox* box = pop(which);
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& title : titles)
        box->addItem(QString::fromStdString(title));
}

// Gives -1 when nothing is selected, as in an empty list.
int OptionWindowQt::selectedIndex(editor::OptionPop which) const {
    return pop(which)->currentIndex();
}

void OptionWindowQt::selectIndex(editor::OptionPop which, int index) {
    QComboBox* box = pop(which);
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

bool OptionWindowQt::weekday(int day) const {
    return weekdayBox(day)->isChecked();
}

void OptionWindowQt::setWeekday(int day, bool on) {
    weekdayBox(day)->setChecked(on);
}

editor::TimeOfDay OptionWindowQt::beforeTime() const {
    return fromQTime(ui_->beforeTime->time());
}

void OptionWindowQt::setBeforeTime(editor::TimeOfDay time) {
    ui_->beforeTime->setTime(toQTime(time));
}

editor::TimeOfDay OptionWindowQt::afterTime() const {
    return fromQTime(ui_->afterTime->time());
}

void OptionWindowQt::setAfterTime(editor::TimeOfDay time) {
    ui_->afterTime->setTime(toQTime(time));
}

// The enum's value is the position in pops_, so a reordered enum needs the array reordered too;
// at() throws for a value outside it.
QComboBox* OptionWindowQt::pop(editor::OptionPop which) const {
    return pops_.at(static_cast<std::size_t>(which));
}

// Takes 0 for Sunday to 6 for Saturday; at() throws for other numbers.
QCheckBox* OptionWindowQt::weekdayBox(int day) const {
    return days_.at(static_cast<std::size_t>(day));
}

QTimeEdit* OptionWindowQt::beforeTimeEdit() const {
    return ui_->beforeTime;
}

QTimeEdit* OptionWindowQt::afterTimeEdit() const {
    return ui_->afterTime;
}

QPushButton* OptionWindowQt::okButton() const {
    return ui_->okButton;
}

} // namespace platform

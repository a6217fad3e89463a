/*
 * Shows the reminder editor in one of two layouts, with the time inside the date field or in a
 * field of its own, and passes clicks and keys to the controller. The constructor loads one
 * interface and bind() gathers its widgets in w_, so later methods need not know the layout; a
 * null w_.time tells them that the date field holds the time too. controller_ is set only while
 * runModal() runs, and calls to it go through guarded().
 */
#include "platform/qt/windows/ReminderWindowQt.h"

#include "editor/ReminderWindowController.h"
#include "platform/qt/windows/EditorWindowsQtDates.h"
#include "platform/qt/windows/ReminderTextEdit.h"
#include "ui_ReminderWindow.h"
#include "ui_ReminderWindowS.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace platform {

namespace {

// Tab and Backtab become one key, as the direction travels separately in the Shift flag. Keys that
// map to other are left to the base class by keyPressEvent().
editor::Key keyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return editor::Key::tab;
    case Qt::Key_Left:
        return editor::Key::left;
    case Qt::Key_Right:
        return editor::Key::right;
    case Qt::Key_Down:
        return editor::Key::down;
    case Qt::Key_Up:
        return editor::Key::up;
    default:
        return editor::Key::other;
    }
}

bool isArrow(int qtKey) {
    return qtKey == Qt::Key_Left || qtKey == Qt::Key_Right || qtKey == Qt::Key_Up || qtKey == Qt::Key_Down;
}

} // namespace

ReminderWindowQt::ReminderWindowQt(editor::ReminderLayout layout, const services::ImageCodec& codec,
                                   services::Log& log)
    : EditorWindowsQtModal(log) {
    if (layout == editor::ReminderLayout::datePicker) {
        pickerUi_ = std::make_unique<Ui::ReminderWindow>();
        pickerUi_->setupUi(this);
        bind(*pickerUi_, codec, log);
        w_.date->setLocale(editorLocale());
        w_.date->setDisplayFormat(editorDateTimeFormat());
    } else {
        fieldsUi_ = std::make_unique<Ui::ReminderWindowS>();
        fieldsUi_->setupUi(this);
        bind(*fieldsUi_, codec, log);
        // bind() leaves the time field null, since only this layout has one. Its event filter is
        // installed below for the same reason.
        w_.time = fieldsUi_->reminderTime;
        w_.date->setLocale(editorLocale());
        w_.date->setDisplayFormat(editorDateFormat());
        w_.time->setLocale(editorLocale());
        w_.time->setDisplayFormat(editorTimeFormat());
        w_.time->installEventFilter(this);
    }
    // Both stay hidden until setRulerVisible() and setDeleteButtonVisible() ask for them.
    w_.rulerBar->hide();
    w_.deleteButton->hide();
    // These two connect the widgets in w_, so they must come after bind().
    connectButtons();
    connectRuler();
}

ReminderWindowQt::~ReminderWindowQt() = default;

// Both interface files name their widgets alike; the text view of the file stands in for ours, which
// needs the image codec to scale pasted pictures.
template <class Ui>
void ReminderWindowQt::bind(Ui& ui, const services::ImageCodec& codec, services::Log& log) {
    auto* text = new ReminderTextEdit(codec, log, this);
    text->setAccessibleName(ui.reminderTextView->accessibleName());
    // replaceWidget() returns the old layout item, which the caller has to delete. The old view is
    // not deleted with it and goes separately, after its accessible name has been copied.
    delete ui.mainLayout->replaceWidget(ui.reminderTextView, text);
    delete ui.reminderTextView;
    ui.reminderTextView = nullptr;
    // The order has to match the fields of Widgets. The null is the time field, which the
    // constructor fills in for the layout that has one.
    w_ = Widgets{ui.rulerBar,     ui.boldButton,    ui.italicButton, ui.underlineButton,   text,
                 ui.reminderDate, nullptr,          ui.quickPop,     ui.maximumDateButton, ui.emailBox,
                 ui.smsBox,       ui.optionsButton, ui.taskButton,   ui.deleteButton,      ui.cancelButton,
                 ui.createButton};
    // The old view's place in the tab chain went with it, so the date is made to follow the new
    // one.
    QWidget::setTabOrder(text, ui.reminderDate);
    // With the filters, Tab and the arrows reach eventFilter() before the text or the date acts on
    // them.
    text->installEventFilter(this);
    ui.reminderDate->installEventFilter(this);
    text->setFocus();
}

void ReminderWindowQt::connectButtons() {
    using C = editor::ReminderWindowController;
    connect(w_.createButton, &QPushButton::clicked, this, [this] { act(&C::createReminder); });
    connect(w_.cancelButton, &QPushButton::clicked, this, [this] { act(&C::cancel); });
    connect(w_.deleteButton, &QPushButton::clicked, this, [this] { act(&C::deleteReminder); });
    connect(w_.maximumDateButton, &QPushButton::clicked, this, [this] { act(&C::setToMaximumDate); });
    // The window a button opens hands the keyboard back to that button when it closes.
    connect(w_.optionsButton, &QPushButton::clicked, this, [this] {
        act(&C::showOptions);
        refocus(w_.optionsButton);
    });
    connect(w_.taskButton, &QPushButton::clicked, this, [this] {
        act(&C::addTask);
        refocus(w_.taskButton);
    });
    // activated reports a choice by the user, even of the item already shown, and is not sent by
    // setCurrentIndex().
    connect(w_.quickPop, &QComboBox::activated, this, [this](int index) {
        if (index > 0 && controller_) // the first item is the pop-up's title
            guarded([this, index] { controller_->addQuickItem(index); });
    });
}

// The ruler's stand-in: the character styles of the text at the cursor.
void ReminderWindowQt::connectRuler() {
    ReminderTextEdit* text = w_.textView;
    connect(w_.boldButton, &QToolButton::toggled, text,
            [text](bool on) { text->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    connect(w_.italicButton, &QToolButton::toggled, text, &QTextEdit::setFontItalic);
    connect(w_.underlineButton, &QToolButton::toggled, text, &QTextEdit::setFontUnderline);
    connect(text, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& format) {
        // toggled is also sent by setChecked(). Unless it is blocked, merely moving the cursor
        // would apply the format to the text again.
        const QSignalBlocker b(w_.boldButton), i(w_.italicButton), u(w_.underlineButton);
        w_.boldButton->setChecked(format.fontWeight() >= QFont::Bold);
        w_.italicButton->setChecked(format.fontItalic());
        w_.underlineButton->setChecked(format.fontUnderline());
    });
}

// One check for all the buttons: without a run there is no controller, and the click does nothing.
void ReminderWindowQt::act(void (editor::ReminderWindowController::*action)()) {
    if (controller_)
        guarded([this, action] { (controller_->*action)(); });
}

void ReminderWindowQt::refocus(QWidget* button) {
    if (!isVisible() || !button->isVisible())
        return; // the editor closed meanwhile
    // The window comes first, as a focused button in an inactive window gets no keys.
    activateWindow();
    button->setFocus(Qt::OtherFocusReason);
}

void ReminderWindowQt::runModal(editor::ReminderWindowController& controller) {
    // The controller is known for the length of the run only. The getters and setters do not use
    // it, so the window can be filled before this call and read after it.
    controller_ = &controller;
    run();
    controller_ = nullptr;
}

void ReminderWindowQt::close() {
    endRun();
}

editor::Rect ReminderWindowQt::frame() const {
    // The frame geometry includes the title bar and borders, unlike geometry().
    const QRect f = frameGeometry();
    return {static_cast<double>(f.x()), static_cast<double>(f.y()), static_cast<double>(f.width()),
            static_cast<double>(f.height())};
}

richtext::AttributedString ReminderWindowQt::text() const {
    return w_.textView->attributedString();
}

void ReminderWindowQt::setText(const richtext::AttributedString& text) {
    w_.textView->setAttributedString(text);
    // Typing then continues behind the existing text.
    w_.textView->moveCursor(QTextCursor::End);
}

plist::Date ReminderWindowQt::date() const {
    // With two fields the time part of the date field is ignored, as the user's changes go to the
    // other one: after setDate() with 09:00 and 10:30 typed, the result has 10:30.
    if (w_.time)
        return fromDateTime(QDateTime(w_.date->date(), w_.time->time()));
    return fromDateTime(w_.date->dateTime());
}

void ReminderWindowQt::setDate(plist::Date date) {
    const QDateTime shown = toLocalDateTime(date);
    w_.date->setDateTime(shown);
    if (w_.time)
        w_.time->setTime(shown.time());
}

bool ReminderWindowQt::smsBox() const {
    return w_.smsBox->isChecked();
}

void ReminderWindowQt::setSmsBox(bool on) {
    w_.smsBox->setChecked(on);
}

bool ReminderWindowQt::emailBox() const {
    return w_.emailBox->isChecked();
}

void ReminderWindowQt::setEmailBox(bool on) {
    w_.emailBox->setChecked(on);
}

void ReminderWindowQt::setTaskButtonTitle(const std::string& title) {
    // Alt+T reaches the button whichever title it has ("Add Task+", "Remove Task"); a title in another
    // language has its first letter.
    QString text = QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
    if (const auto at = text.indexOf(QLatin1String("Task")); at >= 0)
        text.insert(at, QLatin1Char('&'));
    else if (!text.isEmpty() && text.at(0).isLetterOrNumber())
        text.insert(0, QLatin1Char('&'));
    w_.taskButton->setText(text);
}

void ReminderWindowQt::setDeleteButtonVisible(bool visible) {
    w_.deleteButton->setVisible(visible);
}

void ReminderWindowQt::setRulerVisible(bool visible) {
    w_.rulerBar->setVisible(visible);
}

// The first title must be the pop-up's heading, because connectButtons() ignores index 0 and
// passes the others on unchanged.
void ReminderWindowQt::setQuickItems(const std::vector<std::string>& titles) {
    const QSignalBlocker blocker(w_.quickPop);
    w_.quickPop->clear();
    for (const std::string& title : titles)
        w_.quickPop->addItem(QString::fromStdString(title));
}

void ReminderWindowQt::selectQuickItem(int index) {
    const QSignalBlocker blocker(w_.quickPop);
    w_.quickPop->setCurrentIndex(index);
}

void ReminderWindowQt::focusDate() {
    // With the Tab reason the field selects a section on arrival, as if the user had tabbed into
    // it.
    w_.date->setFocus(Qt::TabFocusReason);
}

void ReminderWindowQt::focusNextControl() {
    focusNextChild();
}

void ReminderWindowQt::insertTab() {
    QTextCursor cursor = w_.textView->textCursor();
    cursor.insertText(QStringLiteral("\t"));
    w_.textView->setTextCursor(cursor);
}

void ReminderWindowQt::userClosed() {
    act(&editor::ReminderWindowController::cancel);
}

// Tab in the text and the arrows on the date go to the controller: Tab moves to the date (Ctrl+Tab
// types a tab); Up, Down and Shift+Left/Right step the date by fixed lengths. On the date, Tab leaves it
// (one stop, not one per section) and plain Left and Right move between its sections, so each can be
// typed. Alt+arrows stay with the date control, which opens its calendar with them.
bool ReminderWindowQt::eventFilter(QObject* watched, QEvent* event) {
    // Outside a run no key is held back from the widgets.
    if (event->type() != QEvent::KeyPress || !controller_)
        return EditorWindowsQtModal::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (auto* field =
            (watched == w_.date || watched == w_.time) ? static_cast<QDateTimeEdit*>(watched) : nullptr) {
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab usually arrives as Backtab; a Tab with Shift is treated alike.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            back ? focusPreviousChild() : focusNextChild();
            return true;
        }
        const bool sideways = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        // Shift is left out so that Shift+Left and Shift+Right fall through to the controller
        // below, and Alt so that the date control keeps its own keys.
        if (sideways && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            moveSection(*field, key->key() == Qt::Key_Right ? 1 : -1);
            return true;
        }
    }
    if (watched == w_.textView && key->key() == Qt::Key_Tab) {
        const auto command = (key->modifiers() & Qt::ControlModifier)
                                 ? editor::TextCommand::insertTabIgnoringFieldEditor
                                 : editor::TextCommand::insertTab;
        bool handled = false;
        guarded([&] { handled = controller_->doCommandBySelector(command); });
        // When the controller does not handle the command, false lets the text view have the key
        // itself.
        return handled;
    }
    // Plain Left and Right have returned above, so Up, Down and the sideways arrows with Shift
    // remain. Returning true keeps the field from also stepping its current section.
    if ((watched == w_.date || watched == w_.time) && isArrow(key->key()) &&
        !(key->modifiers() & Qt::AltModifier)) {
        guarded([&] { controller_->keyDown(keyOf(key->key()), key->modifiers() & Qt::ShiftModifier); });
        return true;
    }
    return EditorWindowsQtModal::eventFilter(watched, event);
}

void ReminderWindowQt::moveSection(QDateTimeEdit& field, int by) {
    // Movement stops at either end: in a field of three sections, Right on index 2 gives 3, which
    // is clamped back to 2.
    const int section = std::clamp(field.currentSectionIndex() + by, 0, field.sectionCount() - 1);
    field.setCurrentSectionIndex(section);
    // Selecting the section lets the next typed digits replace it.
    field.setSelectedSection(field.currentSection());
}

// Keys no control took: the controller's, except Escape and Return, which cancel and press the default
// button as in every dialog.
void ReminderWindowQt::keyPressEvent(QKeyEvent* event) {
    const editor::Key key = keyOf(event->key());
    if (key == editor::Key::other || !controller_)
        return EditorWindowsQtModal::keyPressEvent(event);
    // The base class does not get these keys as well, so one press has one effect.
    guarded([&] { controller_->keyDown(key, event->modifiers() & Qt::ShiftModifier); });
}

} // namespace platform

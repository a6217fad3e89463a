#pragma once

#include "platform/services/ImageCodec.h"
#include "platform/services/Log.h"
#include "richtext/AttributedString.h"

#include <QAction>
#include <QKeySequence>
#include <QTextEdit>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace platform {

// The reminder editor's rich-text view. Pasted or dropped pictures (image data or image files) become
// attachments; a picture wider than the view allows is replaced by a smaller JPEG right after the
// edit that brought it, looking only at the range that changed. Tab moves the focus on (to the date);
// Ctrl+Tab types a tab character. Ctrl+B, Ctrl+I and Ctrl+U (and the Format items of its context menu)
// style the selection or what is typed next, whether or not the editor's ruler is on show.
// No Q_OBJECT: it declares no signals or slots, and moc cannot read the standard headers it includes.
class ReminderTextEdit : public QTextEdit {
public:
    ReminderTextEdit(const services::ImageCodec& codec, services::Log& log, QWidget* parent = nullptr);

    void setAttributedString(const richtext::AttributedString& text);
    richtext::AttributedString attributedString() const;

    // Restyles the selected characters at random (see richtext::crazyText) and selects them again;
    // without a selection it does nothing. The first overload takes the fonts installed here.
    void crazyText(std::mt19937& random);
    void crazyText(const std::vector<std::string>& fontNames, std::mt19937& random);

    // Bold, Italic and Underline: checkable, checked as the text at the cursor is.
    QList<QAction*> formatActions() const { return {bold_, italic_, underline_}; }

    // Scales the over-wide pictures among the document's characters [start, end) for this view's width.
    void scaleAttachmentsIn(int start, int end);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void noteChange(int position, int removed, int added);
    void scalePending();
    bool insertImages(const QMimeData* source);
    void insertPicture(richtext::Attachment attachment);
    QAction* addFormatAction(const QString& text, QKeySequence::StandardKey key,
                             std::function<void(bool)> apply);
    void showFormat(const QTextCharFormat& format);

    const services::ImageCodec& codec_;
    services::Log& log_;
    int pendingStart_ = -1;
    int pendingEnd_ = -1;
    bool scaling_ = false;
    QAction* bold_ = nullptr;
    QAction* italic_ = nullptr;
    QAction* underline_ = nullptr;
};

} // namespace platform

/*
 * Edits rich text whose pictures are attachments, and keeps those pictures within the view's
 * width. Pasted or dropped data is tried as pictures by insertImages() first, then goes to Qt's
 * own paste. Changes to the document are collected as one range by noteChange() and scaled a
 * little later by scalePending(); scaling_ keeps the replacements from being noted in turn. Menu,
 * shortcuts and key handler share three checkable actions, which follow the character format at
 * the cursor.
 */
#include "platform/qt/windows/ReminderTextEdit.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/windows/RichTextDocument.h"
#include "richtext/AttachmentScaling.h"
#include "richtext/CrazyText.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>
#include <exception>
#include <memory>

namespace platform {

namespace {

// Files larger than this are not read as pictures (they are pasted as their path instead).
constexpr qint64 kLargestImageFile = 512LL * 1024 * 1024;

plist::Data dataOf(const QByteArray& bytes) {
    return plist::Data(bytes.begin(), bytes.end());
}

richtext::Attachment attachment(std::string fileName, plist::Data contents) {
    richtext::Attachment out;
    out.fileName = std::move(fileName);
    out.contents = std::move(contents);
    return out;
}

// The first image type in the source's own order wins; an empty string means that it offers none.
QString rawImageFormat(const QMimeData& source) {
    for (const QString& format : source.formats())
        if (format.startsWith(QLatin1String("image/")))
            return format;
    return {};
}

// Dropping the six characters of "image/" and cutting at ";" and "+" turns "image/svg+xml" into
// "image.svg"; "image/jpeg" becomes "image.jpg".
std::string fileNameFor(const QString& mimeType) {
    QString subtype = mimeType.mid(6).section(u';', 0, 0).section(u'+', 0, 0);
    if (subtype == u"jpeg")
        subtype = QStringLiteral("jpg");
    return ("image." + subtype).toStdString();
}

} // namespace

ReminderTextEdit::ReminderTextEdit(const services::ImageCodec& codec, services::Log& log, QWidget* parent)
    : QTextEdit(parent), codec_(codec), log_(log) {
    setTabChangesFocus(true);
    setAcceptRichText(true);
    connect(document(), &QTextDocument::contentsChange, this, &ReminderTextEdit::noteChange);
    bold_ = addFormatAction(qtrc("text format", "&Bold"), QKeySequence::Bold,
                            [this](bool on) { setFontWeight(on ? QFont::Bold : QFont::Normal); });
    italic_ = addFormatAction(qtrc("text format", "&Italic"), QKeySequence::Italic,
                              [this](bool on) { setFontItalic(on); });
    underline_ = addFormatAction(qtrc("text format", "&Underline"), QKeySequence::Underline,
                                 [this](bool on) { setFontUnderline(on); });
    connect(this, &QTextEdit::currentCharFormatChanged, this, &ReminderTextEdit::showFormat);
    // The signal reports changes only, so the first state is set by hand.
    showFormat(currentCharFormat());
}

// The keys belong to the text view alone (WidgetShortcut), so they never reach another window's control.
QAction* ReminderTextEdit::addFormatAction(const QString& text, QKeySequence::StandardKey key,
                                           std::function<void(bool)> apply) {
    auto* action = new QAction(text, this);
    action->setCheckable(true);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    // triggered comes from a user's choice or trigger(), not from setChecked(). That lets
    // showFormat() update the ticks without applying the style to the text again.
    connect(action, &QAction::triggered, this, [apply = std::move(apply)](bool on) { apply(on); });
    addAction(action);
    return action;
}

void ReminderTextEdit::showFormat(const QTextCharFormat& format) {
    bold_->setChecked(format.fontWeight() >= QFont::Bold);
    italic_->setChecked(format.fontItalic());
    underline_->setChecked(format.fontUnderline());
}

void ReminderTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The caller owns the standard menu. The format actions belong to the view, so they outlive
    // each menu they are shown in.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    QMenu* format = menu->addMenu(qtrc("menu", "F&ormat"));
    format->addActions(formatActions());
    menu->exec(event->globalPos());
}

void ReminderTextEdit::setAttributedString(const richtext::AttributedString& text) {
    setDocumentText(*document(), text);
    // The loaded text is the starting point: undo must not go back past it.
    document()->clearUndoRedoStacks();
}

richtext::AttributedString ReminderTextEdit::attributedString() const {
    return documentText(*document());
}

void ReminderTextEdit::noteChange(int position, int /*removed*/, int added) {
    // Without this check each replacement made by the scaling would queue another pass.
    if (scaling_)
        return;
    // A negative start means that no call is queued. The first change queues one and later ones
    // only widen the range: 5 characters added at 10 give 10 to 15, and 3 more at 15 make it 10 to
    // 18.
    bool idle = pendingStart_ < 0;
    pendingStart_ = idle ? position : std::min(pendingStart_, position);
    pendingEnd_ = idle ? position + added : std::max(pendingEnd_, position + added);
    // After the edit has been processed: the document is not changed from inside its own signal.
    if (idle)
        QMetaObject::invokeMethod(this, &ReminderTextEdit::scalePending, Qt::QueuedConnection);
}

void ReminderTextEdit::scalePending() {
    // The range is taken and reset before the work, so even when scaling throws, the next change
    // starts a new range and queues a call.
    int start = pendingStart_;
    int end = pendingEnd_;
    pendingStart_ = pendingEnd_ = -1;
    // An exception must not travel up through Qt's event loop, so it ends in the log and the
    // pictures stay as they are.
    try {
        scaleAttachmentsIn(start, end);
    } catch (const std::exception& error) {
        log_.line(error.what());
    }
}

void ReminderTextEdit::scaleAttachmentsIn(int start, int end) {
    QTextDocument& doc = *document();
    // The range was noted earlier, and the document may have become shorter since.
    end = std::min(end, doc.characterCount());
    struct Replacement {
        int position;
        int length;
        QTextCharFormat format;
    };
    // Collected first and applied after the walk, because changing formats can split or merge the
    // fragments being iterated. The positions stay valid, since a new format moves no characters.
    std::vector<Replacement> replacements;
    for (QTextBlock block = doc.findBlock(std::max(start, 0)); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            // Keeps image fragments that overlap [start, end). For 5 to 8, a fragment at 3 of
            // length 2 ends at 5 and is skipped, while one at 7 is kept.
            if (!fragment.charFormat().isImageFormat() || fragment.position() + fragment.length() <= start ||
                fragment.position() >= end)
                continue;
            richtext::Attributes attributes = attributesOf(doc, fragment.charFormat());
            auto found = attributes.find(richtext::kAttachmentAttribute);
            if (found == attributes.end())
                continue;
            auto resized = richtext::resizedAttachmentImage(std::get<richtext::Attachment>(found->second),
                                                            width(), codec_, log_);
            if (!resized)
                continue;
            found->second = std::move(*resized);
            // The fragment's own length is stored because equal neighbouring pictures can share
            // one fragment. The other attributes go into the new format unchanged.
            replacements.push_back({fragment.position(), fragment.length(), formatFor(doc, attributes)});
        }
    }
    if (replacements.empty())
        return;
    scaling_ = true;
    QTextCursor cursor(&doc);
    // One undo step with the edit that brought the pictures.
    cursor.joinPreviousEditBlock();
    for (const Replacement& replacement : replacements) {
        cursor.setPosition(replacement.position);
        cursor.setPosition(replacement.position + replacement.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(replacement.format);
    }
    cursor.endEditBlock();
    // Cleared only after endEditBlock(), as Qt reports the changes of a block when it ends.
    scaling_ = false;
}

// Has to accept each kind that insertImages() handles, or Qt would refuse the data before
// insertFromMimeData() is called.
bool ReminderTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasImage() || !rawImageFormat(*source).isEmpty() || source->hasUrls() ||
           QTextEdit::canInsertFromMimeData(source);
}

void ReminderTextEdit::insertFromMimeData(const QMimeData* source) {
    try {
        // A false result means that nothing was inserted, so Qt can still paste the whole source
        // without doubling a part of it.
        if (!insertImages(source)) {
            // Taken before the paste replaces the selection: the new text then lies between this
            // position and the cursor, and only that stretch is made readable.
            const int start = textCursor().selectionStart();
            QTextEdit::insertFromMimeData(source);
            showReadably(*document(), start, textCursor().position());
        }
    } catch (const std::exception& error) {
        log_.line(error.what());
    }
}

bool ReminderTextEdit::insertImages(const QMimeData* source) {
    if (source->hasUrls()) {
        std::vector<richtext::Attachment> pictures;
        QStringList others;
        for (const QUrl& url : source->urls()) {
            QFileInfo info(url.toLocalFile());
            QFile file(info.filePath());
            if (url.isLocalFile() && info.isFile() && info.size() <= kLargestImageFile &&
                file.open(QIODevice::ReadOnly)) {
                plist::Data bytes = dataOf(file.readAll());
                // The contents decide, not the file's extension: a file whose size the codec
                // cannot tell is listed by its path with the others.
                if (codec_.imageSize(bytes)) {
                    pictures.push_back(attachment(info.fileName().toStdString(), std::move(bytes)));
                    continue;
                }
            }
            others << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        }
        // Without a single picture the URLs are left to Qt's own paste.
        if (pictures.empty())
            return false;
        for (richtext::Attachment& picture : pictures)
            insertPicture(std::move(picture));
        // Pictures go in first, whatever the order in the source: a.txt, b.png and c.txt give the
        // picture, then both paths with a space between them.
        if (!others.isEmpty())
            textCursor().insertText(others.join(u' '));
        return true;
    }
    // Text that comes with a picture of itself (office programs offer one) is pasted as text.
    if (source->hasText() && !source->text().trimmed().isEmpty())
        return false;
    if (QString format = rawImageFormat(*source); !format.isEmpty()) {
        // The bytes as offered, even when they cannot be decoded: such a picture stays as it was.
        QByteArray bytes = source->data(format);
        // An offered type without data falls through to the decoded image below.
        if (!bytes.isEmpty()) {
            insertPicture(attachment(fileNameFor(format), dataOf(bytes)));
            return true;
        }
    }
    if (!source->hasImage())
        return false;
    QImage image = qvariant_cast<QImage>(source->imageData());
    if (image.isNull())
        return false;
    // A picture about to be scaled is handed over uncompressed, which is quick to write and read.
    bool wide = image.width() > richtext::attachmentWidthLimit(width());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, wide ? "BMP" : "PNG");
    insertPicture(attachment(wide ? "image.bmp" : "image.png", dataOf(bytes)));
    return true;
}

void ReminderTextEdit::insertPicture(richtext::Attachment attachment) {
    // Scaled before it enters the document, so a huge picture is decoded once, at its small size.
    if (auto resized = richtext::resizedAttachmentImage(attachment, width(), codec_, log_))
        attachment = std::move(*resized);
    QTextCursor cursor = textCursor();
    QTextCharFormat format =
        formatFor(*document(), {{richtext::kAttachmentAttribute, std::move(attachment)}});
    // A picture is a single placeholder character that carries the attachment in its format;
    // inserting it replaces any selection.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    // textCursor() gave a copy. Setting it back leaves the view's cursor behind the picture, so
    // the next one of the same paste follows it.
    setTextCursor(cursor);
}

void ReminderTextEdit::keyPressEvent(QKeyEvent* event) {
    // The keys reach the view itself too where the shortcut map did not take them (its window not the
    // active one yet).
    for (QAction* action : formatActions())
        if (QKeySequence(event->keyCombination()) == action->shortcut()) {
            // trigger() flips the tick and then applies the new state, so the key does the same as
            // the menu item.
            action->trigger();
            event->accept();
            return;
        }
    // Must come before the base class, for which Tab moves the focus and is not typed.
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier)) {
        textCursor().insertText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ReminderTextEdit::crazyText(std::mt19937& random) {
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        names.push_back(family.toStdString());
    crazyText(names, random);
}

void ReminderTextEdit::crazyText(const std::vector<std::string>& fontNames, std::mt19937& random) {
    QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return;
    // Noted as numbers, because the insertion below replaces the selected text.
    int start = selection.selectionStart();
    int end = selection.selectionEnd();
    richtext::AttributedString changed =
        richtext::crazyText(documentText(*document(), start, end), fontNames, random, log_);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    insertAttributedString(cursor, changed);
    // The anchor stays behind the new text while the position returns to its start, which selects
    // the restyled characters again.
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

} // namespace platform

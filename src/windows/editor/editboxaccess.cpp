/*
 * Lets screen readers and other assistive tools read, navigate and edit an EditBox through Qt's
 * accessibility interfaces. The factory at the end wraps a box in an adapter that holds no text or
 * selection of its own: queries go to the box and its store when they are made, and changes go
 * back through the box's select and insert. Offsets are therefore the store's, with a line break
 * counting as two characters. Finding a character or word looks only at the line around the
 * offset, so its cost follows that line's length and not the file's.
 */
#include "windows/editor/editboxaccess.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include "windows/editor/editbox.h"

namespace {

// Texts a reader asks for whole are cut to this many characters: a large file read through
// the accessibility bus would hold the box for seconds.
constexpr qsizetype kMostRead = 64 * 1024;

class EditBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit EditBoxAccessible(EditBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText), box_(box) {}

    // The result travels as a void pointer, so each cast must name the exact base the caller will
    // cast back to. With several bases these sit at different addresses, and returning plain
    // `this` would give callers the wrong one.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box_->isReadOnly();
        s.readOnly = box_->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box_->store().mid(0, kMostRead);
        return QAccessibleWidget::text(t);
    }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // The box has a single selection, so index 0 alone can exist; other indexes, or no
        // selection, leave both ends at 0.
        if (index != 0 || !box_->hasSelection()) return;
        *start = static_cast<int>(box_->selectionStart());
        *end = static_cast<int>(box_->selectionEnd());
    }
    int selectionCount() const override { return box_->hasSelection() ? 1 : 0; }
    // With one selection to offer, adding a range replaces the current one.
    void addSelection(int start, int end) override { box_->select(start, end); }
    // Collapses the selection onto the caret, which stays where it is.
    void removeSelection(int) override { box_->setCaret(box_->caret()); }
    void setSelection(int, int start, int end) override { box_->select(start, end); }
    int cursorPosition() const override { return static_cast<int>(box_->caret()); }
    void setCursorPosition(int position) override { box_->setCaret(position); }
    QString text(int start, int end) const override {
        // A request for 0 to 100000 returns the first 65536 characters. characterCount still
        // reports the full size, so a reader can ask for the rest from 65536 on.
        return box_->store().mid(start, std::min<qsizetype>(end - start, kMostRead));
    }
    int characterCount() const override { return static_cast<int>(box_->store().size()); }
    // cursorRect answers in viewport coordinates for a caret, so the rectangle is given the width
    // of one half-width column and moved to screen coordinates.
    QRect characterRect(int offset) const override {
        QRect r = box_->cursorRect(offset);
        r.setWidth(static_cast<int>(box_->columnWidth()));
        return QRect(box_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return static_cast<int>(box_->offsetAt(box_->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override { box_->select(start, end); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        const EditText& t = box_->store();
        offset = static_cast<int>(t.valid(offset));
        const qsizetype line = t.lineOf(offset);
        const qsizetype lineStart = t.lineStart(line);
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = static_cast<int>(std::min(t.size(), kMostRead));
        } else if (type == QAccessible::CharBoundary || type == QAccessible::WordBoundary) {
            // Within the line around the offset, as a finder of the line's text sees it.
            const QString text = t.mid(lineStart, t.lineLength(line));
            // The finder counts from the start of the line, hence lineStart is taken off going in
            // and added back coming out. With a line "ab cd" starting at 10, word offset 14 is
            // position 4, inside "cd": the search goes back to 3 and on to 5, giving 13 to 15.
            QTextBoundaryFinder finder(type == QAccessible::CharBoundary
                                           ? QTextBoundaryFinder::Grapheme
                                           : QTextBoundaryFinder::Word,
                                       text);
            finder.setPosition(offset - lineStart);
            // An offset already on a boundary begins its own unit; stepping back there would
            // return the unit before it.
            qsizetype from =
                finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
            if (from < 0) from = 0;
            finder.setPosition(from);
            qsizetype to = finder.toNextBoundary();
            // The finder returns -1 when no boundary follows, as at the end of the line's text;
            // the range then stops at that end.
            if (to < 0) to = text.size();
            *start = static_cast<int>(lineStart + from);
            *end = static_cast<int>(lineStart + to);
        } else {
            // Lines, sentences and paragraphs: the line with its break.
            *start = static_cast<int>(lineStart);
            *end = static_cast<int>(line + 1 < t.lineCount() ? t.lineStart(line + 1) : t.size());
        }
        return t.mid(*start, *end - *start);
    }
    // Finds the unit holding the offset, then asks again for the one holding the character just
    // before it. In "ab cd" at offset 4 the word starts at 3, so the answer is the space from 2 to
    // 3.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        int s = 0, e = 0;
        textAtOffset(offset, type, &s, &e);
        if (s <= 0) {
            *start = *end = 0;
            return QString();
        }
        return textAtOffset(s - 1, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        int s = 0, e = 0;
        textAtOffset(offset, type, &s, &e);
        if (e >= characterCount() || e <= offset) {
            *start = *end = characterCount();
            return QString();
        }
        return textAtOffset(e, type, start, end);
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Deleting and inserting come through here too: an empty text removes the range, and equal
    // ends remove nothing. The select must come first, because insert replaces whatever is
    // selected, as one step of the history.
    void replaceText(int start, int end, const QString& text) override {
        if (box_->isReadOnly()) return;
        box_->select(start, end);
        box_->insert(text);
    }

private:
    // Not owned: the adapter never deletes the box.
    EditBox* box_;
};

}  // namespace

// Matches the signature of Qt's accessibility factories, where null leaves the object to other
// factories. The name test must come before the static_cast, which checks nothing at run time.
QAccessibleInterface* editBoxAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("EditBox") && object && object->isWidgetType())
        return new EditBoxAccessible(static_cast<EditBox*>(object));
    return nullptr;
}

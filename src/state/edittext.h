#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QString>
#include <QStringView>

#include "state/prefixindex.h"

// The editor's text: UTF-16 in a gap buffer, with CR LF between lines (the counting of the text
// view contract, so its offsets are the store's own), the start of every line, the modified
// flag and the undo history. A text put in is adopted as it is, without a copy, while it holds
// only CR LF breaks: reading it back before the first edit costs nothing either. About two bytes
// a character and four a line; a line break typed costs the same in a text of millions of lines.
class EditText {
public:
    // What an edit changed: the text [from, from + removed) became [from, from + added), and the
    // lines [firstLine, firstLine + linesRemoved] became [firstLine, firstLine + linesAdded].
    struct Change {
        qsizetype from = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
        qsizetype firstLine = 0;
        qsizetype linesRemoved = 0;
        qsizetype linesAdded = 0;
    };
    // How an edit joins the history: typed characters, and deletions key by key, merge with the
    // edit before of the same kind that they continue; anything else is a step of its own.
    enum class Kind { Typing, Deleting, Step };
    // An edit undone or redone: what changed, and where the caret goes.
    struct Undone {
        Change change;
        qsizetype caret = 0;
    };

    EditText();

    // Replaces the whole text: the history is cleared and the text counts as unchanged. Lone CRs
    // and LFs become CR LF. A large text's lines are found in pieces, with `between` run after
    // each; when it returns false the text ends after the last whole line found so far, and
    // setText returns false.
    bool setText(QString text, const std::function<bool()>& between = {});
    QString text() const;
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    char16_t at(qsizetype i) const {
        return data_.constData()[i < gapFrom_ ? i : i + gapLength()].unicode();
    }
    QString mid(qsizetype from, qsizetype length) const;
    // A contiguous view of [from, from + length): the gap moves out of the way when it is inside.
    // Valid until the next edit or view.
    QStringView view(qsizetype from, qsizetype length) const;

    qsizetype lineCount() const { return lines_.size(); }
    qsizetype lineStart(qsizetype line) const { return lines_.sumBefore(line); }
    // Where the line's text ends, before its CR LF.
    qsizetype lineEnd(qsizetype line) const;
    qsizetype lineLength(qsizetype line) const { return lineEnd(line) - lineStart(line); }
    // The line's length with its CR LF: a walk through the lines in order adds these up, where
    // lineStart would sum every line before each.
    qsizetype lineSpan(qsizetype line) const { return lines_.at(line); }
    qsizetype lineOf(qsizetype offset) const;
    QStringView lineView(qsizetype line) const { return view(lineStart(line), lineLength(line)); }

    // Replaces [from, to) with text (lone CRs and LFs become CR LF); an offset between CR and LF
    // moves before the CR.
    Change replace(qsizetype from, qsizetype to, const QString& text, Kind kind = Kind::Step);
    // Offsets that fall between a CR and its LF move before the CR; past the end to the end.
    qsizetype valid(qsizetype offset) const;

    bool isModified() const { return done_ != clean_; }
    void setModified(bool modified);
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < history_.size(); }
    Undone undo();
    Undone redo();
    // The next typed character starts a step of its own (the caret moved away).
    void endTyping() { merging_ = false; }

    // Counted in bytes, for the figures: the buffer, the line starts and the history.
    std::size_t memoryBytes() const;

private:
    struct Step {
        qsizetype from;
        QString removed;
        QString added;
        Kind kind;
    };
    qsizetype gapLength() const { return data_.size() - size_; }
    void moveGap(qsizetype to) const;
    void makeRoom(qsizetype length);
    Change apply(qsizetype from, qsizetype to, const QString& text);
    bool findLines(const std::function<bool()>& between);

    // The text with its gap at [gapFrom_, gapFrom_ + gapLength()): mutable since a view moves
    // the gap, which changes no character.
    mutable QString data_;
    mutable qsizetype gapFrom_ = 0;
    qsizetype size_ = 0;
    // The length of every line, its CR LF included.
    PrefixIndex lines_;
    std::vector<Step> history_;
    std::size_t done_ = 0;   // steps of history_ in effect
    std::size_t clean_ = 0;  // steps in effect when the text was unchanged; SIZE_MAX: never
    bool merging_ = false;
};

// The text with every lone CR and lone LF made a CR LF; the same string when there are none.
QString withCrLfBreaks(const QString& text);

/*
 * Keeps an editable text, its line lengths and its undo history in agreement. replace() adjusts
 * offsets and breaks, records or merges a step and hands over to apply(), which undo() and redo()
 * call directly so that they record nothing. apply() brings the gap to the edit, copies the new
 * characters in and exchanges the lengths of the touched lines in the PrefixIndex. Line lookups
 * rely on that index, so text and lengths must change together. The modified flag is a comparison
 * of two step counts.
 */
#include "state/edittext.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// No step count reaches this value, so a clean_ set to it keeps isModified() true until setText()
// or setModified(false).
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// The gap a grown buffer gets: enough for a long run of typing, and an eighth of the text, so
// that a large paste moves the text a few times at most.
constexpr qsizetype kLeastGap = 64 * 1024;

// Lines are found this many characters at a time between two turns of `between`: well under
// a millisecond.
constexpr qsizetype kScanPiece = 256 * 1024;

}  // namespace

QString withCrLfBreaks(const QString& text) {
    const qsizetype n = text.size();
    const char16_t* d = reinterpret_cast<const char16_t*>(text.constData());
    // Counting first lets a text without lone breaks go back as the shared string. Each lone break
    // adds one character: a, CR, b, LF grows from 4 to 6.
    qsizetype lone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == u'\r') {
            if (i + 1 < n && d[i + 1] == u'\n')
                ++i;
            else
                ++lone;
        } else if (d[i] == u'\n') {
            ++lone;
        }
    }
    if (lone == 0) return text;
    QString out;
    out.reserve(n + lone);
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == u'\r' || d[i] == u'\n') {
            out += QLatin1String("\r\n");
            if (d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n') ++i;
        } else {
            out += QChar(d[i]);
        }
    }
    return out;
}

EditText::EditText() { lines_.assign({0}); }

bool EditText::setText(QString text, const std::function<bool()>& between) {
    data_ = withCrLfBreaks(text);
    // Lets go of the parameter's reference, so that it does not keep data_ shared while the lines
    // are found.
    text = QString();
    size_ = data_.size();
    gapFrom_ = size_;
    history_.clear();
    done_ = clean_ = 0;
    merging_ = false;
    return findLines(between);
}

bool EditText::findLines(const std::function<bool()>& between) {
    std::vector<int> lengths;
    const QStringView all(data_.constData(), size_);
    qsizetype pieceEnd = kScanPiece;
    qsizetype start = 0;
    for (qsizetype at = all.indexOf(u'\n'); at >= 0; at = all.indexOf(u'\n', at + 1)) {
        if (between && at >= pieceEnd) {
            pieceEnd = at + kScanPiece;
            if (!between()) {
                // What was found so far: the text up to the break before the last line found.
                const qsizetype end = std::max<qsizetype>(start - 2, 0);
                // Stopping at the second break of ab CR LF cd CR LF finds lengths {4} and start 4:
                // text and length are both cut to 2, as a last line has no break. With no line
                // found yet, one empty line is left.
                if (!lengths.empty()) {
                    lengths.back() -= 2;
                } else {
                    lengths.push_back(0);
                }
                data_ = data_.left(end);
                size_ = data_.size();
                gapFrom_ = size_;
                lines_.assign(lengths);
                return false;
            }
        }
        lengths.push_back(static_cast<int>(at + 1 - start));
        start = at + 1;
    }
    lengths.push_back(static_cast<int>(size_ - start));
    lines_.assign(lengths);
    return true;
}

QString EditText::text() const {
    if (gapLength() == 0) return data_;
    QString t(size_, Qt::Uninitialized);
    std::memcpy(t.data(), data_.constData(), sizeof(QChar) * gapFrom_);
    std::memcpy(t.data() + gapFrom_, data_.constData() + gapFrom_ + gapLength(),
                sizeof(QChar) * (size_ - gapFrom_));
    return t;
}

QString EditText::mid(qsizetype from, qsizetype length) const {
    from = std::clamp<qsizetype>(from, 0, size_);
    length = std::clamp<qsizetype>(length, 0, size_ - from);
    return view(from, length).toString();
}

QStringView EditText::view(qsizetype from, qsizetype length) const {
    const qsizetype gap = gapLength();
    if (gap > 0 && from < gapFrom_ && from + length > gapFrom_) {
        // The shorter move of the two.
        if (gapFrom_ - from < from + length - gapFrom_)
            moveGap(from);
        else
            moveGap(from + length);
    }
    // Taken after the gap has moved, since moveGap() may detach data_ into another buffer.
    const QChar* base = data_.constData();
    return QStringView(base + (from >= gapFrom_ && gap > 0 ? from + gap : from), length);
}

void EditText::moveGap(qsizetype to) const {
    const qsizetype gap = gapLength();
    if (to == gapFrom_) return;
    if (gap == 0) {
        gapFrom_ = to;
        return;
    }
    QChar* d = data_.data();
    if (to < gapFrom_)
        std::memmove(d + to + gap, d + to, sizeof(QChar) * (gapFrom_ - to));
    else
        std::memmove(d + gapFrom_, d + gapFrom_ + gap, sizeof(QChar) * (to - gapFrom_));
    gapFrom_ = to;
}

void EditText::makeRoom(qsizetype length) {
    // A buffer shared with a string that text() returned is replaced even when its gap is large
    // enough. At 800,000 characters an insert of 10 gets a gap of 10 + 100,000; below 524,288 the
    // least gap applies.
    if (gapLength() >= length && data_.isDetached()) return;
    const qsizetype gap = length + std::max(kLeastGap, size_ / 8);
    QString grown(size_ + gap, Qt::Uninitialized);
    const QChar* old = data_.constData();
    std::memcpy(grown.data(), old, sizeof(QChar) * gapFrom_);
    std::memcpy(grown.data() + gapFrom_ + gap, old + gapFrom_ + gapLength(),
                sizeof(QChar) * (size_ - gapFrom_));
    data_ = std::move(grown);
}

qsizetype EditText::lineEnd(qsizetype line) const {
    return line + 1 < lineCount() ? lineStart(line + 1) - 2 : size_;
}

qsizetype EditText::lineOf(qsizetype offset) const { return lines_.find(offset); }

qsizetype EditText::valid(qsizetype offset) const {
    offset = std::clamp<qsizetype>(offset, 0, size_);
    // In ab CR LF cd, offset 3 becomes 2, so an edit cannot split a break.
    if (offset > 0 && offset < size_ && at(offset - 1) == u'\r' && at(offset) == u'\n')
        return offset - 1;
    return offset;
}

EditText::Change EditText::apply(qsizetype from, qsizetype to, const QString& text) {
    Change change;
    change.from = from;
    change.removed = to - from;
    change.added = text.size();
    // Line numbers and bounds are taken first, while lines_ still describes the old text.
    change.firstLine = lineOf(from);
    const qsizetype lastLine = lineOf(to);
    change.linesRemoved = lastLine - change.firstLine;
    // The lines the edit touches span [firstStart, afterEnd) before it.
    const qsizetype firstStart = lineStart(change.firstLine);
    const qsizetype afterEnd = lastLine + 1 < lineCount() ? lineStart(lastLine + 1) : size_;

    makeRoom(text.size());
    moveGap(to);
    // The gap starts at `to` here; setting it back to `from` makes the removed characters part of
    // it, and the smaller size_ widens it to match.
    gapFrom_ = from;
    size_ -= to - from;
    std::memcpy(data_.data() + gapFrom_, text.constData(), sizeof(QChar) * text.size());
    gapFrom_ += text.size();
    size_ += text.size();

    // Inserting x CR LF y at 1 in ab CR LF cd turns the first line's length 4 into {4, 4}: ax and
    // yb with their breaks, the second measured to the shifted afterEnd.
    std::vector<int> lengths;
    qsizetype start = firstStart;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        lengths.push_back(static_cast<int>(from + at + 1 - start));
        start = from + at + 1;
    }
    lengths.push_back(static_cast<int>(afterEnd + change.added - change.removed - start));
    change.linesAdded = static_cast<qsizetype>(lengths.size()) - 1;
    lines_.replace(change.firstLine, change.linesRemoved + 1, lengths);
    return change;
}

EditText::Change EditText::replace(qsizetype from, qsizetype to, const QString& text, Kind kind) {
    from = valid(from);
    to = valid(to);
    if (from > to) std::swap(from, to);
    const QString added = withCrLfBreaks(text);
    if (from == to && added.isEmpty()) return Change{from, 0, 0, lineOf(from), 0, 0};
    const QString removed = mid(from, to - from);
    // A new edit drops the undone steps; if the unchanged state lay among them, no undo or redo
    // can reach it again.
    if (done_ < history_.size()) {
        history_.resize(done_);
        if (clean_ > done_) clean_ = kNever;
    }
    // Nothing merges into the step that ends at the unchanged state: done_ would still equal
    // clean_ and the edit would not count as a modification.
    Step* last = done_ > 0 && merging_ && clean_ != done_ ? &history_.back() : nullptr;
    if (last && last->kind != kind) last = nullptr;
    if (last && kind == Kind::Typing && removed.isEmpty() && !added.contains(u'\n') &&
        last->from + last->added.size() == from) {
        last->added += added;
    } else if (last && kind == Kind::Deleting && added.isEmpty() && to == last->from) {
        // Deleting backwards: after c of abc went at 2, removing b at 1 makes the step bc from 1.
        last->removed.prepend(removed);
        last->from = from;
    } else if (last && kind == Kind::Deleting && added.isEmpty() && from == last->from) {
        last->removed += removed;
    } else {
        history_.push_back(Step{from, removed, added, kind});
        ++done_;
    }
    // A typed line break ends the run, so the characters after it start another step.
    merging_ = kind != Kind::Step && !added.contains(u'\n');
    return apply(from, to, added);
}

void EditText::setModified(bool modified) {
    // Remembering the step count lets an undo or redo back to this point report the text as
    // unchanged again.
    clean_ = modified ? kNever : done_;
    merging_ = false;
}

EditText::Undone EditText::undo() {
    merging_ = false;
    if (!canUndo()) return Undone{Change{}, 0};
    const Step& step = history_[--done_];
    const Change change = apply(step.from, step.from + step.added.size(), step.removed);
    return Undone{change, step.from + step.removed.size()};
}

EditText::Undone EditText::redo() {
    merging_ = false;
    if (!canRedo()) return Undone{Change{}, 0};
    const Step& step = history_[done_++];
    // Offsets in a step fit the text as it stood just before that step, so steps must be replayed
    // strictly in order.
    const Change change = apply(step.from, step.from + step.removed.size(), step.added);
    return Undone{change, step.from + step.added.size()};
}

std::size_t EditText::memoryBytes() const {
    // Capacity includes the gap; undone steps are counted as well while they can still be redone.
    std::size_t bytes =
        sizeof(QChar) * static_cast<std::size_t>(data_.capacity()) + lines_.memoryBytes();
    for (const Step& s : history_)
        bytes += sizeof(QChar) * static_cast<std::size_t>(s.removed.size() + s.added.size());
    return bytes;
}

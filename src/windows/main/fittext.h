#pragma once

#include <algorithm>

#include <QLabel>
#include <QWidget>

// A label, check box or option button sized in twips for the original system font can be a few
// pixels too narrow for its caption in the fonts installed here; it then grows to the right,
// keeping its place, rather than cutting its caption off. A label, which is all caption, grows
// down as well when its line is taller; a check box or option button keeps its height, which
// its caption fits while its indicator's margins would claim more.
inline void widenToText(QWidget* w) {
    QSize size = w->size().expandedTo(QSize(w->sizeHint().width(), 0));
    if (qobject_cast<QLabel*>(w)) size = size.expandedTo(w->sizeHint());
    if (size != w->size()) w->resize(size);
}

// A frame whose controls grew to their captions grows to the right with them, keeping as much
// room after the widest as there is before it, so that none reaches past its edge.
inline void widenToHold(QWidget* frame) {
    int needed = frame->width();
    for (QWidget* c : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        needed = std::max(needed, c->geometry().right() + 1 + c->x());
    if (needed > frame->width()) frame->resize(needed, frame->height());
}

// The controls of a frame placed in twips can reach up into its title and top line where the
// title's font is taller than the original system font's: they move down together to start
// inside the frame, closer together where the frame would not hold them otherwise.
inline void keepInsideFrame(QWidget* frame) {
    QList<QWidget*> rows = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (rows.isEmpty()) return;
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    const QRect inside = frame->contentsRect();
    const int top = rows.front()->y();
    if (top >= inside.top()) return;
    const int lastOffset = rows.back()->y() - top;
    const int room = inside.height() - rows.back()->height();
    for (QWidget* w : rows) {
        int offset = w->y() - top;
        if (lastOffset > room && lastOffset > 0) offset = offset * std::max(room, 0) / lastOffset;
        w->move(w->x(), inside.top() + offset);
    }
}

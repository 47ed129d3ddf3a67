#include "platform/qt/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

// The program's texts separate lines by CR LF; other programs on Linux expect LF alone, and
// hand us LF alone. The conversion happens here, at the edge.
QString QtClipboard::text() const {
    QString t = QGuiApplication::clipboard()->text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void QtClipboard::clear() { QGuiApplication::clipboard()->clear(); }

void QtClipboard::setText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QGuiApplication::clipboard()->setText(t);
}

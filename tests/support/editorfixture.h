#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QTextEdit>

#include "testapp.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

// A fresh run with the main window, the preview and the editor at hand.
class EditorFixture : public ::testing::Test {
public:
    frmedit& editor() { return t.app->windows.edit(); }
    frmzelv& mainWindow() { return t.app->windows.zelv(); }
    frmpreview& preview() { return t.app->windows.preview(); }
    SharedState& state() { return t.state(); }

    QColor background() { return editor().rchtext->palette().color(QPalette::Base); }
    QString text() { return editor().view().text(); }

    void setMainPath(const QString& path) { mainWindow().cmbrecentfiles->setEditText(path); }

    // Windows discarded with deleteLater go away here, as they would in the event loop.
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A document of `lines` lines "line 0", "line 1", ... at `perPage` lines per page.
    void loadDocument(int lines, int perPage) {
        for (int i = 0; i < lines; ++i)
            state().document.store.append(QStringLiteral("line %1").arg(i).toStdString());
        state().document.totalLines = lines;
        state().linesPerPage = perPage;
    }

    // Opens the page mode from the preview on a small document.
    void openPage(int lines = 3) {
        loadDocument(lines, 66);
        preview().lblnowpage->setText(QStringLiteral(" 1"));
        preview().cmdeditpart_Click();
    }

    // A file of exactly `size` bytes made of CR LF lines of "a".
    static QString writeSizedFile(TestApp& run, const QString& name, qint64 size) {
        QByteArray line(98, 'a');
        line += "\r\n";
        QByteArray bytes;
        bytes.reserve(size);
        while (bytes.size() + line.size() <= size) bytes += line;
        bytes += QByteArray(size - bytes.size(), 'b');
        return run.writeFile(name, bytes);
    }

    TestApp t;
};

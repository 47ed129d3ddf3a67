/*
 * Builds an App over services held by the fixture, with its folders under dir, and gives tests
 * helpers to fill an editor and to write, read and encode files.
 */
#include "testapp.h"

#include <QFile>
#include <QTextEdit>

#include "platform/cp932.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"

void typeText(frmedit& editor, const QString& text) {
    editor.view().setText(text);
    // Set after the text, so the editor counts as changed whatever setText() did to the flag.
    editor.rchtext->setModified(true);
}

TestApp::TestApp() {
    // Filled in first, so the folders are in place when App receives the services.
    programInfo.dir = dir.path();
    programInfo.configDir = dir.filePath(QStringLiteral("config/Zelv"));
    app = std::make_unique<App>(
        Services{dialogs, printer, clipboard, userStore, programInfo, eventPump});
}

TestApp::~TestApp() = default;

QString TestApp::path(const QString& name) const { return dir.filePath(name); }

QString TestApp::writeFile(const QString& name, const QByteArray& bytes) const {
    QString p = path(name);
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return p;
}

QByteArray TestApp::readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray TestApp::sjis(const QString& text) { return cp932::encode(text); }

#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "app/app.h"
#include "fakedialogs.h"
#include "fakeservices.h"
#include "recordingprinter.h"

class frmedit;

// Puts the text into the editor as typing would: the editor then holds unsaved changes.
void typeText(frmedit& editor, const QString& text);

// A fresh run of the program on test doubles, with its own program folder in a temporary
// directory. Start-up is not run; call app->windows.zelv().Form_Load() where a test needs it.
class TestApp {
public:
    TestApp();
    ~TestApp();

    // A path inside the temporary folder.
    QString path(const QString& name) const;
    // Writes bytes to a file in the temporary folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    static QByteArray readFile(const QString& path);
    // Shift-JIS bytes of a text.
    static QByteArray sjis(const QString& text);

    QTemporaryDir dir;
    FakeDialogs dialogs;
    RecordingPrinter printer;
    FakeClipboard clipboard;
    FakeUserStore userStore;
    FakeProgramInfo programInfo;
    FakeEventPump eventPump;
    std::unique_ptr<App> app;

    SharedState& state() { return app->state; }
};

#pragma once

#include <functional>

#include <QByteArray>

#include "platform/dialogs.h"

// How the program holds a file name that the system holds as bytes, names that are not UTF-8
// among them; by default as Qt does, which keeps only UTF-8 names.
struct FileNameCodec {
    std::function<QString(const QByteArray&)> fromNative;
    std::function<QByteArray(const QString&)> toNative;
};

// Message boxes and file dialogs on Qt Widgets. The open dialog is the platform's native one
// where Qt offers it (GTK, a portal); elsewhere it is the program's own OpenFileDialog, which
// lists every name of a folder, where Qt's own dialog would leave out those that are not UTF-8.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(FileNameCodec names = {});

    MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon,
                      const QString& title) override;
    std::optional<QString> openFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;

    // "label|patterns|label|patterns" as Qt's "label (p1 p2);;label (p1)"; "*.*" becomes "*".
    // Patterns match letters of either case ("*.[tT][xX][tT]"), as dialogs that match them
    // case-sensitively (GTK's) would hide "UPPER.TXT" otherwise. For a native dialog, which
    // cuts a label at its first "(", the label's parentheses become full-width ones so that it
    // shows whole.
    static QString toQtFilter(const QString& filter, bool nativeDialog = false);
    // Whether Qt shows a native file dialog (rather than its own widgets) on this desktop.
    static bool nativeFileDialog();
    // Before the application starts: lets GTK's dialog show a Shift-JIS name as the program's
    // own dialog does (and its filters find it), unless the user chose GLib's name encodings.
    static void prepareNativeDialogs();

private:
    FileNameCodec names_;
};

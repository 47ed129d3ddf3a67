#pragma once

#include "platform/dialogs.h"

// Message boxes and file dialogs on Qt Widgets.
class QtDialogs : public Dialogs {
public:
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
};

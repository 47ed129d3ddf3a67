#pragma once

#include <optional>

#include <QString>

// Modal message boxes and the open-file dialog. Every box the program shows goes through here,
// so tests can answer it and record exactly what was asked.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgResult { Ok, Cancel, Yes, No };

// The application title of OK-only messages.
inline const QString kAppTitle = QStringLiteral("zelv");

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon,
                              const QString& title) = 0;

    // The open-file dialog (also used to choose a name to write: it accepts names that do not
    // exist). The filter is "label|patterns|label|patterns" with patterns separated by ";".
    // Returns the chosen path, or nothing when the user cancels.
    virtual std::optional<QString> openFile(const QString& title, const QString& filter,
                                            const QString& initialName) = 0;

    // An OK-only box with the application title and no icon.
    void inform(const QString& text) { message(text, MsgButtons::Ok, MsgIcon::None, kAppTitle); }
};

#pragma once

#include <optional>

#include <QString>

// Modal message boxes and the file dialogs. Every box the program shows goes through here,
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

    // The file dialogs. The filter is "label|patterns|label|patterns" with patterns separated
    // by ";" ("*.*" is every file, with or without a dot). The dialog starts with exactly
    // initialName (its folder and name); an empty name starts with no name. Returns the chosen
    // path, or nothing when the user cancels.
    // openFile chooses a file to read (a name that does not exist yet is accepted too).
    virtual std::optional<QString> openFile(const QString& title, const QString& filter,
                                            const QString& initialName) = 0;
    // saveFile chooses a name to write; it does not ask about replacing a file (the caller
    // does).
    virtual std::optional<QString> saveFile(const QString& title, const QString& filter,
                                            const QString& initialName) = 0;

    // An OK-only box with the application title and no icon.
    void inform(const QString& text) { message(text, MsgButtons::Ok, MsgIcon::None, kAppTitle); }
};

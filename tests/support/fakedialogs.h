#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/dialogs.h"

// Answers every box from a script and records what was shown. A box with no scripted answer
// gets the first button's answer (OK or Yes); a file dialog with none is cancelled.
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        MsgButtons buttons;
        MsgIcon icon;
        QString title;
    };
    struct FileAsk {
        QString title;
        QString filter;
        QString initialName;
        bool save = false;  // the save-mode dialog
    };

    MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon,
                      const QString& title) override;
    std::optional<QString> openFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;

    void answer(MsgResult r) { answers.push_back(r); }
    void chooseFile(std::optional<QString> path) { files.push_back(std::move(path)); }

    // The texts of all boxes shown so far.
    std::vector<QString> texts() const;
    const Shown& last() const { return shown.back(); }

    std::deque<MsgResult> answers;
    std::deque<std::optional<QString>> files;
    std::vector<Shown> shown;
    std::vector<FileAsk> fileAsks;
    // Called while a box is up, before it is answered (a test may act "during" the box).
    std::function<void(const Shown&)> onMessage;

private:
    std::optional<QString> nextFile();
};

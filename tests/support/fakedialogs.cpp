/*
 * Plays the user's part in tests: each call is recorded first and then answered from a queue the
 * test filled beforehand. Message boxes have their own queue, while open and save dialogs share
 * one, so paths are used up in call order whichever kind asks.
 */
#include "fakedialogs.h"

MsgResult FakeDialogs::message(const QString& text, MsgButtons buttons, MsgIcon icon,
                               const QString& title) {
    shown.push_back({text, buttons, icon, title});
    // Runs before the queue is looked at, so the callback can still add the answer to this very
    // box.
    if (onMessage) onMessage(shown.back());
    if (!answers.empty()) {
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes
                                                                                : MsgResult::Ok;
}

std::optional<QString> FakeDialogs::saveFile(const QString& title, const QString& filter,
                                             const QString& initialName) {
    fileAsks.push_back({title, filter, initialName, true});
    return nextFile();
}

std::optional<QString> FakeDialogs::openFile(const QString& title, const QString& filter,
                                             const QString& initialName) {
    fileAsks.push_back({title, filter, initialName, false});
    return nextFile();
}

std::optional<QString> FakeDialogs::nextFile() {
    // An empty queue and a queued nullopt look the same to the caller: a cancelled dialog.
    if (files.empty()) return std::nullopt;
    std::optional<QString> f;
    f.swap(files.front());
    files.pop_front();
    return f;
}

std::vector<QString> FakeDialogs::texts() const {
    std::vector<QString> t;
    for (const Shown& s : shown) t.push_back(s.text);
    return t;
}

#include "e2efixture.h"

namespace {

const QString kText = QStringLiteral("一行目\r\n二行目 ABC\r\n");

// はい, いいえ and キャンセル of the change question, as keys.
const std::string kYes = "Return";
const std::string kNo = "alt+n";
const std::string kCancel = "Escape";

// The file dialog offers the edited file; Enter there and in the overwrite question saves it.
void saveOverTheFile(E2ETest& t) {
    t.answer(title::kSave, "Return");
    t.answer(title::kOverwrite, "Return");
    EXPECT_TRUE(t.waitWindowGone(title::kOverwrite));
}

struct ExitCase {
    const char* name;
    std::string answer;
    bool ends;
    bool saved;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitWithTypedText : public E2ETest, public ::testing::WithParamInterface<ExitCase> {};

// 終了 with typed text: はい saves it, いいえ drops it, キャンセル keeps the program and the text.
TEST_P(ExitWithTypedText, AnswerDecides) {
    const ExitCase& c = GetParam();
    const QByteArray before = sjis(kText);
    const QString file = writeFile(QStringLiteral("text.txt"), before);
    startZelv();
    openInEditor(file);
    key("ctrl+Home");
    type(QStringLiteral("typed "));
    clickControl(title::kMain, Form::Main, "cmdend");
    ASSERT_TRUE(windowBeforeExit(title::kChanged)) << "typed text was not asked about";
    answer(title::kChanged, c.answer);
    if (c.saved) saveOverTheFile(*this);
    EXPECT_EQ(waitZelvExit(c.ends ? 10000 : 1500), c.ends);
    const QByteArray after = c.saved ? sjis(QStringLiteral("typed ") + kText) : before;
    EXPECT_EQ(shown(readFile(file)), shown(after));
    if (!c.ends) {
        EXPECT_TRUE(windowShown(title::kMain));
        // The text is still there to be saved.
        clickControl(title::kEditor, Form::Editor, "cmdsave");
        saveOverTheFile(*this);
        EXPECT_EQ(shown(readFile(file)), shown(sjis(QStringLiteral("typed ") + kText)));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitWithTypedText,
                         ::testing::Values(ExitCase{"Yes", kYes, true, true},
                                           ExitCase{"No", kNo, true, false},
                                           ExitCase{"Cancel", kCancel, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// キャンセル to the close question goes back to the editor with the typed text; はい then
// saves it in the file's own format.
TEST_F(E2ETest, CloseQuestionCancelKeepsTheTypedText) {
    const QString file = writeFile(QStringLiteral("text.txt"), sjis(kText));
    startZelv();
    openInEditor(file);
    key("ctrl+Home");
    type(QStringLiteral("typed "));
    clickControl(title::kEditor, Form::Editor, "cmdclose");
    answer(title::kChanged, kCancel);
    ASSERT_TRUE(waitWindowGone(title::kChanged));
    EXPECT_TRUE(windowShown(title::kEditor));
    EXPECT_EQ(shown(readFile(file)), shown(sjis(kText)));
    clickControl(title::kEditor, Form::Editor, "cmdclose");
    answer(title::kChanged, kYes);
    saveOverTheFile(*this);
    EXPECT_TRUE(waitWindowGone(title::kEditor));
    EXPECT_EQ(shown(readFile(file)), shown(sjis(QStringLiteral("typed ") + kText)));
}

// Every other path that would replace typed text asks first: the wrap toggle going back, the
// clipboard 編集 and the main window's 編集. キャンセル keeps the text each time.
TEST_F(E2ETest, ReplacingTypedTextAsksFirst) {
    const QString file = writeFile(QStringLiteral("text.txt"), sjis(kText));
    startZelv();
    openInEditor(file);
    // Something on the clipboard for its 編集: the first line, added with 追加.
    key("ctrl+Home");
    key("shift+End");
    clickControl(title::kEditor, Form::Editor, "cmdadd");
    clickControl(title::kEditor, Form::Editor, "rchtext");
    key("ctrl+End");
    type(QStringLiteral("typed"));
    const struct {
        const char* name;
        QString window;
        Form form;
        const char* control;
        bool asks;
    } paths[] = {
        {"wrap on", title::kEditor, Form::Editor, "cmdorikaeshi", false},
        {"wrap off reloads", title::kEditor, Form::Editor, "cmdorikaeshi", true},
        {"clipboard edit", title::kEditor, Form::Editor, "cmdclpedit", true},
        {"main window's edit", title::kMain, Form::Main, "cmdedit", true},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        clickControl(p.window, p.form, p.control);
        const bool asked = waitWindow(title::kChanged, p.asks ? 5000 : 800).has_value();
        EXPECT_EQ(asked, p.asks);
        if (asked) answer(title::kChanged, kCancel);
        EXPECT_TRUE(waitWindowGone(title::kChanged));
    }
    ASSERT_TRUE(windowShown(title::kEditor));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    saveOverTheFile(*this);
    EXPECT_EQ(shown(readFile(file)), shown(sjis(kText + QStringLiteral("typed"))));
}

}  // namespace

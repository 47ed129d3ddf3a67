#include "e2efixture.h"

// A new search text in the preview is searched from the start of the shown page: a match above
// the previous one is found, not reported missing.
TEST_F(E2ETest, NewSearchTextStartsAtTheTopOfTheShownPage) {
    QByteArray text;
    // The number is padded to three digits, so n = 1 gives "L001" and n = 100 gives "L100"; "L001"
    // therefore occurs once, nine lines above "ABCdef".
    for (int n = 1; n <= 100; ++n)
        text += QStringLiteral("L%1 %2\r\n")
                    .arg(n, 3, 10, QLatin1Char('0'))
                    .arg(n == 10 ? QStringLiteral("ABCdef") : QStringLiteral("テキスト"))
                    .toUtf8();
    const QByteArray bytes = sjis(QString::fromUtf8(text));
    const QString file = writeFile(QStringLiteral("lines.txt"), bytes);
    const QString kFind = QStringLiteral("文字列の検索");
    const QString kNotFoundBox = QStringLiteral("zelv");
    startZelv();
    typeIntoFileBox(file);
    clickControl(QStringLiteral("ZELV"), Form::Main, "cmdpreview");
    ASSERT_TRUE(waitWindow(QStringLiteral("プレビュー")));
    clickControl(QStringLiteral("プレビュー"), Form::Preview, "cmdfind");
    ASSERT_TRUE(activate(kFind).size());
    key("ctrl+a");
    type(QStringLiteral("ABCdef"));
    key("Return");
    EXPECT_FALSE(waitWindow(kNotFoundBox, 1500)) << "ABCdef on page 1 not found";
    if (windowShown(kNotFoundBox)) answer(kNotFoundBox, "Return");

    // Keys go to the active window, so the search box must be active again before Ctrl+A replaces
    // the old text.
    activate(kFind);
    key("ctrl+a");
    type(QStringLiteral("L001"));
    key("Return");
    const bool missing = waitWindow(kNotFoundBox, 1500).has_value();
    EXPECT_FALSE(missing) << "L001 on line 1 of the shown page reported missing";
    if (missing) answer(kNotFoundBox, "Return");
    EXPECT_EQ(shown(readFile(file)), shown(bytes));
}

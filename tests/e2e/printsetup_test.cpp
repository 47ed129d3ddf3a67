#include "e2efixture.h"

// 印刷設定 from ｵﾌﾟｼｮﾝ → プリンタ on the real program: the copies and pages per sheet typed in
// are kept in the per-user store with the printer choice; on a machine without a printer that
// prints on both sides, 両面 is not offered.
TEST_F(E2ETest, PrintSetupChoicesAreKeptInTheUserStore) {
    startZelv();
    const std::string main = activate(title::kMain);
    // The first menu of the bar, ｵﾌﾟｼｮﾝ: カラー, プリンタ; the last item of プリンタ is 印刷設定.
    click(main, QPoint(24, 10));
    key("Down");
    key("Down");
    key("Right");
    key("Up");
    key("Return");
    activate(QStringLiteral("印刷設定"));
    key("ctrl+a");
    type(QStringLiteral("3"));
    key("Tab");
    key("Down");
    key("shift+Tab");
    key("Return");
    ASSERT_TRUE(waitWindowGone(QStringLiteral("印刷設定")));
    clickControl(title::kMain, Form::Main, "cmdend");
    ASSERT_TRUE(waitZelvExit());
    const QString store = QString::fromUtf8(readFile(userStoreFile()));
    EXPECT_TRUE(store.contains(QStringLiteral("Copies=3"))) << store.toStdString();
    EXPECT_TRUE(store.contains(QStringLiteral("NumberUp=2"))) << store.toStdString();
    EXPECT_TRUE(store.contains(QStringLiteral("Sides=one-sided"))) << store.toStdString();
}

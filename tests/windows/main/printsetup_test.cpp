#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/storedstate.h"
#include "printfixture.h"
#include "windows/main/frmstartoption.h"
#include "windows/printsetup/frmprintsetup.h"

namespace {

struct PrintSetup : ::testing::Test, PrintRun {
    // Opens 印刷設定 from ｵﾌﾟｼｮﾝ → プリンタ and lets `act` work its controls while it is up.
    void openSetup(const std::function<void(frmprintsetup&)>& act) {
        main().mnuprinter_Show();
        QAction* item = main().mnuprinter->findChild<QAction*>(QStringLiteral("mnuprintsetup"));
        ASSERT_NE(item, nullptr);
        QTimer::singleShot(0, [&] {
            auto* dialog = main().findChild<frmprintsetup*>();
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
        item->trigger();
    }
    QString stored(const char* key) {
        return t.userStore.get(QStringLiteral("Zelv"), QStringLiteral("Print"),
                               QString::fromLatin1(key));
    }
};

// The dialog starts from the destination's saved options; what is chosen goes to the printer,
// is kept with the printer choice, comes back at the next start and shows in the start
// dialog's summary. ｷｬﾝｾﾙ changes nothing.
TEST_F(PrintSetup, ChoicesAreKeptAndShown) {
    t.printer.savedOptions = JobOptions{2, QStringLiteral("two-sided-long-edge"), 1};
    openSetup([](frmprintsetup& d) {
        EXPECT_EQ(d.spncopies->value(), 2);
        EXPECT_EQ(d.cmbsides->currentText(), QStringLiteral("長辺とじ"));
        EXPECT_TRUE(d.cmbsides->isEnabled());
        EXPECT_EQ(d.cmbnup->currentText(), QStringLiteral("1"));
        d.spncopies->setValue(3);
        d.cmbsides->setCurrentIndex(d.cmbsides->findText(QStringLiteral("短辺とじ")));
        d.cmbnup->setCurrentIndex(d.cmbnup->findText(QStringLiteral("4")));
        d.cmdok->click();
    });
    const JobOptions chosen{3, QStringLiteral("two-sided-short-edge"), 4};
    EXPECT_EQ(t.printer.jobOptionsSet, chosen);
    EXPECT_EQ(stored("Copies"), QStringLiteral("3"));
    EXPECT_EQ(stored("Sides"), QStringLiteral("two-sided-short-edge"));
    EXPECT_EQ(stored("NumberUp"), QStringLiteral("4"));

    openSetup([](frmprintsetup& d) {
        EXPECT_EQ(d.spncopies->value(), 3);
        d.spncopies->setValue(9);
        d.cmdcancel->click();
    });
    EXPECT_EQ(t.printer.jobOptionsSet, chosen);

    // The next start.
    t.printer.jobOptionsSet = JobOptions{};
    loadPrinterChoice(*t.app);
    EXPECT_EQ(t.printer.jobOptionsSet, chosen);
    frmstartoption& start = t.app->windows.startoption();
    start.startWith(QStringLiteral("/tmp/x.txt"));
    EXPECT_TRUE(
        start.lblstartyoushi->text().endsWith(QStringLiteral(" 部数 [3] 両面 [短辺とじ] 割付 [4]")))
        << start.lblstartyoushi->text().toStdString();
}

// A destination that prints on one side only is not offered duplex; values edited by hand into
// the store that no printer takes are left to the destination.
TEST_F(PrintSetup, OneSidedDestinationsAndBadStoredValues) {
    t.printer.twoSided = false;
    openSetup([](frmprintsetup& d) {
        EXPECT_FALSE(d.cmbsides->isEnabled());
        EXPECT_EQ(d.cmbsides->currentText(), QStringLiteral("しない"));
        d.cmdok->click();
    });
    EXPECT_EQ(t.printer.jobOptionsSet.sides, QStringLiteral("one-sided"));
    for (const char* key : {"Copies", "Sides", "NumberUp"})
        t.userStore.set(QStringLiteral("Zelv"), QStringLiteral("Print"), QString::fromLatin1(key),
                        QStringLiteral("-5"));
    loadPrinterChoice(*t.app);
    EXPECT_EQ(t.printer.jobOptionsSet, JobOptions{});
}

}  // namespace

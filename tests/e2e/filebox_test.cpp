#include <QDir>
#include <QFile>

#include "e2efixture.h"

// A name typed into the file box stays as typed: the start of a recent file's name is not
// completed into that file, so 編集 asks about the typed name and the recent file stays shut.
TEST_F(E2ETest, TypedNameIsNotCompletedToARecentFile) {
    const QByteArray notes = sjis(QStringLiteral("メモ\r\n"));
    const QString recent = writeFile(QStringLiteral("notes.txt"), notes);
    QDir().mkpath(home() + QStringLiteral("/.config/Zelv"));
    QFile store(userStoreFile());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("[Recent%20Files]\nRecentFile1=" + recent.toUtf8() + "\n");
    store.close();
    const QString typed = path(QStringLiteral("no"));

    startZelv();
    typeIntoFileBox(typed);
    clickControl(QStringLiteral("ZELV"), Form::Main, "cmdedit");
    const bool askedAboutTyped = waitWindow(QStringLiteral("読込"), 5000).has_value();
    EXPECT_TRUE(askedAboutTyped) << "the typed name was not the one used";
    if (askedAboutTyped) answer(QStringLiteral("読込"), "Escape");
    EXPECT_FALSE(windowShown(QStringLiteral("編集・部分印刷"))) << "the recent file was opened";
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_EQ(shown(readFile(recent)), shown(notes));
}

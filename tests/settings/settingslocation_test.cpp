#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>

#include "settings/settingsfile.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"
#include "windows/main/mainsettings.h"

namespace {

// Where Zelv.dat is read and written: beside a program the user can write to (a portable copy),
// otherwise in the user's configuration folder, preferring the user's copy once it exists.
TEST(SettingsLocation, PortableCopyKeepsItBesideTheProgram) {
    TestApp t;
    readSettingsFile(*t.app);
    EXPECT_TRUE(QFile::exists(t.path("Zelv.dat")));
    EXPECT_FALSE(QFile::exists(t.programInfo.configDir + "/Zelv.dat"));
}

TEST(SettingsLocation, SystemWideInstallSavesInTheUsersFolder) {
    TestApp t;
    t.programInfo.dirWritable = false;
    // The folder holds the installed default with another paper type.
    QByteArray beside = defaultSettingsBytes();
    beside.replace(TestApp::sjis(QStringLiteral("Ａ４縦")),
                   TestApp::sjis(QStringLiteral("Ｂ５横")));
    t.writeFile("Zelv.dat", beside);

    readSettingsFile(*t.app);
    frmzelv& main = t.app->windows.zelv();
    EXPECT_EQ(main.cmbtype->currentText(), QStringLiteral("Ｂ５横"));  // read beside the program

    main.cmbtype->setEditText(QStringLiteral("Ａ３縦"));
    writeSettingsFile(*t.app);
    EXPECT_EQ(TestApp::readFile(t.path("Zelv.dat")), beside);  // the installed file untouched
    const QString own = t.programInfo.configDir + "/Zelv.dat";
    EXPECT_TRUE(TestApp::readFile(own).contains(TestApp::sjis(QStringLiteral("Ａ３縦"))));

    // The next run reads the user's own copy.
    TestApp next;
    next.programInfo.dirWritable = false;
    next.programInfo.configDir = t.programInfo.configDir;
    next.programInfo.dir = t.dir.path();
    readSettingsFile(*next.app);
    EXPECT_EQ(next.app->windows.zelv().cmbtype->currentText(), QStringLiteral("Ａ３縦"));
}

TEST(SettingsLocation, FirstStartOfASystemWideInstallWritesTheDefaultForTheUser) {
    TestApp t;
    t.programInfo.dirWritable = false;
    readSettingsFile(*t.app);
    EXPECT_FALSE(QFile::exists(t.path("Zelv.dat")));
    EXPECT_EQ(TestApp::readFile(t.programInfo.configDir + "/Zelv.dat"), defaultSettingsBytes());
}

// The installed program never writes beside itself, even for a user who could (root): its
// settings live in the user's folder, begun as a copy of the file installed beside it.
TEST(SettingsLocation, InstalledProgramKeepsItInTheUsersFolderEvenWhenItCouldWriteBesideItself) {
    QByteArray installed = defaultSettingsBytes();
    installed.replace(TestApp::sjis(QStringLiteral("Ａ４縦")),
                      TestApp::sjis(QStringLiteral("Ｂ５横")));
    for (const bool besideExists : {true, false}) {
        SCOPED_TRACE(besideExists ? "installed file beside the program" : "nothing beside it");
        TestApp t;
        t.programInfo.installed = true;
        ASSERT_TRUE(t.programInfo.dirWritable);
        if (besideExists) t.writeFile("Zelv.dat", installed);
        const QString own = t.programInfo.configDir + "/Zelv.dat";

        readSettingsFile(*t.app);
        frmzelv& main = t.app->windows.zelv();
        EXPECT_EQ(TestApp::readFile(own), besideExists ? installed : defaultSettingsBytes());
        EXPECT_EQ(main.cmbtype->currentText(),
                  besideExists ? QStringLiteral("Ｂ５横") : QStringLiteral("Ａ４縦"));

        main.cmbtype->setEditText(QStringLiteral("Ａ３縦"));
        writeSettingsFile(*t.app);
        EXPECT_TRUE(TestApp::readFile(own).contains(TestApp::sjis(QStringLiteral("Ａ３縦"))));
        if (besideExists)
            EXPECT_EQ(TestApp::readFile(t.path("Zelv.dat")), installed);
        else
            EXPECT_FALSE(QFile::exists(t.path("Zelv.dat")));
    }
}

}  // namespace

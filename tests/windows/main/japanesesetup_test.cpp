#include "windows/main/japanesesetup.h"

#include <gtest/gtest.h>
#include <map>

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontInfo>
#include <QTranslator>

#include "platform/qt/pdfrender.h"

namespace {

TEST(JapaneseSetUp, FontsMapToIpaAndStandardButtonsReadJapanese) {
    const QFont before = QApplication::font();
    ASSERT_TRUE(setUpJapanese(*qApp)) << "qtbase_ja.qm (qt6-translations-l10n) not found";
    const struct {
        const char* name;
        const char* installed;
    } fonts[] = {{"ＭＳ ゴシック", "IPAGothic"},
                 {"ＭＳ 明朝", "IPAMincho"},
                 {"ＭＳ Ｐゴシック", "IPAPGothic"}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(f.name))).family(),
                  QString::fromLatin1(f.installed));
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("IPAPGothic"));
    EXPECT_TRUE(QCoreApplication::translate("QPlatformTheme", "Cancel")
                    .contains(QStringLiteral("キャンセル")));
    EXPECT_TRUE(
        QCoreApplication::translate("QPlatformTheme", "&Yes").contains(QStringLiteral("はい")));
    // The file dialog's type column names a folder in Japanese too.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("フォルダ"));

    // Later tests in this program see the toolkit as it was.
    for (QTranslator* tr : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(tr);
        delete tr;
    }
    QApplication::setFont(before);
}

}  // namespace

namespace {

TEST(MissingFonts, NamesThePackagesToInstall) {
    // What the font matching gives for each name: the installed font's family names (the
    // localized one first, as in a Japanese locale), or the font it falls back on.
    const std::map<QString, QStringList> fonts = {
        {"IPAGothic", {"IPAゴシック", "IPAGothic"}},
        {"IPAPGothic", {"IPA Pゴシック", "IPAPGothic"}},
        {"IPAMincho", {"IPA明朝", "IPAMincho"}},
    };
    struct Case {
        QStringList installed;
        QStringList missing;
        QStringList packages;
    } cases[] = {
        {{"IPAGothic", "IPAPGothic", "IPAMincho"}, {}, {}},
        {{},
         {"IPAGothic", "IPAMincho", "IPAPGothic"},
         {"fonts-ipafont-gothic", "fonts-ipafont-mincho"}},
        {{"IPAGothic", "IPAPGothic"}, {"IPAMincho"}, {"fonts-ipafont-mincho"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.installed.join(QLatin1Char(','))));
        const QStringList missing = missingJapaneseFonts([&](const QString& family) {
            return c.installed.contains(family) ? fonts.at(family)
                                                : QStringList{"DejaVu Sans", "DejaVu Sans Book"};
        });
        EXPECT_EQ(missing, c.missing);
        if (missing.isEmpty()) continue;
        const QString text = missingFontsMessage(missing);
        for (const QString& p : c.packages) EXPECT_TRUE(text.contains(p)) << qPrintable(text);
        if (!c.packages.contains("fonts-ipafont-gothic")) {
            EXPECT_FALSE(text.contains("gothic"));
        }
    }
}

TEST(MissingFonts, TheInstalledFontsAreFoundThroughTheFontMatching) {
    // The program's own check, on this machine's fonts: the IPA fonts are installed with the
    // program, so none is missing, and the match is the IPA font file itself.
    EXPECT_EQ(missingJapaneseFonts([](const QString& f) { return resolveFont(f).families; }),
              QStringList());
    const ResolvedFont gothic = resolveFont(QStringLiteral("IPAGothic"));
    EXPECT_TRUE(gothic.families.contains(QStringLiteral("IPAゴシック")))
        << qPrintable(gothic.families.join(','));
    EXPECT_TRUE(
        resolveFont(QStringLiteral("IPAゴシック")).families.contains(QStringLiteral("IPAGothic")));
    EXPECT_FALSE(resolveFont(QStringLiteral("NoSuchFontFamily"))
                     .families.contains(QStringLiteral("NoSuchFontFamily")));
}

}  // namespace

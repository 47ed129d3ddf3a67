#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "pdftools.h"

// The programs without a window as a user runs them: no display, whatever platform Qt is told.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

inline QProcessEnvironment noDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform that needs a display: the programs must not depend on what Qt is told.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

inline CliRun runProgram(const QString& program, const QStringList& args,
                         const QByteArray& input = {},
                         const QProcessEnvironment& env = noDisplay()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    CliRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("(did not finish)");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

inline QString builtProgram(const char* name) {
    return QStringLiteral(ZELV_BINARY_DIR "/") + QString::fromLatin1(name);
}

// The pages of two PDFs are the same when they have the same sheets, the same words at the
// same places in the same fonts, and look the same to the last pixel at a low resolution.
inline void expectSamePages(const QString& a, const QString& b) {
    const int pages = pdftools::pages(a);
    ASSERT_GT(pages, 0) << a.toStdString();
    ASSERT_EQ(pdftools::pages(b), pages);
    const auto wordsA = pdftools::words(a);
    const auto wordsB = pdftools::words(b);
    ASSERT_EQ(wordsA.size(), wordsB.size());
    for (std::size_t p = 0; p < wordsA.size(); ++p) {
        ASSERT_EQ(wordsA[p].size(), wordsB[p].size()) << "page " << p + 1;
        for (std::size_t w = 0; w < wordsA[p].size(); ++w) {
            const pdftools::Word& x = wordsA[p][w];
            const pdftools::Word& y = wordsB[p][w];
            EXPECT_EQ(x.text, y.text) << "page " << p + 1;
            EXPECT_NEAR(x.xMin, y.xMin, 0.01);
            EXPECT_NEAR(x.yMin, y.yMin, 0.01);
            EXPECT_NEAR(x.xMax, y.xMax, 0.01);
        }
    }
    auto stripSubset = [](QStringList names) {
        for (QString& n : names) n = n.section(QLatin1Char('+'), -1);
        return names;
    };
    EXPECT_EQ(stripSubset(pdftools::fontNames(a)), stripSubset(pdftools::fontNames(b)));
    QTemporaryDir pictures;
    for (const auto& [pdf, prefix] :
         {std::pair{a, QStringLiteral("a")}, std::pair{b, QStringLiteral("b")}})
        pdftools::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-gray"), pdf,
                       pictures.filePath(prefix)});
    const QStringList shotsA =
        QDir(pictures.path()).entryList({QStringLiteral("a*")}, QDir::Files, QDir::Name);
    const QStringList shotsB =
        QDir(pictures.path()).entryList({QStringLiteral("b*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(shotsA.size(), pages);
    ASSERT_EQ(shotsB.size(), pages);
    for (int i = 0; i < pages; ++i) {
        QFile fa(pictures.filePath(shotsA[i])), fb(pictures.filePath(shotsB[i]));
        fa.open(QIODevice::ReadOnly);
        fb.open(QIODevice::ReadOnly);
        EXPECT_TRUE(fa.readAll() == fb.readAll()) << "page " << i + 1 << " looks different";
    }
}

// Real Japanese text with what a text file holds: tabs, half-width katakana, lines longer than
// any paper's width, a page break, symbols outside the IPA fonts.
inline QString sampleText(int lines) {
    QStringList out;
    for (int i = 1; i <= lines; ++i) {
        switch (i % 7) {
            case 0:
                out << QStringLiteral("第%1行\t吾輩は猫である。\t名前はまだ無い。").arg(i);
                break;
            case 1:
                out << QStringLiteral(
                           "ｶﾀｶﾅ ﾃｽﾄ %1 どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
                           "した所でニャーニャー泣いていた事だけは記憶している。吾輩は"
                           "ここで始めて人間というものを見た。")
                           .arg(i);
                break;
            case 3:
                out << QStringLiteral("  ASCII text, numbers 0123456789 and ∑ α ①ⅱ ～ %1").arg(i);
                break;
            case 5:
                out << (i == 40 ? QStringLiteral(".EJECT") : QString());
                break;
            default:
                out << QStringLiteral(
                           "しかもあとで聞くとそれは書生という人間中で一番獰悪な種族で"
                           "あったそうだ。 %1")
                           .arg(i);
        }
    }
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

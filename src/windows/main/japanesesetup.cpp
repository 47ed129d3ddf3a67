#include "windows/main/japanesesetup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "windows/texts.h"

namespace {

struct Substitution {
    const char* name;
    const char* installed;
};

const Substitution kSubstitutions[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
};

}  // namespace

bool setUpJapanese(QCoreApplication& app) {
    for (const Substitution& s : kSubstitutions)
        QFont::insertSubstitution(QString::fromUtf8(s.name), QString::fromLatin1(s.installed));
    QFont controls(kControlFont);
    controls.setPointSizeF(9);
    QApplication::setFont(controls);

    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QStringList missingJapaneseFonts(const std::function<QStringList(const QString&)>& familiesOf) {
    QStringList missing;
    for (const Substitution& s : kSubstitutions) {
        const QString family = QString::fromLatin1(s.installed);
        if (!familiesOf(family).contains(family, Qt::CaseInsensitive)) missing << family;
    }
    return missing;
}

QString missingFontsMessage(const QStringList& missing) {
    QStringList packages;
    for (const QString& family : missing)
        packages << (family == QLatin1String("IPAMincho") ? QStringLiteral("fonts-ipafont-mincho")
                                                          : QStringLiteral("fonts-ipafont-gothic"));
    packages.removeDuplicates();
    // Without the fonts Japanese text shows as boxes, so the message says it in English first.
    return QStringLiteral("Japanese fonts are missing (") + missing.join(QStringLiteral(", ")) +
           QStringLiteral("). Japanese text cannot be shown or printed properly until ") +
           (packages.size() > 1 ? QStringLiteral("the packages ")
                                : QStringLiteral("the package ")) +
           packages.join(QStringLiteral(" and ")) +
           (packages.size() > 1 ? QStringLiteral(" are") : QStringLiteral(" is")) +
           QStringLiteral(" installed:\r\n\r\n    sudo apt-get install ") +
           packages.join(QLatin1Char(' ')) +
           QStringLiteral("\r\n\r\n日本語フォントが見つかりません。パッケージ ") +
           packages.join(QStringLiteral(" と ")) + QStringLiteral(" をインストールして下さい。");
}

void preferPlaceableWindows() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

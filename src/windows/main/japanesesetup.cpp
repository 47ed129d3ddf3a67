#include "windows/main/japanesesetup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    QFont controls(QStringLiteral("ＭＳ Ｐゴシック"));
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

void preferPlaceableWindows() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

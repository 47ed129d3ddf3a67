/*
 * Prepares Qt for a Japanese interface and words the message about absent fonts. One table drives
 * both the font substitution and the check for missing families, so a row added there takes part
 * in both. preferPlaceableWindows sets an environment variable that Qt reads while the application
 * object is built, whereas setUpJapanese needs that object, as it parents the translators to it.
 */
#include "windows/main/japanesesetup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "windows/texts.h"

namespace {

// name is the family the program asks for, in UTF-8; installed is the Latin-1 family that stands
// in for it.
struct Substitution {
    const char* name;
    const char* installed;
};

const Substitution kSubstitutions[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
};

// Words of Qt's file dialog that the Japanese catalogue of Debian's Qt 6 lacks (their context
// is new in Qt 6), so that the dialog's type column does not read "Folder" among Japanese.
struct QtText {
    const char* context;
    const char* source;
    const char* japanese;
};

const QtText kMissingQtTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "フォルダ"},
    {"QAbstractFileIconProvider", "Drive", "ドライブ"},
    {"QAbstractFileIconProvider", "Unknown", "不明"},
};

// Answers only for the table's exact pairs of context and source text. For anything else it
// returns a null string, which makes Qt ask the next translator.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        for (const QtText& t : kMissingQtTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.japanese);
        return QString();
    }
    // The base class calls itself empty when no catalogue is loaded, and installTranslator would
    // then report failure and send no language change event.
    bool isEmpty() const override { return false; }
};

}  // namespace

bool setUpJapanese(QCoreApplication& app) {
    for (const Substitution& s : kSubstitutions)
        QFont::insertSubstitution(QString::fromUtf8(s.name), QString::fromLatin1(s.installed));
    QFont controls(kControlFont);
    controls.setPointSizeF(9);
    QApplication::setFont(controls);

    auto* translator = new QTranslator(&app);
    // Tries the names built from the locale, such as qtbase_ja.qm, in Qt's own translation folder.
    // On failure the fonts set above stay in force, but neither translator is installed.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Qt searches the translator installed last first, so this small table is asked before the
    // catalogue.
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    return true;
}

// Font matching falls back to another font instead of failing, so a family counts as missing when
// the answer does not contain its name. If IPAGothic resolves to DejaVu Sans, for example,
// IPAGothic is listed.
QStringList missingJapaneseFonts(const std::function<QStringList(const QString&)>& familiesOf) {
    QStringList missing;
    for (const Substitution& s : kSubstitutions) {
        const QString family = QString::fromLatin1(s.installed);
        if (!familiesOf(family).contains(family, Qt::CaseInsensitive)) missing << family;
    }
    return missing;
}

// Expects at least one family; an empty list would still give a message, without a package name.
// Both gothic families come from one package, so IPAGothic and IPAPGothic together yield a single
// name and the singular wording.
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

// Switches to xcb only when a Wayland session also offers an X display. QT_QPA_PLATFORM counts as
// the user's choice even when it is set to an empty value.
void preferPlaceableWindows() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

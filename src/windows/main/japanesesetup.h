#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QCoreApplication;

// Maps the Japanese font names the program uses ("ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック")
// to the installed IPA fonts, makes "ＭＳ Ｐゴシック" 9 points the font of every control, and
// loads Qt's Japanese translation so standard buttons and file dialogs read はい, いいえ,
// キャンセル. Returns whether the translation was found.
bool setUpJapanese(QCoreApplication& app);

// The IPA font families the program maps its Japanese fonts to that are not installed: those
// whose name the font matching resolves to a font of another family. familiesOf gives every
// family name (in every language) of the font a name resolves to.
QStringList missingJapaneseFonts(const std::function<QStringList(const QString&)>& familiesOf);
// What to tell the user once at start when some are missing: which packages to install.
QString missingFontsMessage(const QStringList& missing);

// On a Wayland session a program cannot place its own windows, so stored positions would be
// ignored: run through XWayland unless the user chose a platform. Call before QApplication.
void preferPlaceableWindows();

#pragma once

#include <QString>

// Texts and font faces that more than one window shows, written once.

// The caption while a file is read.
inline const QString kLoadingCaption = QStringLiteral("ファイル読込中.....しばらくお待ち下さい。");
// The editor's caption while a selection prints.
inline const QString kSelectionPrintingCaption = QStringLiteral("選択範囲印刷中.......");
// After a path that names no file.
inline const QString kMissingSuffix = QStringLiteral("は存在しません。");
// An empty file box.
inline const QString kNoPrintFileMessage =
    QStringLiteral("印刷するテキストファイルを選択して下さい。");
// An empty file box where a file is to be edited.
inline const QString kNoEditFileMessage =
    QStringLiteral("編集するテキストファイルを選択して下さい。");
// A paper text outside the paper table.
inline const QString kWrongPaperMessage =
    QStringLiteral("用紙選択が間違っています。選択し直して下さい。");
// Zoom limits of the preview and the editor.
inline const QString kNoLargerMessage = QStringLiteral("これ以上拡大は出来ません。");
inline const QString kNoSmallerMessage = QStringLiteral("これ以上縮小は出来ません。");
// The title of the questions before a file is read into the editor.
inline const QString kLoadTitle = QStringLiteral("読込");
// Before the encoding a file was read in.
inline const QString kEncodingLabel = QStringLiteral("文字コード: ");
// The face of the windows' labels and captions.
inline const QString kControlFont = QStringLiteral("ＭＳ Ｐゴシック");
// The face of the text views.
inline const QString kTextFont = QStringLiteral("ＭＳ ゴシック");

#pragma once

#include <optional>

#include <QWidget>

#include "state/editormode.h"
#include "windows/editor/editorfile.h"
#include "windows/textview.h"

class WindowContext;
class QFrame;
class QLabel;
class QPushButton;
class EditBox;

// The editor: one text in an edit box, in one of its modes (EditorMode: the whole file, the
// current page, the clipboard collection).
class frmedit : public QWidget {
    Q_OBJECT

public:
    explicit frmedit(WindowContext& app);
    ~frmedit() override;

    // Puts the text of the current mode back with its caption and background.
    void frmeditReload();
    // Puts a text into the box (TextView::setText); a large one piece by piece with events
    // running between the pieces, the commands that would change, save, print or search the
    // text refused meanwhile (and the main window's loads and prints). Closing the window or
    // ending the program stops it: false then, and the close follows once the caller returns.
    bool putText(const QString& text);
    // True while putText puts a text in.
    bool isFilling() const { return filling_; }
    // The caption and background of the current mode's text.
    void setModeLook(TextArrival arrival);

    // True when the user has typed into the box since its text was last put in or saved.
    bool hasUnsavedChanges() const;
    // How the question about typed text was settled.
    enum class ChangeAnswer { NoChanges, Saved, NotSaved, Stay };
    // Before typed text would be replaced or dropped: asks
    // "内容が変更になっています。保存しますか？？" with はい (save it), いいえ (go on without
    // saving) and キャンセル (back to the editor). Stay for キャンセル and for a save that did not
    // happen: the caller then leaves everything as it is. Nothing is asked when the user has typed
    // nothing.
    ChangeAnswer askAboutChanges();

    void cmdclose_Click();
    void cmdorikaeshi_Click();
    void cmdbig_Click();
    void cmdsmall_Click();
    // Saving and printing (editorsave.cpp, editorprint.cpp).
    void cmdsave_Click();
    void cmdselectprint_Click();
    void cmdeditprint_click();
    // The clipboard collection and the find dialog (editorclipboard.cpp).
    void cmdadd_Click();
    void cmdkesu_Click();
    void cmdclpedit_Click();
    void cmdprint_Click();
    void cmdFind_Click();

    // The text view contract over rchtext.
    TextView& view() { return view_; }

    // The edit box's plain-text load: the file's text in its encoding (code page 932 or UTF-8),
    // CR LF between lines; the file's format is kept for the save. False, with the box
    // unchanged and error the message for the user, when the file cannot be read or shown.
    bool loadPlainText(const QString& path, QString* error);
    // How the text of the file or page mode is saved: the format it was read in, or nothing for
    // a new text (code page 932 unless it cannot hold the text). rchtext's tooltip names it.
    void setFileFormat(const std::optional<TextFileFormat>& format);
    const std::optional<TextFileFormat>& fileFormat() const { return fileFormat_; }
    // Right margin in twips: 0 = lines wrap at the edge of the box; a positive value = lines wrap
    // that far from the left edge of the text, whatever the box's width.
    void setRightMargin(int twips);
    int rightMargin() const { return rightMarginTwips_; }

    EditBox* rchtext;
    QPushButton* cmdclose;
    QPushButton* cmdsave;
    QPushButton* cmdselectprint;
    QPushButton* cmdeditprint;
    QPushButton* cmdorikaeshi;
    QPushButton* cmdbig;
    QPushButton* cmdsmall;
    QPushButton* cmdfind;
    QLabel* Label2;
    QPushButton* cmdadd;
    QPushButton* cmdkesu;
    QPushButton* cmdclpedit;
    QPushButton* cmdprint;
    QFrame* Line2;
    QFrame* Line5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A text file dropped on the window or its box is opened as "編集" opens it, after the
    // question about typed text; anything else carrying files is refused, and never becomes
    // text in the box (editordrop.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The window manager's close (Alt+F4, the title bar's button) is 閉じる.
    void closeEvent(QCloseEvent* event) override;

private:
    // The drag and drop events of the window and of its box; true when they were handled here.
    bool fileDragEvent(QEvent* event);
    void buildLayout();
    void connectHandlers();
    void connectShortcuts();
    // The save: dialog, overwrite question, write. True only when the file was written.
    bool saveText();
    // Asks for a name and writes the text there in `format` (nothing: a new text, code page 932
    // with CR LF); when code page 932 cannot hold the text the user is asked to write UTF-8
    // instead. The caption shows the progress and then reads captionBack. The format written,
    // or nothing when the file was not written.
    std::optional<TextFileFormat> writeToChosenFile(const QString& text, const QString& initialName,
                                                    const QString& captionBack,
                                                    const std::optional<TextFileFormat>& format);
    // rchtext's tooltip for the mode's text: the file's encoding, nothing for clipboard text.
    QString encodingTip() const;
    // The text-block print under the print-error rule. True when the text was printed; false
    // when the rule ended the path (the caption is then set back) or the program.
    bool printUnderErrorRule(const QString& text, const QString& captionBack);
    // The name of the editor's print runs: the text file's name, or the clipboard's title.
    QString printRunTitle() const;

    WindowContext& app_;
    TextView view_{nullptr};
    int rightMarginTwips_ = 0;
    bool filling_ = false;
    bool closeRequested_ = false;
    std::optional<TextFileFormat> fileFormat_;
};

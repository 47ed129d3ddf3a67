#pragma once

#include <cstdint>

#include <QMainWindow>

class WindowContext;
struct PrintContext;
struct Theme;
struct PageSettings;
struct PrintSettings;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;

// How the editor's or the clipboard's text-block print ended.
enum class TextPrintEnd { Printed, Stopped, ProgramEnded };

// The main window: the path of the text file, every print setting, the commands and the menus.
// Its handlers are spread over one file per command in this folder (cmdpreview.cpp, ...).
class frmzelv : public QMainWindow {
    Q_OBJECT

public:
    // Paints the window in a colour theme.
    void applyTheme(const Theme& theme);

    explicit frmzelv(WindowContext& app);
    ~frmzelv() override;

    // The start-up sequence (the window's load handler); main() runs it once.
    void Form_Load();

    void cmdfileselect_Click();
    void cmdpreview_Click();
    void cmdprint_Click();
    void cmdedit_Click();
    void cmdclip_Click();
    void cmdend_Click();
    // An item of the カラー menu, one per row of the theme table.
    void mnucolor_Click(const Theme& theme);
    void mnuhelp_Click();
    void mnuver_Click();
    // Fills ｵﾌﾟｼｮﾝ → プリンタ with the printer's destinations as the menu opens: at once with
    // what is known, again when the look-up under way has ended.
    void mnuprinter_Show();
    // 印刷設定 in the same menu.
    void mnuprintsetup_Click();

    // Fills the preview with page 1 of the loaded document and restores the caption.
    void Readfileshow();

    // While a load or a print job runs, the commands that would load, print or change the
    // document are disabled ("終了" stays live).
    void setDocumentCommandsEnabled(bool enabled);

    // Controls, named as the system names them (objectName too).
    QComboBox* cmbrecentfiles;
    QPushButton* cmdfileselect;
    QComboBox* cmbtype;
    QLineEdit* txtleftmage;
    QComboBox* cmbpage;
    QCheckBox* chkpage;
    QCheckBox* chksmall;
    QPushButton* cmdedit;
    QPushButton* cmdpreview;
    QPushButton* cmdprint;
    QPushButton* cmdclip;
    QPushButton* cmdend;
    QGroupBox* Frame1;
    QRadioButton* optizon;
    QRadioButton* optmin;
    QRadioButton* optgo;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* lbldatasize;
    QLabel* Label3;
    QLabel* Label4;

    QMenu* mnuoption;
    QMenu* mnucolor;  // its items are the themes', named and captioned by their rows
    QMenu* mnuprinter;
    QMenu* mnuhlp;
    QAction* mnuhelp;
    QAction* mnuver;

    // The caption saved by a command before it shows a progress caption.
    QString captionBeforeProgress;
    void restoreCaption() { setWindowTitle(captionBeforeProgress); }
    // The program was started with a file on its command line.
    bool startedWithFile = false;

    // What the print paths print with: the printer, the message boxes and this window's
    // choices, read afresh at every page start.
    PrintContext printContext();
    // The main print job after cmdprint_Click's checks, the loading and the print question:
    // every page of the loaded document under the print-cancel dialog, then the dialog hidden
    // and the caption restored, or the program ended when it was started with a file.
    void printLoadedDocument(bool pageNumbers);
    // The text-block print of the editor and clipboard paths under the print-error rule: a
    // refused paper answered Cancel brings this window to the front, any other failure ends
    // the program.
    TextPrintEnd printTextBlock(const QString& text, const QString& title);
    // Closes the windows and ends the program. When the user keeps the program open over
    // unsaved editor text, this window comes back instead.
    void endProgramOrShow();
    void bringToFront();
    // A text file dropped on the editor: chosen as a drop on this window chooses it, then
    // opened with "編集".
    void editDroppedFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A text file dropped on the window is chosen as "ﾃｷｽﾄ選択" chooses it; anything else is
    // refused while it is dragged.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Steps 3 to 5 of the file choice: the path into the file box, the document reset, the size.
    void takeChosenFile(const QString& path);
    void buildControls();
    void buildMenus();
    void connectHandlers();
    void fillPrinterMenu();

    WindowContext& app_;
    QTimer* printerMenuRefresh_ = nullptr;
};

// The page settings as the main window holds them.
PageSettings pageSettings(const frmzelv& main);
// The print choices as the main window holds them now.
PrintSettings printSettings(const frmzelv& main);

#pragma once

#include <QDialog>
#include <QString>

#include "state/pagecursor.h"
#include "windows/textview.h"

class WindowContext;
struct Theme;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTextEdit;

// The preview: one page of the loaded document at a time.
class frmpreview : public QDialog {
    Q_OBJECT

public:
    // Paints the window in a colour theme.
    void applyTheme(const Theme& theme);

    explicit frmpreview(WindowContext& app);
    ~frmpreview() override;

    // Navigation, zoom and close (frmpreview.cpp).
    void cmdtop_Click();
    void cmdback_Click();
    void cmdnext_Click();
    void cmdend_Click();
    void cmdbig_Click();
    void cmdsmall_Click();
    void cmdclose_Click();
    // The page into the editor, the whole file into the editor (previewtoeditor.cpp).
    void cmdeditpart_Click();
    void cmdeditall_Click();
    // The clipboard collection and the find dialog (previewclipboard.cpp).
    void cmdadd_Click();
    void cmdkesu_Click();
    void cmdclpedit_Click();
    void cmdprint_Click();
    void cmdFind_Click();

    // The text view contract over txtpreview.
    TextView& view() { return view_; }

    // Shows the page of the page cursor: its number into lblnowpage, the page text
    // into txtpreview.
    void showPage();

    QPushButton* cmdtop;
    QPushButton* cmdback;
    QPushButton* cmdnext;
    QPushButton* cmdend;
    QPushButton* cmdbig;
    QPushButton* cmdsmall;
    QPushButton* cmdfind;
    QPushButton* cmdeditpart;
    QPushButton* cmdeditall;
    QPushButton* cmdadd;
    QPushButton* cmdkesu;
    QPushButton* cmdclpedit;
    QPushButton* cmdprint;
    QPushButton* cmdclose;
    QTextEdit* txtpreview;
    QLabel* Label1;
    QLabel* lbltotal;
    QLabel* lbldata50000;
    QLabel* Label3;
    QLabel* lblnowpage;
    QLabel* Label2;
    QFrame* Line1;
    QFrame* Line2;
    QFrame* Line3;
    QFrame* Line4;
    QFrame* Line5;
    QFrame* Line6;
    QFrame* Line7;

protected:
    // Esc closes like "閉じる" (the find dialog goes with it).
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+wheel over the page zooms like "拡大" / "縮小".
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void connectHandlers();
    void connectShortcuts();

    // Wheel turns with Ctrl held, in eighths of a degree, not yet spent on a zoom step.
    int zoomWheelRest_ = 0;

    WindowContext& app_;
    TextView view_{nullptr};
};

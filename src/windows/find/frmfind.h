#pragma once

#include <QDialog>

class WindowContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The find dialog: one search step in the preview or the editor per press of "検索(&F)". It is
// modeless; "ｷｬﾝｾﾙ", Esc and the window's close button all discard it, keeping the search text
// and the case choice for the next opening.
class frmFind : public QDialog {
    Q_OBJECT

public:
    explicit frmFind(WindowContext& app);
    ~frmFind() override;

    // The opening by a window's "検索" (the working window already set): the selection, or else the
    // last search text, into Text1, a fresh search, the case choice, and the dialog shown.
    void openWith(const QString& selected);

    void Text1_Change();
    void chkCase_Click();
    void cmdFind_Click();
    void cmdCancel_Click();

    QLabel* Label1;
    QLineEdit* Text1;
    QCheckBox* chkCase;
    QPushButton* cmdFind;
    QPushButton* cmdcancel;

protected:
    void reject() override;

private:
    WindowContext& app_;
};

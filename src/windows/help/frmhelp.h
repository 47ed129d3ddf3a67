#pragma once

#include <QWidget>

#include "windows/textview.h"

class WindowContext;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

// The help viewer: the help file's text and the list of its topics.
class frmhelp : public QWidget {
    Q_OBJECT

public:
    explicit frmhelp(WindowContext& app);
    ~frmhelp() override;

    // A topic was chosen from the list: its heading is selected and brought to the top.
    void cmbhelp_Click();
    void cmdclose_Click();

    // The text view contract over txthelp.
    TextView& view() { return view_; }

    QLabel* Label1;
    QComboBox* cmbhelp;
    QTextEdit* txthelp;
    QPushButton* cmdclose;

private:
    void keepLineAtTop(int offset);

    WindowContext& app_;
    TextView view_{nullptr};
};

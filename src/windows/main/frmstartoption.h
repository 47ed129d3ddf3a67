#pragma once

#include <QDialog>
#include <QString>

class WindowContext;
class QLabel;
class QPushButton;

// The start-option dialog for a file given on the command line: print it, edit it, or end.
class frmstartoption : public QDialog {
    Q_OBJECT

public:
    explicit frmstartoption(WindowContext& app);
    ~frmstartoption() override;

    // The last step of start-up when the command line names a file: fills and shows the
    // dialog, hides the main window and puts the path into its file box.
    void startWith(const QString& commandLine);

    void cmdstartedit_Click();
    void cmdstartprint_Click();
    void cmdstartCAN_Click();

    // Controls, named as the system names them (objectName too).
    QLabel* lblstartcommand;
    QPushButton* cmdstartedit;
    QPushButton* cmdstartprint;
    QPushButton* cmdstartCAN;
    QLabel* Label2;
    QLabel* lblstartfilesize;
    QLabel* Label3;
    QLabel* lblstartyoushi;

protected:
    // Esc and the window's close button: the same as "ｷｬﾝｾﾙ", so no hidden process is left.
    void reject() override;

private:
    void buildControls();
    // The command-line file's length for the size labels; empty when it cannot be read.
    QString fileSizeText() const;

    WindowContext& app_;
    QString path_;
};

#pragma once

#include <QWidget>

class WindowContext;
class QFrame;
class QLabel;
class QPushButton;

// The version box.
class frmver : public QWidget {
    Q_OBJECT

public:
    explicit frmver(WindowContext& app);
    ~frmver() override;

    // Hides the box and brings the main window to the front.
    void cmdok_Click();

    QLabel* Label1;
    QLabel* lblversion;
    QLabel* Label3;
    QLabel* Label4;
    QFrame* Line1;
    QFrame* Line2;
    QFrame* Line3;
    QFrame* Line4;
    QPushButton* cmdok;

private:
    WindowContext& app_;
};

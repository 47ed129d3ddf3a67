#pragma once

#include <QWidget>

class App;
class QLabel;
class QPushButton;

// The print-cancel dialog of the main print job.
class frmstop : public QWidget {
    Q_OBJECT

public:
    explicit frmstop(App& app);
    ~frmstop() override;

private:
    App& app_;
};

#pragma once

#include <QDialog>

class App;

// The start-option dialog for a file given on the command line.
class frmstartoption : public QDialog {
    Q_OBJECT

public:
    explicit frmstartoption(App& app);
    ~frmstartoption() override;

private:
    App& app_;
};

#pragma once

#include <QDialog>

class App;

// The find dialog.
class frmFind : public QDialog {
    Q_OBJECT

public:
    explicit frmFind(App& app);
    ~frmFind() override;

private:
    App& app_;
};

#pragma once

#include <QWidget>

class App;
class QLabel;

// The version box.
class frmver : public QWidget {
    Q_OBJECT

public:
    explicit frmver(App& app);
    ~frmver() override;

    QLabel* lblversion;

private:
    App& app_;
};

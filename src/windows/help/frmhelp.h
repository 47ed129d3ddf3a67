#pragma once

#include <QWidget>

class App;

// The help viewer.
class frmhelp : public QWidget {
    Q_OBJECT

public:
    explicit frmhelp(App& app);
    ~frmhelp() override;

private:
    App& app_;
};

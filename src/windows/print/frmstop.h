#pragma once

#include <optional>

#include <QWidget>

#include "platform/printer.h"

class WindowContext;
class QLabel;
class QPushButton;

// The print-cancel dialog of the main print job: shown while the job prints, its button asks
// to stop the job at its next page start.
class frmstop : public QWidget {
    Q_OBJECT

public:
    explicit frmstop(WindowContext& app);
    ~frmstop() override;

    void cmdstop_Click();

    // A printer failure met by the stop action. The action runs inside the job's yield, so it
    // cannot hand the failure on itself; the job takes it and applies its error rule.
    std::optional<PrintFailure> takeFailure();

    QPushButton* cmdstop;
    QLabel* lblstop;

private:
    WindowContext& app_;
    std::optional<PrintFailure> failure_;
};

#pragma once

#include <QDialog>
#include <QString>

#include "platform/printer.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// 印刷設定 (ｵﾌﾟｼｮﾝ → プリンタ): what office users change per run on a CUPS destination: copies,
// printing on both sides (offered only where the destination does) and pages per sheet.
class frmprintsetup : public QDialog {
    Q_OBJECT

public:
    // Starts from `current`, where it leaves a choice to the destination from `saved` (the
    // destination's own options).
    frmprintsetup(const JobOptions& current, const JobOptions& saved, bool twoSided,
                  QWidget* parent = nullptr);
    ~frmprintsetup() override;

    // The choices as the controls hold them.
    JobOptions chosen() const;

    QSpinBox* spncopies;
    QComboBox* cmbsides;
    QComboBox* cmbnup;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
};

// The choices as the start dialog's settings summary shows them; empty when every one is left
// to the destination.
QString printOptionsSummary(const JobOptions& options);

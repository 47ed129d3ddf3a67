/*
 * Shows a modal dialog for copies, two-sided printing and pages per sheet, and turns the choices
 * into JobOptions or a one-line summary. Each start value comes from the current options if set
 * there, otherwise from the saved ones, otherwise from a default. The combo boxes carry the option
 * value as item data next to the caption, and chosen() reads that data, so captions can change
 * without affecting the result.
 */
#include "windows/printsetup/frmprintsetup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The caption is UTF-8 text for the screen; the value is the keyword stored in JobOptions::sides.
struct Choice {
    const char* caption;
    const char* value;
};
// One-sided has to stay first: the constructor falls back to index 0 for an unknown value and for
// a destination without two-sided printing.
const Choice kSides[] = {
    {"しない", "one-sided"},
    {"長辺とじ", "two-sided-long-edge"},
    {"短辺とじ", "two-sided-short-edge"},
};
// The first entry is the fallback here as well: a saved 3 is not in the list and shows as 1.
const int kPagesPerSheet[] = {1, 2, 4};

// Gives an empty string for a value outside the table.
QString sidesCaption(const QString& value) {
    for (const Choice& c : kSides)
        if (value == QLatin1String(c.value)) return QString::fromUtf8(c.caption);
    return QString();
}

}  // namespace

frmprintsetup::frmprintsetup(const JobOptions& current, const JobOptions& saved, bool twoSided,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmprintsetup"));
    setWindowTitle(QStringLiteral("印刷設定"));
    setModal(true);

    spncopies = new QSpinBox(this);
    spncopies->setObjectName(QStringLiteral("spncopies"));
    spncopies->setRange(1, kMaxCopies);
    const int copies = current.copies > 0 ? current.copies : saved.copies;
    // With current 0 and saved 3 the box shows 3; with both 0 it shows 1. QSpinBox limits a larger
    // number to kMaxCopies.
    spncopies->setValue(copies > 0 ? copies : 1);

    cmbsides = new QComboBox(this);
    cmbsides->setObjectName(QStringLiteral("cmbsides"));
    for (const Choice& c : kSides)
        cmbsides->addItem(QString::fromUtf8(c.caption), QString::fromLatin1(c.value));
    const QString sides = current.sides.isEmpty() ? saved.sides : current.sides;
    // findData returns -1 when nothing matches, which would leave the box without a selection; max
    // turns that into the first entry.
    cmbsides->setCurrentIndex(std::max(0, cmbsides->findData(sides)));
    // A destination that prints on one side only is not offered the other choices.
    if (!twoSided) {
        // A disabled box still has a current item, so chosen() returns one-sided in this case,
        // whatever the options said.
        cmbsides->setCurrentIndex(0);
        cmbsides->setEnabled(false);
    }

    cmbnup = new QComboBox(this);
    cmbnup->setObjectName(QStringLiteral("cmbnup"));
    for (int n : kPagesPerSheet) cmbnup->addItem(QString::number(n), n);
    const int numberUp = current.numberUp > 0 ? current.numberUp : saved.numberUp;
    cmbnup->setCurrentIndex(std::max(0, cmbnup->findData(numberUp)));

    cmdok = new QPushButton(QStringLiteral("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setDefault(true);
    cmdcancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    connect(cmdok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("部数"), spncopies);
    form->addRow(QStringLiteral("両面"), cmbsides);
    form->addRow(QStringLiteral("割付 (ページ/枚)"), cmbnup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdok);
    buttons->addWidget(cmdcancel);
    // Created on the dialog, this becomes its layout and takes ownership of the two layouts added
    // below.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

frmprintsetup::~frmprintsetup() = default;

// Fills in all three options even if the user changed nothing, so defaults shown in the dialog
// become explicit values.
JobOptions frmprintsetup::chosen() const {
    JobOptions options;
    options.copies = spncopies->value();
    options.sides = cmbsides->currentData().toString();
    options.numberUp = cmbnup->currentData().toInt();
    return options;
}

// Zero or empty means not set and is left out: 2 copies, no sides and 4 pages per sheet give two
// parts joined by a space, and options with nothing set give an empty string.
QString printOptionsSummary(const JobOptions& options) {
    QStringList parts;
    if (options.copies > 0) parts << QStringLiteral("部数 [%1]").arg(options.copies);
    if (!options.sides.isEmpty())
        parts << QStringLiteral("両面 [") + sidesCaption(options.sides) + u']';
    if (options.numberUp > 0) parts << QStringLiteral("割付 [%1]").arg(options.numberUp);
    return parts.join(u' ');
}

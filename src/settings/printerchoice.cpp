/*
 * Keeps the chosen destination and the job options as text in one section of the per-user store.
 * Reading checks each option on its own, so one bad value leaves the others in force; what fails
 * keeps the default of JobOptions.
 */
#include "settings/printerchoice.h"

#include <QStringList>

#include "platform/printer.h"
#include "platform/userstore.h"

namespace {

const QString kStoreApp = QStringLiteral("Zelv");
const QString kPrintSection = QStringLiteral("Print");
const QString kDestinationKey = QStringLiteral("Destination");
const QString kCopiesKey = QStringLiteral("Copies");
const QString kSidesKey = QStringLiteral("Sides");
const QString kNumberUpKey = QStringLiteral("NumberUp");
const QStringList kSides = {QStringLiteral("one-sided"), QStringLiteral("two-sided-long-edge"),
                            QStringLiteral("two-sided-short-edge")};

}  // namespace

QString storedPrinterChoice(const UserStore& store) {
    return store.get(kStoreApp, kPrintSection, kDestinationKey);
}

void storePrinterChoice(UserStore& store, const QString& name) {
    store.set(kStoreApp, kPrintSection, kDestinationKey, name);
}

JobOptions storedJobOptions(const UserStore& store) {
    JobOptions options;
    const int copies = store.get(kStoreApp, kPrintSection, kCopiesKey).toInt();
    // toInt gives 0 for missing or non-numeric text, which this range turns away along with
    // negative counts.
    if (copies >= 1 && copies <= kMaxCopies) options.copies = copies;
    const QString sides = store.get(kStoreApp, kPrintSection, kSidesKey);
    // The comparison is exact, so a different letter case or a stray blank counts as not set.
    if (kSides.contains(sides)) options.sides = sides;
    const int numberUp = store.get(kStoreApp, kPrintSection, kNumberUpKey).toInt();
    if (numberUp == 1 || numberUp == 2 || numberUp == 4) options.numberUp = numberUp;
    return options;
}

void storeJobOptions(UserStore& store, const JobOptions& options) {
    // Zero or less is stored as empty text, which storedJobOptions reads back as 0 and so as not
    // set.
    auto number = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    store.set(kStoreApp, kPrintSection, kCopiesKey, number(options.copies));
    store.set(kStoreApp, kPrintSection, kSidesKey, options.sides);
    store.set(kStoreApp, kPrintSection, kNumberUpKey, number(options.numberUp));
}

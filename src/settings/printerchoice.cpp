#include "settings/printerchoice.h"

#include "platform/userstore.h"

namespace {

const QString kStoreApp = QStringLiteral("Zelv");
const QString kPrintSection = QStringLiteral("Print");
const QString kDestinationKey = QStringLiteral("Destination");

}  // namespace

QString storedPrinterChoice(const UserStore& store) {
    return store.get(kStoreApp, kPrintSection, kDestinationKey);
}

void storePrinterChoice(UserStore& store, const QString& name) {
    store.set(kStoreApp, kPrintSection, kDestinationKey, name);
}

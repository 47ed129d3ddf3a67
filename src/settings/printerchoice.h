#pragma once

#include <QString>

class UserStore;

// The destination chosen in ｵﾌﾟｼｮﾝ → プリンタ, as the per-user store keeps it (application
// "Zelv", section "Print", key "Destination"): read by the window and by the programs without
// one, so both print where the user chose. Empty when nothing was chosen.
QString storedPrinterChoice(const UserStore& store);
void storePrinterChoice(UserStore& store, const QString& name);

#pragma once

#include <QString>

class UserStore;
struct JobOptions;

// The destination chosen in ｵﾌﾟｼｮﾝ → プリンタ, as the per-user store keeps it (application
// "Zelv", section "Print", key "Destination"): read by the window and by the programs without
// one, so both print where the user chose. Empty when nothing was chosen.
QString storedPrinterChoice(const UserStore& store);
void storePrinterChoice(UserStore& store, const QString& name);

// The 印刷設定 every job carries (copies, sides, pages per sheet), in the same section: keys
// "Copies", "Sides", "NumberUp". Values edited by hand into something no printer takes read as
// not set, and are left to the destination.
JobOptions storedJobOptions(const UserStore& store);
void storeJobOptions(UserStore& store, const JobOptions& options);

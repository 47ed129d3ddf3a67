/*
 * Fixed answers to the loading calls: whatever the arguments, sizeStore returns Stop and the
 * others false.
 */
#include "document/loading.h"

#include "state/app.h"

bool Filecheck(const QString&) { return false; }
bool askReuse(App&, const QString&, LoadCommand) { return false; }
BigFileChoice sizeStore(App&, const QString&, LoadCommand) { return BigFileChoice::Stop; }
bool Loadlines(App&, const QString&, bool, bool) { return false; }

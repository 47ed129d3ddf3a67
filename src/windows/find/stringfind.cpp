#include "windows/find/stringfind.h"

#include "state/app.h"

void Stringfind(App&) {}

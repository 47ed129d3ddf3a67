/*
 * Accepts a context and a string and leaves both untouched.
 */
#include "theme/formcolorset.h"

#include "state/app.h"

void Formcolorset(App&, const QString&) {}

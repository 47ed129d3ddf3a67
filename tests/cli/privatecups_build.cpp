// The private CUPS scheduler of the printing tests, built into this program as well.
#include "print/privatecups.cpp"

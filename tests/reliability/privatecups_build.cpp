// The private CUPS scheduler of the printing tests, built into this program as well: each test
// folder is its own program, and the harness is shared as source.
#include "print/privatecups.cpp"

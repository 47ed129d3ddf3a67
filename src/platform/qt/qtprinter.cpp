#include "platform/qt/qtprinter.h"

QtPrinter::QtPrinter() = default;
QtPrinter::~QtPrinter() = default;

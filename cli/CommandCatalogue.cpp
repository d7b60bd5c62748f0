#include "Commands.h"

int runCatalogue(const QStringList&) { return 1; }

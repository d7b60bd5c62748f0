#include "Commands.h"

int runShow(const QStringList&) { return 1; }
int runShowInterface(const QStringList&) { return 1; }

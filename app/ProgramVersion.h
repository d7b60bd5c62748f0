// The program's own version, as the start page and the about dialog show it.
#pragma once

#include <QString>

// The four numbers of the build's version joined by ".", e.g. "1.4.4.3".
QString ProgramVersionText();

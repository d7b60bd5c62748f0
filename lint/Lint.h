// The description linter: reports, per file and line, what would make a
// device or interface description misbehave in Vantrel, without changing
// what Vantrel does with it.
#pragma once

#include "Finding.h"

#include <QStringList>

// Checks the files and folders named (see loadLintInput; none: the data
// folder in effect). Throws LintPathError for a path that cannot be checked.
// The findings come sorted by file and line.
Findings lintDescriptions(const QStringList& paths);

// "FILE:LINE: error|warning: message [code]", one per line.
QString findingsAsText(const Findings& findings);
// A JSON array of objects with file, line, severity, code and message.
QByteArray findingsAsJson(const Findings& findings);

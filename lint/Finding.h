// What the description linter reports: one defect of one file, at a line.
#pragma once

#include <QList>
#include <QString>

// Errors are what makes Vantrel drop a file, break an evaluation or do the
// wrong thing with a value; warnings are what is likely a slip but leaves
// the program working (a near miss, a missing translation).
enum class Severity { Warning, Error };

struct Finding {
    QString file;
    int line = 1;
    Severity severity = Severity::Error;
    QString code;    // stable, for scripts: "unknown-register", "duplicate-address"...
    QString message; // for the author
};

using Findings = QList<Finding>;

inline void addError(Findings& findings, const QString& file, int line, const QString& code,
                     const QString& message) {
    findings.append({file, line, Severity::Error, code, message});
}

inline void addWarning(Findings& findings, const QString& file, int line, const QString& code,
                       const QString& message) {
    findings.append({file, line, Severity::Warning, code, message});
}

// Sorted by file, then line; findings of one line keep the order in which
// the checks made them.
void sortFindings(Findings& findings);
bool hasErrors(const Findings& findings);

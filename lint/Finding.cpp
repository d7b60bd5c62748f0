/*
 * Orders findings for output and tells whether any is an error; the stable sort keeps the order in
 * which the checks made findings that share a file and line.
 */
#include "Finding.h"

#include <algorithm>

void sortFindings(Findings& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        // QString::compare is case-sensitive here, so file names order by their characters' codes.
        if (const int order = QString::compare(a.file, b.file); order != 0)
            return order < 0;
        return a.line < b.line;
    });
}

bool hasErrors(const Findings& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& finding) { return finding.severity == Severity::Error; });
}

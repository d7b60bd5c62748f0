// check: the description linter, for description authors. Reports per file
// and line what would make a description misbehave in Vantrel; exit code 1
// when there is an error, 0 otherwise.
#include "CliArguments.h"
#include "Commands.h"
#include "Lint.h"
#include "LintInput.h"

#include <cstdio>

int runCheck(const QStringList& original) {
    QStringList arguments = original;
    const bool json = takeFlag(arguments, QStringLiteral("--json"));
    rejectUnknownOptions(arguments);

    Findings findings;
    try {
        findings = lintDescriptions(arguments);
    } catch (const LintPathError& error) {
        throw UsageError{error.message};
    }

    if (json) {
        const QByteArray text = findingsAsJson(findings);
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    } else {
        const QByteArray text = findingsAsText(findings).toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        qsizetype errors = 0;
        for (const Finding& finding : findings)
            errors += finding.severity == Severity::Error ? 1 : 0;
        std::fprintf(stderr, "%lld error(s), %lld warning(s)\n", static_cast<long long>(errors),
                     static_cast<long long>(findings.size() - errors));
    }
    return hasErrors(findings) ? 1 : 0;
}

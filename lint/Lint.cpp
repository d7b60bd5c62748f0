/*
 * Runs the linter: loads the input once, runs each check family on it in a fixed order, all
 * appending to one list, then sorts that list; the results can be written as text lines or as a
 * JSON array.
 */
#include "Lint.h"

#include "LintChecks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString severityName(Severity severity) {
    return severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

} // namespace

Findings lintDescriptions(const QStringList& paths) {
    Findings findings;
    // Files that could not be read are reported here, before any check runs; a LintPathError
    // thrown by the loader leaves this function unhandled.
    const LintInput input = loadLintInput(paths, findings);
    checkPairing(input, findings);
    checkIdentifiers(input, findings);
    checkAddresses(input, findings);
    checkReferences(input, findings);
    checkExpressions(input, findings);
    checkEnumerations(input, findings);
    checkRanges(input, findings);
    checkFormulas(input, findings);
    checkPassword(input, findings);
    checkTranslations(input, findings);
    // Because the sort is stable, findings of one line keep the order of the check calls above.
    sortFindings(findings);
    return findings;
}

QString findingsAsText(const Findings& findings) {
    QString text;
    for (const Finding& finding : findings) {
        QString message = finding.message;
        // Newlines are flattened so that each finding stays on one line of the text output.
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += QStringLiteral("%1:%2: %3: %4 [%5]\n")
                    .arg(finding.file)
                    .arg(finding.line)
                    .arg(severityName(finding.severity), message, finding.code);
    }
    return text;
}

QByteArray findingsAsJson(const Findings& findings) {
    QJsonArray array;
    for (const Finding& finding : findings) {
        array.append(QJsonObject{{QStringLiteral("file"), finding.file},
                                 {QStringLiteral("line"), finding.line},
                                 {QStringLiteral("severity"), severityName(finding.severity)},
                                 {QStringLiteral("code"), finding.code},
                                 {QStringLiteral("message"), finding.message}});
    }
    // Unlike the text form, JSON keeps newlines inside messages as they are.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

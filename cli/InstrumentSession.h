// What the read and write commands share: their command line (the link
// flags over the stored communication settings, the description or a
// recognition through the catalogue, --verbose), and the set-up that makes
// the instrument's description current before any register is exchanged.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Exit codes of the instrument commands.
enum : int {
    ExitSuccess = 0,
    ExitFailure = 1, // the instrument could not be reached, recognised or written
    ExitUsage = 2,   // the command line or a file named on it is wrong
};

struct InstrumentCommandLine {
    QString deviceFile;                           // empty: recognise through the catalogue
    QList<std::pair<QString, QString>> linkFlags; // link flags with their values, in order
    std::optional<QString> password;              // write: the access password to use
    bool confirmed = false;                       // write: --yes
    bool verbose = false;
    QStringList operands; // register identifiers (read) or ID=TEXT (write)
};

// Parses the arguments after the command name. withWriteOptions admits
// --password and --yes. False with the reason in `error` on a bad line.
bool parseInstrumentCommandLine(const QStringList& arguments, bool withWriteOptions,
                                InstrumentCommandLine& commandLine, QString& error);

// The option part of the usage text.
QString instrumentOptionsUsage(bool withWriteOptions);

// Loads the settings and the language files, puts the link flags over the
// communication settings, sends the log to standard error with --verbose,
// and makes the description current: the file given with --device, or the
// description the recognition finds. Prints what went wrong and returns an
// exit code; ExitSuccess when the session is ready.
int openInstrumentSession(const InstrumentCommandLine& commandLine);

// The identifiers of the list that name no register of the current
// description.
QStringList unknownRegisters(const QStringList& uniqueIdentifiers);

// Whether the register's value must not be printed: the access-password and
// personalisation registers.
bool isPasswordRegister(const QString& uniqueIdentifier);

// Reads what the registers' texts and visibility are computed from, as the
// configuration page does before it shows a screen: the registers their
// expressions name (formulas, decimal exponents, visibility and the other
// statements) and the components of virtual registers, those not known yet.
// When that read fails, each is read alone, so that one register the
// instrument does not answer leaves only itself unknown (unless the first
// of them fails too: an instrument that answers nothing is not asked again
// for every one). ReadDone, or the result of the failed read; `readNow`
// gets the registers read.
int readDependencies(const QStringList& uniqueIdentifiers, QStringList* readNow = nullptr);

// "IDENTIFIER<TAB>RAW<TAB>TEXT": the raw value as stored (empty when
// unknown) and the shown text, translated; "****" in both for the password
// registers. A text computed from a value that is unknown is itself
// unknown (empty), and standard error names what is missing.
QString registerLine(const QString& uniqueIdentifier);

// "ID: shown as unknown: A, B could not be read" when the register's text
// is computed from unknown values; empty otherwise.
QString unknownTextNote(const QString& uniqueIdentifier);

// Prints "vantrel-cli: <message>" on standard error.
void printError(const QString& message);

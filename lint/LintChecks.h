// The check families of the description linter, one per source file. Each
// looks at the reported files of the input and adds what it finds.
#pragma once

#include "Finding.h"
#include "LintInput.h"

// Descriptions without a partner of the same four identification numbers
// (dropped by Vantrel), their near misses, and descriptions paired twice.
void checkPairing(const LintInput& input, Findings& findings);
// Register identifiers that cannot be expression names, repeat, or replace
// a variable of the expression language; repeated mnemonics.
void checkIdentifiers(const LintInput& input, Findings& findings);
// Two physical registers at one address.
void checkAddresses(const LintInput& input, Findings& findings);
// Registers named by base registers, write rules, compositions,
// configuration registers and interface descriptions that do not exist, and
// base registers that come after their use.
void checkReferences(const LintInput& input, Findings& findings);
// Expressions that do not parse or name what no register is.
void checkExpressions(const LintInput& input, Findings& findings);
// Enumerations with repeated values or texts.
void checkEnumerations(const LintInput& input, Findings& findings);
// Ranges that no value satisfies.
void checkRanges(const LintInput& input, Findings& findings);
// Transformation formulas that their reverse does not undo.
void checkFormulas(const LintInput& input, Findings& findings);
// A default password the program cannot take as a number.
void checkPassword(const LintInput& input, Findings& findings);
// Description texts that no language file holds, or that a language lacks.
void checkTranslations(const LintInput& input, Findings& findings);

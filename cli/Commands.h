// The sub-commands of vantrel-cli. Each takes the arguments that follow its
// name and returns the process exit code.
#pragma once

#include <QStringList>

#include <cstdio>

int runCatalogue(const QStringList& arguments);
int runShow(const QStringList& arguments);
int runShowInterface(const QStringList& arguments);
int runRead(const QStringList& arguments);
int runWrite(const QStringList& arguments);
int runSave(const QStringList& arguments);
int runBatch(const QStringList& arguments);
int runMonitor(const QStringList& arguments);
int runDiff(const QStringList& arguments);
int runEval(const QStringList& arguments);
int runFormat(const QStringList& arguments);
int runCheck(const QStringList& arguments);
int runScan(const QStringList& arguments);

// The usage of the commands that talk to an instrument, with their options
// and the link options.
void printReadUsage(FILE* stream);
void printWriteUsage(FILE* stream);
void printSaveUsage(FILE* stream);
void printBatchUsage(FILE* stream);
void printMonitorUsage(FILE* stream);
void printDiffUsage(FILE* stream);

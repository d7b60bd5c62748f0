// The sub-commands of vantrel-cli. Each takes the arguments that follow its
// name and returns the process exit code.
#pragma once

#include <QStringList>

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

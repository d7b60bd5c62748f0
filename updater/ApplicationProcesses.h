// Running copies of the application: found by the executable's file name,
// terminated before files are replaced, started again afterwards.
#pragma once

#include <QString>

#include <vector>

// The application's executable file name: AppName plus ".exe" on Windows,
// AppName alone elsewhere.
QString ApplicationExecutableName(const QString& appName);

// Processes whose executable's file name equals `executableName` exactly
// (case-sensitive), the caller excluded. On Linux only processes of the same
// user are looked at, through /proc.
std::vector<qint64> FindApplicationProcesses(const QString& executableName);

// Asks each process to end, then forces those that do not end within a few
// seconds. Returns false when one of them could not be ended.
bool TerminateProcesses(const std::vector<qint64>& processes);

// Starts `program` on its own, in its folder. False when it cannot start.
bool StartApplication(const QString& program);

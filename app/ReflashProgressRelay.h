// Brings the firmware library's progress reports to the window thread. The
// library calls its progress callback on a thread of its own while an update
// step blocks the window thread (and pumps its messages); the relay posts
// each report to a receiver that lives on the window thread, and drops the
// reports that arrive after the receiver has gone.
#pragma once

#include <QObject>

#include <functional>

// One report: the write progress in percent (0 to 100), the step index (0 to
// 6) and the time left as a fraction of a day.
using ReflashProgressReceiver = std::function<void(int percent, int step, double timeLeftDays)>;

// Starts (or resumes) the library's progress reports for the open update
// session and hands them to receiver, called on context's thread while
// context lives. Does nothing without a session.
void StartReflashProgress(QObject* context, ReflashProgressReceiver receiver);

// Pauses the reports and forgets the receiver; reports already on their way
// are dropped.
void StopReflashProgress();

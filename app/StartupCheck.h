// Vantrel --self-test: the window starts as usual and, once the start page
// shows, says what the program found (data folder, descriptions, language
// texts) and ends without saving anything. Package checks and technicians
// use it to see that an installed copy finds its data.
#pragma once

#include <QString>

class TFormMain;

struct StartupCheck {
    // 0 when the start page shows with its texts, else 1.
    int ExitCode = 1;
    // One "name: value" line per finding.
    QString Report;
};

StartupCheck CheckStartup(const TFormMain& window);

// For description authors: Vantrel started with --watch-descriptions reads
// its descriptors folder again whenever a file in it changes, so a changed
// screen or parameter shows without a restart.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

class TDescriptionWatch : public QObject {
    Q_OBJECT
public:
    // `reload` runs once the folder has been quiet for a moment after a
    // change (an editor saves in several steps); it returns false when now
    // is not a good time, and is then tried again a little later.
    TDescriptionWatch(const QString& folder, std::function<bool()> reload, QObject* parent = nullptr);

    static constexpr int SettleMs = 300;

private:
    void Changed();
    void WatchFiles();

    QString folder;
    std::function<bool()> reload;
    QFileSystemWatcher watcher;
    QTimer settle;
};

#include "DescriptionWatch.h"

#include <QDir>

TDescriptionWatch::TDescriptionWatch(const QString& folder, std::function<bool()> reload, QObject* parent)
    : QObject(parent), folder(folder), reload(std::move(reload)) {
    settle.setSingleShot(true);
    settle.setInterval(SettleMs);
    connect(&settle, &QTimer::timeout, this, [this] {
        if (!this->reload())
            settle.start();
    });
    // The folder tells of files added, removed and renamed (most editors
    // save by renaming a new file over the old one); the files tell of
    // writes in place.
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &TDescriptionWatch::Changed);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &TDescriptionWatch::Changed);
    watcher.addPath(folder);
    WatchFiles();
}

void TDescriptionWatch::Changed() {
    // A file replaced by a rename is no longer watched under its name.
    WatchFiles();
    settle.start();
}

void TDescriptionWatch::WatchFiles() {
    const QStringList watched = watcher.files();
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        if (!watched.contains(file.filePath()))
            watcher.addPath(file.filePath());
    }
}

// One pass over the description files of a folder, shared by the device and
// the interface readers: every file is loaded; a document whose root element
// is exactly the wanted one is read at once, anything else is skipped
// without a word. The files are shared out among the reading lanes; the
// descriptions and the report come out in file order, as from one thread.
#pragma once

#include "DescriptionFiles.h"
#include "DeviceReader.h"
#include "ReadingLanes.h"

#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

// LaneState is constructed once in each lane before its first file (the
// reader state scopes of that lane); readDocument(document, &failure) gives
// the description of a kept document.
template <class Description, class LaneState, class ReadDocument>
QList<Description> readFolderInLanes(const QStringList& paths, const char* rootName,
                                     DescriptionFolderReport* report, ReadDocument readDocument) {
    struct Outcome {
        std::optional<Description> description; // none: skipped
        QString failure;
    };
    std::vector<Outcome> outcomes(static_cast<std::size_t>(paths.size()));
    std::atomic<std::size_t> next{0};
    runReadingLanes([&] {
        const LaneState state;
        DescriptionDocumentLoader loader;
        for (std::size_t index; (index = next.fetch_add(1)) < outcomes.size();) {
            const QString& path = paths[static_cast<qsizetype>(index)];
            if (!loader.load(path, nullptr) ||
                std::strcmp(loader.document().document_element().name(), rootName) != 0)
                continue;
            Outcome& outcome = outcomes[index];
            outcome.description = readDocument(loader.document(), &outcome.failure);
        }
    });

    QList<Description> descriptions;
    descriptions.reserve(paths.size());
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
        Outcome& outcome = outcomes[index];
        const QString name = QFileInfo(paths[static_cast<qsizetype>(index)]).fileName();
        if (!outcome.description) {
            if (report)
                report->filesSkipped.append(name);
            continue;
        }
        descriptions.append(std::move(*outcome.description));
        if (report) {
            report->filesRead.append(name);
            report->foldersRead.append(QFileInfo(paths[static_cast<qsizetype>(index)]).absolutePath());
            if (!outcome.failure.isEmpty()) {
                report->filesFailed.append(name);
                report->failures.append(outcome.failure);
            }
        }
    }
    return descriptions;
}

// Makes the files of the installation writable before a release replaces
// them (on Windows the read-only attribute, elsewhere the owner's write
// permission).
#pragma once

#include <QString>

enum class ReadOnlyClearing {
    Done = 0,
    // A folder could not be listed at all.
    FolderNotListed = 1,
    // A file could not be made writable.
    FileNotChanged = 2,
    // Listing a folder stopped with an error.
    ListingBroken = 3,
};

struct ReadOnlyClearingResult {
    ReadOnlyClearing Result = ReadOnlyClearing::Done;
    // The folder or file where it stopped.
    QString Path;
};

// Walks `folder` and every folder under it (links are not followed, nor
// changed) and makes each file writable; stops at the first failure.
ReadOnlyClearingResult ClearReadOnlyAttributes(const QString& folder);

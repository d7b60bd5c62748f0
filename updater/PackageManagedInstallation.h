// An installation that the system's package manager keeps (its files owned
// by dpkg or rpm, or a folder the user cannot write) is never changed by the
// updater: replacing files there would break the package system's record
// of them, or fail half-way.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// True when the package system owns the file. The default asks dpkg-query
// and rpm where they are installed.
using PackageOwnershipQuery = std::function<bool(const QString& file)>;

// Replaces the ownership query (tests); an empty function restores the default.
void SetPackageOwnershipQuery(PackageOwnershipQuery query);

// True when a file can be created in the folder. Asks by creating one (and
// removing it), which also holds for root and read-only file systems.
bool FolderIsWritable(const QString& folder);

// Whether the updater must leave the installation in `installFolder` alone:
// one of `files` (those it would replace, the existing ones) belongs to the
// package system, or the folder cannot be written.
bool IsPackageManagedInstallation(const QString& installFolder, const QStringList& files);

// What the updater says then (in English; the localization file may hold
// the text under the key "package_managed").
inline constexpr const char* PackageManagedMessage =
    "This installation is kept up to date by the system's package manager, so the updater changes "
    "nothing here. Install new releases through the package manager, or get them from the download page. "
    "Open the download page now?";

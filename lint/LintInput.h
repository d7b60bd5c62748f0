// The files a lint run looks at: device and interface descriptions read by
// Vantrel's own readers (so the linter sees exactly what the program sees),
// each beside its parsed XML for line numbers, and the language files.
#pragma once

#include "Finding.h"
#include "InterfaceModel.h"
#include "LanguageFile.h"
#include "XmlSource.h"

#include <QStringList>

#include <memory>
#include <vector>

struct DeviceFile {
    QString file;
    // False for a description that is only read as a possible partner of
    // the checked files (a sibling in their folder): nothing is reported on it.
    bool reported = true;
    std::shared_ptr<XmlSource> source;
    // The reader built the description (else it stands for a default Device).
    bool readable = false;
    qint32 formatVersion = 0;
    Device device;
    // The XML entry of each register of device.Registers.Registers, same
    // order; empty when the two cannot be lined up.
    std::vector<pugi::xml_node> registerNodes;

    // Line of the register's entry, or of the first element named `element`
    // inside it when there is one; the root's line when the entry is unknown.
    int registerLine(qsizetype index, const char* element = nullptr) const;
    pugi::xml_node registerNode(qsizetype index) const;
    // Line of the first element named `element` anywhere, else of the root.
    int lineOf(const char* element) const;
};

struct InterfaceFile {
    QString file;
    bool reported = true;
    std::shared_ptr<XmlSource> source;
    bool readable = false;
    InterfaceStructure structure;
};

struct LanguageSource {
    QString file;
    LanguageFile content;
};

struct LintInput {
    std::vector<DeviceFile> devices;
    std::vector<InterfaceFile> interfaces;
    // In reading order; a later file of a language replaces an earlier one.
    std::vector<LanguageSource> languages;
};

// A path that does not exist, or a file that is neither a description nor a
// language file: a usage error of the command line.
struct LintPathError {
    QString message;
};

// Reads what `paths` name: files (".kdd", ".kid", ".ksl") and folders (all
// such files in them). With no paths, the descriptors and strings folders of
// the data folder in effect. Descriptions lying beside given files are read
// too, unreported, as possible partners. Language texts come from the given
// language files, or else from the data folder's strings folder.
// Files that cannot be read are reported into `findings`.
LintInput loadLintInput(const QStringList& paths, Findings& findings);

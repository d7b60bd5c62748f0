// Writes a synthetic catalogue of description pairs of realistic size for
// the benchmarks: every register kind, statements, formatting and rules that
// real descriptions use, in the current file format.
#pragma once

#include <QString>

struct GeneratedCatalogueSize {
    int pairs = 500;
    int registersPerDevice = 300;
};

// Fills `folder` with <pairs> .kdd files and their .kid partners; returns the
// number of bytes written.
qint64 writeGeneratedCatalogue(const QString& folder, GeneratedCatalogueSize size = {});

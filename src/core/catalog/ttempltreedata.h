#pragma once

#include <QString>

// The record of one catalog-tree node: a registered catalog, a folder or a
// template file.
struct TTemplTreeData {
    // Root: the catalog name. Otherwise the file or folder name as listed,
    // extension included; also the node's initial text.
    QString Name;
    // Root: the catalog path as stored in the settings. Otherwise the
    // parent's path, a separator, then Name.
    QString Path;
    // True only for a template file.
    bool IsTemplate = false;

    friend bool operator==(const TTemplTreeData &, const TTemplTreeData &) = default;
};

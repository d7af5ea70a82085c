#pragma once

#include "core/catalog/ttempltreedata.h"

#include <QList>
#include <QString>

// What the catalog tree shows of a folder: its sub-folders and its template
// files (.doc, .docx, .rtf in any letter case), hidden ones included. Only
// entries that can be opened as what they claim are shown: a FIFO, socket or
// device named like a template is skipped (reading it could block), and so
// is a symbolic link to a folder, so that a link back up the tree can never
// make the catalog endless. A link to a template file is shown as a template.

// Whether a file name carries a template extension, compared without case.
bool IsTemplateFileName(const QString &name);

// Whether path is a folder (symbolic links followed). A path whose
// attributes cannot be read (missing, dangling link) counts as a folder.
bool IsDirectoryPath(const QString &path);

// The folder path with a trailing separator.
QString WithTrailingSeparator(const QString &folder);

// Whether the folder holds at least one entry the tree shows; false when it
// is missing or cannot be read. Stops at the first such entry.
bool HasTemplateEntries(const QString &folder);

struct TFolderListing {
    // False when the folder could not be opened (missing, not a folder, no access).
    bool Opened = false;
    // Records of the entries the tree shows, by name without regard to
    // letter case, folders and files mixed; Path is the folder, a
    // separator, then the name.
    QList<TTemplTreeData> Entries;
};

// Lists one level of folder. Never throws for file-system problems: an entry
// that vanishes or cannot be examined while listing is left out.
TFolderListing ListTemplateEntries(const QString &folder);

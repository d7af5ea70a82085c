#pragma once

#include <QString>

#include <zip.h>

#include <memory>
#include <string>

// The bench template: a .docx of the given number of tag occurrences (200
// distinct names, a tenth split over runs with proofing marks, tables, about
// ten tags a page).
void writeTemplate(const QString &path, int tags);

struct ZipDiscard {
    void operator()(zip_t *z) const noexcept { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

// Adds an entry holding a copy of data.
void addEntry(zip_t *zip, const char *name, const std::string &data);

#pragma once

#include "core/docengine/docx/docxxml.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class TDocxPackage;

// The bytes of a package whose parts edits have changed: each part given is
// serialised in place of the package's entry, every other entry is copied as
// it is, still compressed.
class TDocxWriter {
public:
    TDocxWriter(const TDocxPackage &package, const TWNames &w) : FPackage(package), FW(w) {}

    // sizeHint: the part's size when read, reserved for its serialisation.
    void addPart(const QString &name, pugi::xml_document &document, qsizetype sizeHint = 0);
    // Text boxes repeat their text in a fallback for older readers: once
    // their choices were filled, each fallback of the parts added gets a copy.
    void syncTextBoxFallbacks();
    // Throws EWordError naming the package when it cannot be written.
    QByteArray bytes() const;

private:
    struct TPart {
        QString Name;
        pugi::xml_document *Document = nullptr;
        qsizetype SizeHint = 0;
    };
    const TDocxPackage &FPackage;
    const TWNames &FW;
    std::vector<TPart> FParts;
};

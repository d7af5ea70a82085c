#pragma once

#include <QString>

// The marks that open and close a tag in a template's text.
struct TBrackets {
    QString Left = QStringLiteral("{{");
    QString Right = QStringLiteral("}}");

    bool operator==(const TBrackets &) const = default;
};

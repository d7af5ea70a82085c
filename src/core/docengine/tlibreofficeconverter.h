#pragma once

#include <QString>

#include <functional>

// Converts documents with LibreOffice running headless: in a private
// temporary folder, with a private user profile (so a LibreOffice the user
// has open is never disturbed), and with a time limit. Nothing is left behind.
class TLibreOfficeConverter {
public:
    // Long enough for a large document on a slow machine; a hung converter
    // must not hang the program.
    static constexpr int DefaultTimeoutMs = 120000;

    // What the conversion does with the converted file while the private
    // folder still exists.
    using TConsumer = std::function<void(const QString &convertedPath)>;

    // The soffice program, or "" when LibreOffice is not installed.
    static QString FindSoffice();

    // Converts source to format (an extension such as "docx") and hands the
    // result to consume. Throws EWordError naming the source: LibreOffice
    // missing (saying how to install it), failing, or timing out.
    static void Convert(const QString &source, const QString &format, const TConsumer &consume,
                        int timeoutMs = DefaultTimeoutMs);
};

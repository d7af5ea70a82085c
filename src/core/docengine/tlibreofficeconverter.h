#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Converts documents with LibreOffice running headless: in a private
// temporary folder, with a private user profile (so a LibreOffice the user
// has open is never disturbed), and with a time limit. Nothing is left behind.
class TLibreOfficeConverter {
public:
    // Each file of a batch: long enough for a large document on a slow
    // machine; a hung converter must not hang the program.
    static constexpr int DefaultTimeoutMs = 120000;
    // One document (a .doc opened, a PDF or ODT built) while the user waits:
    // a conversion takes seconds, so a minute means it hangs. The program's
    // options change it; callers pass it in (TTemplateLoadOptions,
    // TBuildOptions, TBatchJob).
    static constexpr int DefaultSingleTimeoutMs = 60000;

    // What the conversion does with the converted file while the private
    // folder still exists.
    using TConsumer = std::function<void(const QString &convertedPath)>;

    // The soffice program, or "" when LibreOffice is not installed.
    static QString FindSoffice();

    // Converts source to format (an extension such as "docx") and hands the
    // result to consume. Throws EWordError naming the source: LibreOffice
    // missing (saying how to install it), failing, or timing out after
    // timeoutMs. LibreOffice runs in a process group of its own, which is
    // ended whole when the time is up: its launcher alone would leave the
    // real converter running.
    static void Convert(const QString &source, const QString &format, const TConsumer &consume,
                        int timeoutMs = DefaultSingleTimeoutMs);

    // Called as LibreOffice reports each file it takes on, with the count so
    // far; answering false stops the conversion.
    using TBatchProgress = std::function<bool(int reported)>;

    // Converts the files names (plain names the caller chose, inside folder)
    // to format into the sub-folder outName of folder, in one LibreOffice
    // start (its start costs seconds, a file far less). Only these plain
    // names reach LibreOffice's command line, never a path the user chose.
    // The time limit applies to each file: LibreOffice fails when it reports
    // nothing for that long. Files it could not convert are simply missing
    // afterwards. Returns false when progress stopped it. Throws EWordError:
    // LibreOffice missing (saying how to install it), not starting, or
    // timing out.
    static bool ConvertAll(const QString &folder, const QStringList &names, const QString &format,
                           const QString &outName, const TBatchProgress &progress = {},
                           int timeoutMs = DefaultTimeoutMs);

    // The message for output in format (such as "pdf") without LibreOffice.
    static QString MissingForOutput(const QString &format);
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

// Builds small .docx packages for the tests, with libzip directly so that
// the fixtures do not depend on the code under test.
namespace DocxFixture {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// A zip archive of the given entries (deflated unless `stored`).
QByteArray zip(const Entries &entries, bool stored = false);

// A package whose word/document.xml holds `body` inside w:body; styles and
// theme parts are added when given. `header` adds a header part with that
// paragraph XML, referenced from the section.
struct Parts {
    QByteArray body;
    QByteArray styles;      // the inside of w:styles
    QByteArray themeFonts;  // major and minor latin typefaces, "Major|Minor"
    QByteArray header;      // paragraphs of the header part
};
QByteArray docx(const Parts &parts);
inline QByteArray docx(const QByteArray &body)
{
    return docx(Parts{body, {}, {}, {}});
}

// The package's entries as stored (for comparing saved packages).
Entries unzip(const QByteArray &bytes);

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace DocxFixture

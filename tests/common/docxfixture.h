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

// A package with a header (bold, 9 pt), a footer, an empty footer, the
// footnotes (with a separator) and a text box whose fallback repeats it:
// main text "Main {{Main}}\rx after\r", stories "Head {{Head}}\r",
// "Foot {{Foot}}\r", "Note {{Note}}\r" and "{{Box}}\r" (italic).
QByteArray storiesPackage();

// One entry of the package in the file at path; empty when there is none.
QByteArray entryOf(const QString &path, const QString &entry);

// A run of text, with the inside of its w:rPr when given.
inline QByteArray run(const QByteArray &text, const QByteArray &props = {})
{
    return "<w:r>" + (props.isEmpty() ? QByteArray() : "<w:rPr>" + props + "</w:rPr>")
        + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// A paragraph of the given runs, with the inside of its w:pPr when given.
inline QByteArray para(const QByteArray &runs, const QByteArray &pPr = {})
{
    return "<w:p>" + (pPr.isEmpty() ? QByteArray() : "<w:pPr>" + pPr + "</w:pPr>") + runs + "</w:p>";
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace DocxFixture

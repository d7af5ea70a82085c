/*
 * Builds and reads in-memory ZIP archives with libzip and assembles minimal WordprocessingML
 * packages for tests. zip writes name/data entries into a growable memory source and then reads
 * the finished archive back as bytes, while unzip and entryOf go the other way. docx wraps a body
 * in content types, relationships and optional styles, theme and header parts, then passes them to
 * zip. storiesPackage unzips a docx result, appends footer, footnotes and comments parts with
 * their relationships, and zips it again.
 */
#include "docxfixture.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

QByteArray DocxFixture::zip(const Entries &entries, bool stored)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps the buffer alive after zip_close releases the archive's own
    // reference, so the written bytes can still be read back below.
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : entries) {
        // Each entry is copied to a malloc block that libzip frees itself (freep argument 1). At
        // least one byte is allocated, so an empty entry does not ask malloc for zero bytes.
        void *copy = std::malloc(size_t(qMax<qsizetype>(data.size(), 1)));
        std::memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, 0);
        // Compression is switched off for each entry separately, using the index that zip_file_add
        // returned.
        if (stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // Entries are written only at close, and the output goes into the buffer source.
    zip_close(archive);
    QByteArray out;
    // After close the buffer holds the complete archive. It is reopened and read in 64 KiB chunks
    // until a read returns 0 or a negative error.
    zip_source_open(buffer);
    char chunk[65536];
    for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
        out.append(chunk, qsizetype(n));
    zip_source_close(buffer);
    // This drops the reference taken by zip_source_keep.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// Returns the entries in archive index order, and bytes that do not open as an archive give an
// empty list. The source points into bytes without copying (freep 0), so bytes must stay alive
// until the archive is discarded.
DocxFixture::Entries DocxFixture::unzip(const QByteArray &bytes)
{
    Entries entries;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()),
                                                    0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        return entries;
    }
    // An entry that cannot be opened is still listed, with empty data.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray data;
        char chunk[65536];
        for (zip_int64_t n; file && (n = zip_fread(file, chunk, sizeof chunk)) > 0;)
            data.append(chunk, qsizetype(n));
        if (file)
            zip_fclose(file);
        entries.emplace_back(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)), data);
    }
    // zip_discard closes the archive without writing and frees the source it was opened from. Only
    // the failed-open path above frees the source by hand.
    zip_discard(archive);
    zip_error_fini(&error);
    return entries;
}

// Returns the first entry whose name matches exactly. An unreadable file, a bad archive and a
// missing entry all give an empty array, just like an entry with no bytes.
QByteArray DocxFixture::entryOf(const QString &path, const QString &entry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const auto &[name, data] : unzip(file.readAll()))
        if (name == entry)
            return data;
    return {};
}

// Optional parts are added only when their text is non-empty. Each one gets a content-type
// override and a relationship with a fixed id: rId1 for styles, rId2 for theme and rId3 for the
// header. The section properties always carry a fixed page size and reference the header only when
// one exists.
QByteArray DocxFixture::docx(const Parts &parts)
{
    // Namespace declarations shared by the document, styles and header roots. The mc and wps
    // prefixes let a body carry alternate-content drawings such as text boxes.
    const QByteArray ns =
        R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
        R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
        R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")";
    QByteArray types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)";
    QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    Entries entries;
    QByteArray sectPr = "<w:sectPr>";
    if (!parts.styles.isEmpty()) {
        types += R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)";
        rels += R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
        entries.emplace_back("word/styles.xml", "<?xml version=\"1.0\"?><w:styles " + ns + ">"
                                                    + parts.styles + "</w:styles>");
    }
    if (!parts.themeFonts.isEmpty()) {
        // themeFonts has the form "major|minor": the first face becomes the major latin typeface
        // and the second the minor one. QList::value yields an empty face for a missing half, so
        // "A" alone leaves the minor typeface empty.
        const QList<QByteArray> faces = parts.themeFonts.split('|');
        types += R"(<Override PartName="/word/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)";
        rels += R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)";
        entries.emplace_back("word/theme/theme1.xml",
            R"(<?xml version="1.0"?><a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="T">)"
            R"(<a:themeElements><a:fontScheme name="F"><a:majorFont><a:latin typeface=")" + faces.value(0)
            + R"("/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface=")"
            + faces.value(1) + R"("/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme></a:themeElements></a:theme>)");
    }
    if (!parts.header.isEmpty()) {
        types += R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)";
        rels += R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)";
        entries.emplace_back("word/header1.xml", "<?xml version=\"1.0\"?><w:hdr " + ns + ">"
                                                     + parts.header + "</w:hdr>");
        sectPr += R"(<w:headerReference w:type="default" r:id="rId3"/>)";
    }
    // sectPr closes the body, so it is appended after parts.body when document.xml is built.
    sectPr += R"(<w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)";
    types += "</Types>";
    rels += "</Relationships>";
    // The relationships and content types are added only after the optional parts, so they include
    // every override and relationship appended above.
    entries.emplace_back("word/_rels/document.xml.rels", rels);
    entries.emplace_back("[Content_Types].xml", types);
    entries.emplace_back("_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)");
    entries.emplace_back("word/document.xml",
                         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )" + ns
                             + "><w:body>" + parts.body + sectPr + "</w:body></w:document>");
    return zip(entries);
}

// Builds a package with a placeholder in each story: the body, a text box written both as a wps
// drawing choice and as a fallback, a header, two footers, footnotes with a separator, and
// comments. The extra parts get no content-type overrides, so they fall under the package's xml
// default.
QByteArray DocxFixture::storiesPackage()
{
    // Both branches of the AlternateContent hold the same italic {{Box}} run.
    const QByteArray box =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx><w:txbxContent>"
        + para(run("{{Box}}", "<w:i/>")) + "</w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + para(run("{{Box}}", "<w:i/>"))
        + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    Parts parts;
    // The text-box run sits inside one paragraph, between the "x" and " after" runs.
    parts.body = para(run("Main {{Main}}")) + para(run("x") + box + run(" after"));
    parts.header = para(run("Head {{Head}}", "<w:b/><w:sz w:val=\"18\"/>"));
    Entries entries = unzip(docx(parts));
    const QByteArray ns = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    const struct {
        const char *Type, *Name;
        QByteArray Xml;
    } added[] = {
        {"footer", "footer1.xml", "<w:ftr " + ns + ">" + para(run("Foot {{Foot}}")) + "</w:ftr>"},
        {"footnotes", "footnotes.xml",
         "<w:footnotes " + ns + "><w:footnote w:type=\"separator\" w:id=\"-1\">" + para(run("{{Sep}}"))
             + "</w:footnote><w:footnote w:id=\"1\">" + para(run("Note {{Note}}")) + "</w:footnote></w:footnotes>"},
        // Single quotes: written again, the part would change.
        {"footer", "footer2.xml", "<w:ftr " + ns + "><w:p w:rsidR='00A1'/></w:ftr>"},
        // Never filled, but read by the template check.
        {"comments", "comments.xml",
         "<w:comments " + ns + "><w:comment w:id=\"0\" w:author=\"A\">" + para(run("{{Asked}}"))
             + "</w:comment></w:comments>"},
    };
    QByteArray relations;
    int id = 10;
    // id rises by one per added part, so footer1 is rId10, footnotes rId11, footer2 rId12 and
    // comments rId13, all clear of the rId1 to rId3 that docx uses.
    for (const auto &part : added) {
        relations += "<Relationship Id=\"rId" + QByteArray::number(id++)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + part.Type
            + "\" Target=\"" + part.Name + "\"/>";
        entries.emplace_back(QStringLiteral("word/") + QLatin1String(part.Name), part.Xml);
    }
    // The new relationships are spliced into the document.xml.rels entry that docx produced, just
    // before its closing tag.
    for (auto &[name, data] : entries)
        if (name == QStringLiteral("word/_rels/document.xml.rels"))
            data.replace("</Relationships>", relations + "</Relationships>");
    return zip(entries);
}

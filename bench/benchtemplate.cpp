/*
 * Generates the bench .docx. writeTemplate lays out a WordprocessingML body of numbered tag
 * occurrences and adds fixed styles, content-type and relationship parts. It then writes the five
 * parts into a fresh zip through addEntry. Tag text comes from tagRuns, which cycles through 200
 * names and varies how each occurrence is split and formatted, while paragraph and run wrap the
 * XML. The output depends only on the tag count, so equal counts give equal documents.
 */
#include "benchtemplate.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void addEntry(zip_t *zip, const char *name, const std::string &data)
{
    // libzip frees the copy once the archive is written.
    void *copy = malloc(data.size());
    memcpy(copy, data.data(), data.size());
    // The final 1 hands ownership of copy to the source; ZIP_FL_OVERWRITE replaces an entry
    // already added under the same name.
    zip_source_t *source = zip_source_buffer(zip, copy, data.size(), 1);
    zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
}

namespace {

// Tag names cycle with this period: occurrence 205 is named Field5, like occurrence 5.
constexpr int DistinctNames = 200;

std::string paragraph(const std::string &runs)
{
    return "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>" + runs + "</w:p>";
}

std::string run(const std::string &text, const std::string &props = {})
{
    return "<w:r>" + (props.empty() ? std::string() : "<w:rPr>" + props + "</w:rPr>") + "<w:t xml:space=\"preserve\">"
        + text + "</w:t></w:r>";
}

// One tag occurrence; every tenth is split over runs with proofing marks
// between, as word processors write them.
std::string tagRuns(int index)
{
    // For index 203 the name is Field3 and 203 % 10 is 3, so the tag is spread over a run "{{Fie",
    // a bold run "ld3}" and a run "}", with proofing marks between them.
    const std::string name = "Field" + std::to_string(index % DistinctNames);
    if (index % 10 == 3)
        return run("{{" + name.substr(0, 3)) + "<w:proofErr w:type=\"spellStart\"/>"
            + run(name.substr(3) + "}", "<w:b/>") + "<w:proofErr w:type=\"spellEnd\"/>" + run("}");
    // Only unsplit occurrences get the italic and colour properties: 0 and 7 do, but 63 is split
    // and so takes the bold middle run instead.
    return run("{{" + name + "}}", index % 7 == 0 ? "<w:i/><w:color w:val=\"C00000\"/>" : "");
}

} // namespace

void writeTemplate(const QString &path, int tags)
{
    std::string body;
    // Reserves an estimated size per tag so that the appends below rarely reallocate.
    body.reserve(size_t(tags) * 400);
    int index = 0;
    while (index < tags) {
        // A two-by-two table takes indexes 20 to 23 of each block of 50, but only when all four
        // fit. With tags = 22, index 20 stays a paragraph. At 1,000 tags this makes 20 tables
        // holding 80 tags.
        if (index % 50 == 20 && index + 4 <= tags) {
            std::string table = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
            for (int row = 0; row < 2; ++row) {
                table += "<w:tr>";
                for (int cell = 0; cell < 2; ++cell)
                    table += "<w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>"
                        + paragraph(run("Cell ") + tagRuns(index++)) + "</w:tc>";
                table += "</w:tr>";
            }
            body += table + "</w:tbl>";
            continue;
        }
        body += paragraph(run("The parties agree that ") + tagRuns(index++)
                          + run(" shall deliver the goods described in the annex before the "
                                "date stated, at the address given below."));
        // index has already been advanced, so a page break follows tags 9, 19, 29 and so on; table
        // cells never reach this check.
        if (index % 10 == 0)
            body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>"
        + body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\" "
        "w:hAnsi=\"Liberation Serif\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "</w:style></w:styles>";
    // Defaults cover .rels and .xml parts, and overrides type the document and styles parts; rels
    // links the package to the document, and documentRels links the document to its styles.
    const std::string contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    const std::string documentRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/></Relationships>";

    int error = 0;
    ZipHandle zip(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    addEntry(zip.get(), "[Content_Types].xml", contentTypes);
    addEntry(zip.get(), "_rels/.rels", rels);
    addEntry(zip.get(), "word/document.xml", document);
    addEntry(zip.get(), "word/_rels/document.xml.rels", documentRels);
    addEntry(zip.get(), "word/styles.xml", styles);
    // If the close fails, no template is written, so the program stops with status 1.
    if (zip_close(zip.get()) != 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    // A successful zip_close has already freed the archive, so the handle must let go of it
    // instead of discarding it again.
    zip.release();
}

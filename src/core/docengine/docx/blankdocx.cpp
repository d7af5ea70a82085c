/*
 * Builds the smallest complete .docx package from five fixed XML parts and hands them to
 * TDocxPackage::build as name and content pairs. The content-types part declares defaults for the
 * .rels and .xml extensions and overrides for the document and styles parts. The package
 * relationships point to word/document.xml as the office document, and that document's own
 * relationships point to styles.xml. The parts are kept as static text, and a fresh package is
 * built on each call.
 */
#include "core/docengine/docx/blankdocx.h"

#include "core/docengine/docx/tdocxpackage.h"

QByteArray BlankDocxPackage()
{
    // Without the two Override entries, the document and styles parts would fall back to the plain
    // application/xml default and would not be recognised as WordprocessingML.
    static const char kContentTypes[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
        R"(</Types>)";
    // This is the package's entry point: readers find the main part through this officeDocument
    // relationship, with a target relative to the package root.
    static const char kPackageRels[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)";
    // The Target here is relative to the word/ folder, so "styles.xml" names word/styles.xml.
    static const char kDocumentRels[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)";
    // The body holds one empty paragraph, followed by the section properties that close it. Page
    // size and margins are in twentieths of a point, so 1440 is 72 points on each side.
    static const char kDocument[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p/>)"
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
        R"(</w:body></w:document>)";
    // Sizes in w:sz are half-points, so 22 gives 11-point text. Both default styles are marked
    // w:default so unstyled paragraphs and runs resolve to them.
    static const char kStyles[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:eastAsia="Calibri" w:cs="Calibri"/>)"
        R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US"/></w:rPr></w:rPrDefault>)"
        R"(<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)"
        R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>)"
        R"(</w:styles>)";
    // These names must match the paths used inside the content-types and relationship parts above.
    // A part renamed in one place only would leave a dangling reference.
    return TDocxPackage::build({
        {QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(kPackageRels)},
        {QStringLiteral("word/document.xml"), QByteArray(kDocument)},
        {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(kDocumentRels)},
        {QStringLiteral("word/styles.xml"), QByteArray(kStyles)},
    });
}

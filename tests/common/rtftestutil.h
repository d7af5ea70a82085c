#pragma once

#include "qftest.h"

#include "core/docengine/rtf/trtfbackend.h"

#include <QFile>

#include <memory>

namespace RtfTest {

inline QByteArray fixture(const QString &name)
{
    QFile file(QfTest::fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline std::unique_ptr<TRtfBackend> parse(const QByteArray &rtf)
{
    return TRtfBackend::fromBytes(rtf, QStringLiteral("test.rtf"));
}

// Text() with its control characters spelled out, so failures read well.
inline QString visible(QString text)
{
    text.replace(QStringLiteral("\r\a"), QStringLiteral("<cell>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<p>"));
    text.replace(QChar(0x0B), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\t'), QStringLiteral("<tab>"));
    text.replace(QChar(0x0C), QStringLiteral("<page>"));
    return text;
}

// Format() of the first occurrence of needle in the document's text.
inline TCharFormat formatOf(IDocumentBackend &doc, const QString &needle)
{
    const qsizetype at = doc.Text().indexOf(needle);
    if (at < 0)
        qFatal("%s not in the text", qPrintable(needle));
    return doc.Format(int(at), int(at + needle.size()));
}

// A change of all eight properties at once.
inline TFormatChange fullChange()
{
    TFormatChange f;
    f.Name = QStringLiteral("Arial");
    f.Size = 15.5;
    f.Bold = false;
    f.Italic = true;
    f.StrikeThrough = false;
    f.Underline = 1;
    f.Color = 0x123456;
    f.HighlightColorIndex = 4;
    return f;
}

// Main text "Main {{Main}} end\r\r"; a header (Courier New, 9 pt, bold), a
// footnote (italic) and a text box follow it in that order when asked for; the
// comment and the box's copy for older readers never do.
inline QByteArray storiesDocument()
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
           "{\\header \\pard\\plain \\f1\\fs18\\b Head \\{\\{Head\\}\\}\\par}"
           "\\pard Main \\{\\{Main\\}\\}{\\super\\chftn}{\\footnote \\pard\\plain \\i Note \\{\\{Note\\}\\}} end\\par"
           "{\\*\\annotation \\pard \\{\\{Asked\\}\\}}"
           "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard Box \\{\\{Box\\}\\}\\par}}"
           "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext \\pard \\{\\{Box\\}\\}\\par}}}}\\par}";
}

} // namespace RtfTest

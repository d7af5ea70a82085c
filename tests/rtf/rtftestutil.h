#pragma once

#include "qftest.h"

#include "docengine/rtf/trtfbackend.h"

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

} // namespace RtfTest

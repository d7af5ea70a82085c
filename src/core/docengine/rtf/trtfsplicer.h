#pragma once

#include "core/docengine/rtf/trtfreader.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Edits of an RTF document made on its bytes: each becomes splices that wrap
// the span's text in groups with the new formatting or put new text in its
// place, leaving every byte they do not touch as it was; the fonts and
// colours they name are found in the document's tables or added to them.
class TRtfSplicer {
public:
    // One replacement of original bytes [Start, End) by Bytes. Order breaks ties
    // between splices at the same place: they go out in the order they were made.
    struct TSplice {
        int Start = 0;
        int End = 0;
        QByteArray Bytes;
        int Order = 0;
    };

    // data and content must outlive the splicer; displayName names the
    // document in errors.
    TRtfSplicer(const QByteArray &data, const TRtfContent &content, QString displayName)
        : FData(data), FContent(content), FDisplayName(std::move(displayName))
    {
    }

    // The bytes with a batch of edits made, given by position once checked
    // to be sound; nothing when they change nothing. Throws
    // EWordError(ErrOutOfRange) should two edits claim the same bytes.
    std::optional<QByteArray> apply(const std::vector<const TEdit *> &edits) const;

private:
    const QByteArray &FData;
    const TRtfContent &FContent;
    QString FDisplayName;

    std::vector<TSplice> splicesFor(const std::vector<const TEdit *> &edits) const;
    QByteArray splicedBytes(std::vector<TSplice> splices) const;
};

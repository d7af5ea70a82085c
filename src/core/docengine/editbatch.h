#pragma once

#include "core/docengine/idocumentbackend.h"

#include <QStringView>

#include <optional>
#include <vector>

// What is wrong with a batch of edits; each back end names it in its own
// message.
struct TEditBatchFault {
    enum TKind : quint8 { OutOfRange, Overlap, CrossesStories };
    TKind Kind = OutOfRange;
    const TEdit *Edit = nullptr;   // the edit at fault; of two that overlap, the later
    const TEdit *Before = nullptr; // Overlap: the edit before it
    int NextStory = 0;             // CrossesStories: where the story it runs into starts
};

// The edits by position: by start, then by end; edits alike keep the order
// they were given in.
std::vector<const TEdit *> EditsByPosition(const std::vector<TEdit> &edits);

// The first fault of a batch in that order, or none. Every edit lies within
// [0, length], none ends before it starts or overlaps the one before it, and
// none runs from one story into the next (storyStarts ascending; empty when
// the text holds one story). An insertion where the next edit starts
// overlaps it as well.
std::optional<TEditBatchFault> FindEditBatchFault(const std::vector<const TEdit *> &byPosition, int length,
                                                  const std::vector<int> &storyStarts);

// Whether a story is blank: nothing but spaces and control characters. A
// blank story holds no tag, and leaving it out keeps the preview free of
// empty paragraphs.
bool IsBlankStory(QStringView text);

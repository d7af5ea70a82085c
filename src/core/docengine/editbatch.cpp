/*
 * Orders a batch of edits by position and finds the first edit that breaks the batch's rules.
 * FindEditBatchFault compares each edit only with the one just before it, so it relies on the
 * order EditsByPosition gives.
 */
#include "core/docengine/editbatch.h"

#include <algorithm>

std::vector<const TEdit *> EditsByPosition(const std::vector<TEdit> &edits)
{
    // Sorted by reference: moving the edits themselves costs more.
    std::vector<const TEdit *> order(edits.size());
    // The pointers point into edits, and stay valid only while that vector is left unchanged.
    std::transform(edits.begin(), edits.end(), order.begin(), [](const TEdit &e) { return &e; });
    std::stable_sort(order.begin(), order.end(), [](const TEdit *a, const TEdit *b) {
        return a->Start != b->Start ? a->Start < b->Start : a->End < b->End;
    });
    return order;
}

std::optional<TEditBatchFault> FindEditBatchFault(const std::vector<const TEdit *> &byPosition, int length,
                                                  const std::vector<int> &storyStarts)
{
    for (size_t i = 0; i < byPosition.size(); ++i) {
        const TEdit &e = *byPosition[i];
        if (e.Start < 0 || e.End < e.Start || e.End > length)
            return TEditBatchFault{TEditBatchFault::OutOfRange, &e};
        if (i > 0) {
            const TEdit &before = *byPosition[i - 1];
            // Which side of the next edit an insertion where it starts would
            // go is not defined.
            const bool insertsAtNext = before.Start == before.End && before.End == e.Start;
            // Edits [3,5) then [5,8) pass; two insertions at 5, or an insertion at 5 followed by
            // [5,8), fail.
            if (before.End > e.Start || insertsAtNext)
                return TEditBatchFault{TEditBatchFault::Overlap, &e, &before};
        }
        // The first story start after e.Start: with starts {100, 150}, [90,101) crosses 100, while
        // [90,100) ends exactly there and passes.
        const auto next = std::upper_bound(storyStarts.cbegin(), storyStarts.cend(), e.Start);
        if (next != storyStarts.cend() && *next < e.End)
            return TEditBatchFault{TEditBatchFault::CrossesStories, &e, nullptr, *next};
    }
    return std::nullopt;
}

bool IsBlankStory(QStringView text)
{
    // An empty story counts as blank; isSpace adds the Unicode spaces above 0x20.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); });
}

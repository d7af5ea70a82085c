// Times the wildcard matcher on a 200-byte mask against a 10,000-byte text,
// for masks that make a backtracking matcher explode. Target: under 50 ms
// each.
//   build/test/bench/wildmatch_bench

#include "core/db/wildmatch.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int MaskLength = 200;
constexpr int TextLength = 10000;
constexpr double TargetMs = 50.0;
constexpr int Runs = 5;

// Adds whole units while one more unit plus the tail still fits, appends the tail, then pads the
// front with '*' up to length. For "a+" and tail "b" at 200, that gives 99 units (198 bytes), then
// the tail (199 bytes), then one leading '*' (200 bytes).
QByteArray repeatedTo(const QByteArray &unit, int length, const QByteArray &tail)
{
    QByteArray out;
    while (out.size() + unit.size() + tail.size() <= length)
        out += unit;
    out += tail;
    while (out.size() < length)
        out.prepend('*');
    return out;
}

struct Case {
    const char *name;
    QByteArray mask;
    QByteArray text;
    bool caseSensitive;
};

} // namespace

int main()
{
    const QByteArray as(TextLength, 'a');
    // Takes the letters a to g in turn, so the text starts "abcdefga".
    QByteArray mixed;
    for (int i = 0; i < TextLength; ++i)
        mixed.append(char('a' + i % 7));

    const std::vector<Case> cases = {
        {"stars: *a*a...*b vs a...a", repeatedTo("*a", MaskLength, "*b"), as, true},
        {"stars, no case: *A*A...*B vs a...a", repeatedTo("*A", MaskLength, "*B"), as, false},
        {"pluses: a+a+...b vs a...a", repeatedTo("a+", MaskLength, "b"), as, true},
        {"sets: *[a-c]*[!x]...*z vs mixed", repeatedTo("*[a-c]*[!x]", MaskLength, "*z"), mixed, true},
        {"match: *?*?...* vs mixed", repeatedTo("*?", MaskLength, "*"), mixed, true},
    };

    // Each case is judged by its slowest run, not its best.
    bool allWithin = true;
    std::printf("wildmatch_bench: %d-byte masks against %d-byte texts, best of %d runs\n", MaskLength, TextLength,
                Runs);
    for (const Case &c : cases) {
        std::vector<double> times;
        bool matched = false;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            // matched keeps only the last run's answer, which is the one printed.
            matched = WildMatch(c.mask, c.text, c.caseSensitive);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double best = *std::min_element(times.begin(), times.end());
        const double worst = *std::max_element(times.begin(), times.end());
        allWithin = allWithin && worst < TargetMs;
        std::printf("  %-40s mask %3lld B  text %5lld B  %s  best %8.3f ms  worst %8.3f ms\n", c.name,
                    static_cast<long long>(c.mask.size()), static_cast<long long>(c.text.size()),
                    matched ? "match   " : "no match", best, worst);
    }
    std::printf("target: every run under %.0f ms: %s\n", TargetMs, allWithin ? "met" : "MISSED");
    // The exit status is 1 when any run of any case reached the target, so a script can fail on
    // it.
    return allWithin ? 0 : 1;
}

#include "core/tags/templateload.h"

std::unique_ptr<IDocumentBackend> TLoadedTemplate::TakeDocument()
{
    if (Check.valid())
        Check.wait();
    if (!Report || !Report->WordDoc() || !Report->WordDoc()->IsOpen())
        return nullptr;
    return Report->WordDoc()->TakeBackend();
}

TLoadedTemplate LoadTemplate(const QString &fileName, const TTemplateLoadOptions &options, const TProgressFn &progress)
{
    const auto report = [&](int position) {
        if (progress)
            progress(position);
    };
    TLoadedTemplate loaded;
    loaded.Report = std::make_unique<TWordReport>();
    TWordReport &word = *loaded.Report;
    word.SetAllStories(options.AllStories);
    word.SetConverterTimeoutMs(options.ConverterTimeoutMs);
    report(5);
    try {
        word.OpenDocument(fileName, false);
        report(15);
        loaded.Found = word.FindLabels(*loaded.Labels, options.Brackets);
    } catch (...) {
        loaded.Failure = std::current_exception();
    }

    // The preview, also after a failed scan, as long as a document is open.
    if (options.Preview) {
        try {
            if (word.WordDoc() && word.WordDoc()->IsOpen())
                loaded.PreviewFlow = word.PreviewFlow();
        } catch (...) {
            loaded.PreviewFailure = std::current_exception();
        }
    }

    // The check only reads the open document, which nothing else touches
    // until TakeDocument has waited for it.
    if (options.Check && !loaded.Failure) {
        loaded.Check = std::async(std::launch::async, [&word, brackets = options.Brackets] {
            TTemplateCheckResult result;
            try {
                result.Findings = CheckTemplate(word, brackets);
                result.Text = word.WordDoc()->Range().Text();
                result.Done = true;
            } catch (const std::exception &) {
                // The check only gives advice: its failure must not keep the
                // user from filling a template that has loaded.
            }
            return result;
        });
    }
    return loaded;
}

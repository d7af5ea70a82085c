#include "core/support/version.h"

#include "core/platform/paths.h"
#include "core/support/tfileversioninfo.h"

const QString AppProductName = QStringLiteral("Quillform");
QString AppVersion = QStringLiteral(QF_PROJECT_VERSION);
const QString AppWebSite = QStringLiteral("quillform.example.org");

QString LoadAppVersion(const QString &executablePath)
{
    try {
        AppVersion = TFileVersionInfo(executablePath).FixedFileVersion();
        return {};
    } catch (const Exception &e) {
        return e.message();
    }
}

namespace {
// Module start: the version is known before any window exists. Defined in
// this file so that it runs whenever AppVersion is linked in.
const bool VersionLoaded = [] {
    LoadAppVersion(Paths::executablePath());
    return true;
}();
} // namespace

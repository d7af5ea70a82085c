/*
 * Reads and writes the program's options as values in a TRegistry: flags, brackets, paths and the
 * converter time limit under MainKey, remembered batch choices under BatchKey, and template
 * catalogs under CatalogsKey as one value per catalog mapping its name to its folder. Each
 * accessor first opens its key, creating it when missing, so calls can come in any order. Absent
 * values fall back to defaults held in code; GetDBPath and GetCatalogs also store their default on
 * first read. Catalog edits check names and folders and report problems through the prompter
 * instead of throwing, while registry write failures still throw.
 */
#include "core/settings/tqfoptions.h"

#include "core/docengine/tlibreofficeconverter.h"
#include "core/platform/iprompter.h"
#include "core/platform/paths.h"
#include "core/platform/tregistry.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Value names under MainKey; the registry compares them without regard to case.
const QString ValueDBPath = QStringLiteral("DBPath");
const QString ValueLeftBracket = QStringLiteral("LeftBracket");
const QString ValueRightBracket = QStringLiteral("RightBracket");
const QString ValueMergeTags = QStringLiteral("MergeTags");
const QString ValueOutputFolder = QStringLiteral("OutputFolder");
const QString ValueFillAllStories = QStringLiteral("FillAllStories");
const QString ValueConverterTimeLimit = QStringLiteral("ConverterTimeLimit");
const QString ValueAskEmptyTags = QStringLiteral("AskEmptyTags");
// Name of the catalog seeded into an empty catalogs key, and of its folder beside the executable.
const QString DefaultCatalogName = QStringLiteral("templates");

// An empty path counts as missing without asking the file system.
bool folderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

// An empty executableFolder means the running program's folder; either way it passes through
// withTrailingSeparator before file names are appended to it. Reading the brackets opens, and may
// create, MainKey during construction.
TQFOptions::TQFOptions(std::unique_ptr<TRegistry> registry, IPrompter &prompter, QString executableFolder)
    : FRegistry(std::move(registry)),
      FPrompter(prompter),
      FExecutableFolder(
          Paths::withTrailingSeparator(executableFolder.isEmpty() ? Paths::executableFolder() : executableFolder))
{
    FBrackets.Left = ReadLeftBracket();
    FBrackets.Right = ReadRightBracket();
}

TQFOptions::~TQFOptions() = default;

std::unique_ptr<TRegistry> TQFOptions::openDefaultRegistry()
{
    // The settings file name is appended to Paths::configFolder() with no separator added.
    return std::make_unique<TRegistry>(Paths::configFolder() + QStringLiteral("settings.json"));
}

void TQFOptions::openKey(const QString &key)
{
    if (!FRegistry->KeyExists(key))
        FRegistry->CreateKey(key);
    // OpenKey with canCreate false cannot fail here, since the key exists by now.
    FRegistry->OpenKey(key, false);
}

bool TQFOptions::readFlag(const QString &name, bool defaultValue)
{
    openKey(MainKey);
    // Any nonzero stored number reads as true; a string under the name throws from ReadInteger.
    return FRegistry->ValueExists(name) ? FRegistry->ReadInteger(name) != 0 : defaultValue;
}

void TQFOptions::writeFlag(const QString &name, bool value)
{
    openKey(MainKey);
    FRegistry->WriteInteger(name, value ? 1 : 0);
}

QString TQFOptions::readBracket(const QString &name, const QString &defaultValue)
{
    openKey(MainKey);
    return FRegistry->ValueExists(name) ? FRegistry->ReadString(name) : defaultValue;
}

QString TQFOptions::ReadLeftBracket()
{
    // TBrackets' own defaults serve when nothing is stored.
    return readBracket(ValueLeftBracket, TBrackets().Left);
}

QString TQFOptions::ReadRightBracket()
{
    return readBracket(ValueRightBracket, TBrackets().Right);
}

void TQFOptions::SetLeftBracket(const QString &value)
{
    FBrackets.Left = value;
    openKey(MainKey);
    FRegistry->WriteString(ValueLeftBracket, value);
}

void TQFOptions::SetRightBracket(const QString &value)
{
    FBrackets.Right = value;
    openKey(MainKey);
    FRegistry->WriteString(ValueRightBracket, value);
}

bool TQFOptions::GetMergeTags()
{
    return readFlag(ValueMergeTags, false);
}

void TQFOptions::SetMergeTags(bool value)
{
    writeFlag(ValueMergeTags, value);
}

QString TQFOptions::GetDBPath()
{
    openKey(MainKey);
    // ReadString gives empty text for an absent value, so absent and empty both lead to the
    // default, which is then stored so later reads return the same path.
    const QString stored = FRegistry->ReadString(ValueDBPath);
    if (!stored.isEmpty())
        return stored;
    const QString path = FExecutableFolder + QStringLiteral("qlform_db.db");
    FRegistry->WriteString(ValueDBPath, path);
    return path;
}

QString TQFOptions::GetOutputFolder()
{
    openKey(MainKey);
    const QString stored = FRegistry->ReadString(ValueOutputFolder);
    // Unlike the database path, the default output folder is never stored.
    return stored.isEmpty() ? DefaultOutputFolder() : stored;
}

QString TQFOptions::DefaultOutputFolder()
{
    // Falls back to the home folder when no documents folder is known.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return documents + QStringLiteral("/Quillform");
}

void TQFOptions::SetOutputFolder(const QString &value)
{
    openKey(MainKey);
    FRegistry->WriteString(ValueOutputFolder, value);
}

bool TQFOptions::GetFillAllStories()
{
    return readFlag(ValueFillAllStories, false);
}

void TQFOptions::SetFillAllStories(bool value)
{
    writeFlag(ValueFillAllStories, value);
}

bool TQFOptions::GetAskEmptyTags()
{
    return readFlag(ValueAskEmptyTags, true);
}

void TQFOptions::SetAskEmptyTags(bool value)
{
    writeFlag(ValueAskEmptyTags, value);
}

QString TQFOptions::GetBatchChoice(const QString &name)
{
    openKey(BatchKey);
    return FRegistry->ValueExists(name) ? FRegistry->ReadString(name) : QString();
}

void TQFOptions::SetBatchChoice(const QString &name, const QString &value)
{
    openKey(BatchKey);
    FRegistry->WriteString(name, value);
}

int TQFOptions::GetConverterTimeLimit()
{
    openKey(MainKey);
    if (!FRegistry->ValueExists(ValueConverterTimeLimit))
        return TLibreOfficeConverter::DefaultSingleTimeoutMs / 1000;
    return qBound(MinConverterTimeLimit, int(FRegistry->ReadInteger(ValueConverterTimeLimit)), MaxConverterTimeLimit);
}

void TQFOptions::SetConverterTimeLimit(int seconds)
{
    openKey(MainKey);
    // Clamped on writing too, so the file never holds a value outside
    // MinConverterTimeLimit..MaxConverterTimeLimit.
    FRegistry->WriteInteger(ValueConverterTimeLimit, qBound(MinConverterTimeLimit, seconds, MaxConverterTimeLimit));
}

QString TQFOptions::DefaultCatalogPath() const
{
    return FExecutableFolder + DefaultCatalogName;
}

bool TQFOptions::IsDefaultCatalogPath(const QString &path) const
{
    // Both sides pass through withTrailingSeparator before an exact, case-sensitive text
    // comparison.
    return Paths::withTrailingSeparator(path) == Paths::withTrailingSeparator(DefaultCatalogPath());
}

TCatalogs TQFOptions::GetCatalogs()
{
    openKey(CatalogsKey);
    QStringList names = FRegistry->GetValueNames();
    // An empty catalogs key is seeded with the default catalog and re-read, so the list is not
    // empty on return unless that write throws.
    if (names.isEmpty()) {
        FRegistry->WriteString(DefaultCatalogName, DefaultCatalogPath());
        names = FRegistry->GetValueNames();
    }
    TCatalogs catalogs(names.size());
    // Catalogs keep the order in which their values are stored.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (FRegistry->ValueExists(names[i]))
            catalogs[i] = TTemplateCatalog{names[i], FRegistry->ReadString(names[i])};
    }
    return catalogs;
}

void TQFOptions::showAlreadyExists(const QString &name)
{
    FPrompter.showMessage(QStringLiteral("Catalog \"%1\" already exists.").arg(name));
}

void TQFOptions::showMissingFolder(const QString &path)
{
    FPrompter.showMessage(QStringLiteral("Catalog Path \"%1\" is not exists.").arg(path));
}

void TQFOptions::AddCatalog(const QString &name, const QString &path)
{
    openKey(CatalogsKey);
    // Existing names are found without regard to case, so "Docs" blocks adding "docs".
    if (FRegistry->ValueExists(name)) {
        showAlreadyExists(name);
        return;
    }
    if (!folderExists(path)) {
        showMissingFolder(path);
        return;
    }
    FRegistry->WriteString(name, path);
}

void TQFOptions::EditCatalog(const QString &oldName, const QString &newName, const QString &newPath)
{
    openKey(CatalogsKey);
    // ValueExists ignores case but the comparison does not, so a rename that changes only case is
    // refused as already existing.
    if (FRegistry->ValueExists(newName) && newName != oldName) {
        showAlreadyExists(newName);
        return;
    }
    if (!folderExists(newPath)) {
        showMissingFolder(newPath);
        return;
    }
    if (newName == oldName) {
        // One write replaces the path in place and keeps the catalog's position.
        FRegistry->WriteString(newName, newPath);
        return;
    }
    // The old path is captured before the delete so the catch below can restore it.
    const bool hadOld = FRegistry->ValueExists(oldName);
    const QString oldPath = hadOld ? FRegistry->ReadString(oldName) : QString();
    // The delete and the write are two separate saves; a restored entry goes back at the end of
    // the list, not at its old position.
    DeleteCatalog(oldName);
    try {
        openKey(CatalogsKey);
        FRegistry->WriteString(newName, newPath);
    } catch (...) {
        // Put the old entry back so a failed write never loses the catalog.
        try {
            if (hadOld)
                FRegistry->WriteString(oldName, oldPath);
        } catch (...) {
        }
        // A failure of the restore itself is swallowed so the original exception is the one
        // rethrown.
        throw;
    }
}

void TQFOptions::DeleteCatalog(const QString &name)
{
    openKey(CatalogsKey);
    // An absent name is a no-op with no write.
    if (FRegistry->ValueExists(name))
        FRegistry->DeleteValue(name);
}

#pragma once

#include "core/tags/tbrackets.h"

#include <QList>
#include <QString>

#include <memory>

class IPrompter;
class TRegistry;

struct TTemplateCatalog {
    QString Name;
    QString Path;
};
using TCatalogs = QList<TTemplateCatalog>;

// Everything the program remembers between runs, on the registry stand-in.
// Throws ERegistryException when the store cannot be written or holds a value
// of the wrong type.
class TQFOptions {
public:
    static inline const QString MainKey = QStringLiteral("\\SOFTWARE\\qlform");
    static inline const QString CatalogsKey = QStringLiteral("\\SOFTWARE\\qlform\\Catalogs");
    static inline const QString RecentKey = QStringLiteral("\\SOFTWARE\\qlform\\Recent");
    static inline const QString BatchKey = QStringLiteral("\\SOFTWARE\\qlform\\Batch");

    // prompter shows the refusals of AddCatalog/EditCatalog and must outlive
    // the options; executableFolder defaults to the running program's folder.
    TQFOptions(std::unique_ptr<TRegistry> registry, IPrompter &prompter, QString executableFolder = {});
    ~TQFOptions();
    TQFOptions(const TQFOptions &) = delete;
    TQFOptions &operator=(const TQFOptions &) = delete;

    // The store on $XDG_CONFIG_HOME/qlform/settings.json.
    static std::unique_ptr<TRegistry> openDefaultRegistry();

    TRegistry &Registry() { return *FRegistry; }

    const TBrackets &Brackets() const { return FBrackets; }
    const QString &LeftBracket() const { return FBrackets.Left; }
    const QString &RightBracket() const { return FBrackets.Right; }
    void SetLeftBracket(const QString &value);
    void SetRightBracket(const QString &value);
    QString ReadLeftBracket();
    QString ReadRightBracket();

    bool GetMergeTags();
    void SetMergeTags(bool value);

    QString GetDBPath();

    // Folder that built documents are written into; DefaultOutputFolder()
    // unless the user chose another.
    QString GetOutputFolder();
    // The user's documents folder (or, without one, the home folder)
    // followed by "/Quillform".
    static QString DefaultOutputFolder();
    void SetOutputFolder(const QString &value);

    // Whether the scan and the build also cover headers, footers, notes and
    // text boxes; off unless the user turned it on.
    bool GetFillAllStories();
    void SetFillAllStories(bool value);

    // Seconds LibreOffice may take to convert one document (a .doc opened, a
    // PDF or ODT built) before it is stopped; 60 unless set, kept within
    // MinConverterTimeLimit..MaxConverterTimeLimit.
    static constexpr int MinConverterTimeLimit = 5;
    static constexpr int MaxConverterTimeLimit = 3600;
    int GetConverterTimeLimit();
    void SetConverterTimeLimit(int seconds);

    // Whether a build with empty tags asks first; on unless the user chose
    // "Don't ask again" or turned it off in the options.
    bool GetAskEmptyTags();
    void SetAskEmptyTags(bool value);

    // What the "Build from table" dialog showed last, by name ("Source",
    // "Folder", "Pattern", "Format", "KeepPageValues"); "" when never stored.
    QString GetBatchChoice(const QString &name);
    void SetBatchChoice(const QString &name, const QString &value);

    TCatalogs GetCatalogs();
    void AddCatalog(const QString &name, const QString &path);
    void EditCatalog(const QString &oldName, const QString &newName, const QString &newPath);
    void DeleteCatalog(const QString &name);

    // The executable's folder, ending in a path separator.
    const QString &ExecutableFolder() const { return FExecutableFolder; }
    // The default catalog's path: the executable's folder followed by "templates".
    QString DefaultCatalogPath() const;
    // Whether a catalog path names the default catalog (compared with trailing separators).
    bool IsDefaultCatalogPath(const QString &path) const;

private:
    void openKey(const QString &key);
    QString readBracket(const QString &name, const QString &defaultValue);
    // An on/off value under MainKey, stored as 1 or 0.
    bool readFlag(const QString &name, bool defaultValue);
    void writeFlag(const QString &name, bool value);
    void showAlreadyExists(const QString &name);
    void showMissingFolder(const QString &path);

    std::unique_ptr<TRegistry> FRegistry;
    IPrompter &FPrompter;
    QString FExecutableFolder;
    TBrackets FBrackets;
};

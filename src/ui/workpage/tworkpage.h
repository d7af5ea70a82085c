#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class IDesktop;
class IPrompter;
class TSQLiteDB;
class TWordLabel;
class TQFOptions;
class TWorkArea;
class TTagEntries;
struct TTagEntry;

// One opened template in a tab of the main window.
class TWorkPage : public QWidget {
    Q_OBJECT
public:
    // options: the main window's, which must outlive the page; the defaults
    // without them.
    TWorkPage(IPrompter &prompter, IDesktop *desktop, TSQLiteDB *database, TQFOptions *options,
              QWidget *parent = nullptr);
    ~TWorkPage() override;

    TWorkArea *Area() const { return FArea; }
    // The profile database of the main window, borrowed (may be null).
    TSQLiteDB *Database() const { return FDatabase; }
    void SetDatabase(TSQLiteDB *database) { FDatabase = database; }

    // Loads the template; OnTemplateLoaded follows when that succeeded.
    void LoadTemplate(const QString &fileName, bool mergeTags);
    // Builds the document; with empty tags, asks first unless the user chose
    // not to be asked. Throws on failure.
    void BuildDocument();
    bool IsBusy() const;

    TWordLabel *SelectedTag() const;
    void ToggleTagBold();
    void ToggleTagItalic();
    void ToggleTagUnderline();
    void ToggleTagStrikeOut();
    void SetTagFontName(const QString &name);
    void SetTagFontSize(double size);
    void SetTagFontColor(quint32 color);
    void SetTagHighlight(quint32 color);
    // Empties every value; UndoClearValues puts them back.
    void ClearValues();
    // Whether a clear can be undone: it emptied values since the template
    // was loaded or its rows were laid out again.
    bool CanUndoClearValues() const { return !FClearedValues.isEmpty(); }
    // Gives the rows the values the last clear took away; a row typed into
    // since keeps what was typed.
    void UndoClearValues();
    // Whether values were typed or formatted since the template was loaded,
    // the page was last built or its values saved, and some row holds a
    // value: closing the page would lose them.
    bool HasUnsavedValues() const;
    void NextTag();
    void PrevTag();
    void SetMergeTags(bool merged);
    // The preview shows the document as it will be built, or the template.
    void SetShowValues(bool on);
    bool MergeTags() const;
    void SetStatusText(const QString &text);
    // Writes the profile's values into every row of the same tag name; an id
    // of 0 or less does nothing. Throws when there is no database.
    void AutoFill(int profileId);
    // Whether a template with tags is loaded (what a batch or an export needs).
    bool HasTags() const;
    // Whether a template is loaded (what a build or auto-fill needs).
    bool HasTemplate() const;
    // The distinct tag names, in the template's order.
    QStringList TagNames() const;
    // The grid's values and formatting as the entries of a values file, in
    // the template's order: one per tag name when merged, else one per
    // occurrence ("Name" for the first, "Name#2" for the second...).
    QList<QPair<QString, TTagEntry>> TagEntries() const;
    // Gives each row the value and formatting the entries hold for it,
    // matched as auto-fill matches names; rows without an entry keep theirs.
    // Returns the keys that name no tag of the template.
    QStringList ApplyEntries(const TTagEntries &entries);
    // "Save values...": the page's values and formatting into a values file.
    // True once written; false when the user cancelled. Throws when the file
    // cannot be written.
    bool SaveValues();
    // "Open values...": a values file into the page; names it does not know
    // are reported. Throws when the file cannot be read or is not one.
    void OpenValues();
    // "Build from table...": the batch dialog for this page's template.
    void BuildFromTable();
    // "Export tags...": the tag names as a CSV header row, or a values file
    // (names, values and formatting as JSON), by the extension or filter
    // chosen. Throws when the file cannot be written.
    void ExportTags();

signals:
    void OnTemplateLoaded(TWorkPage *page, const QString &fileName);
    void OnTagSelected(TWorkPage *page, TWordLabel *label);
    // The page's "Prev tag"/"Next tag" buttons; the main window runs its actions.
    void PrevTagRequested();
    void NextTagRequested();
    // A build wrote path; handedOver tells whether an application opened it.
    void OnDocumentBuilt(TWorkPage *page, const QString &path, bool handedOver);

private:
    void WorkGridSelectCell(int column, int row, bool &allow);
    void changeSelectedTag(const std::function<void(TWordLabel &)> &change, bool repaint);

    // Runs work that fills rows from a stored source (a profile, a values
    // file, the grid laid out again): what it writes was not typed.
    bool confirmEmptyTags();
    void quietly(const std::function<void()> &work);
    QString valuesFileSuggestion() const;

    IPrompter &FPrompter;
    IDesktop *FDesktop;
    TWorkArea *FArea;
    TSQLiteDB *FDatabase;
    TQFOptions *FOptions;
    bool FUnsaved = false;
    bool FQuiet = false;
    // The values of every row before the last clear, by row.
    QStringList FClearedValues;
};

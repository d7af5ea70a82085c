#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class IDesktop;
class IPrompter;
class TSQLiteDB;
class TWordLabel;
class TWorkArea;

// One opened template in a tab of the main window.
class TWorkPage : public QWidget {
    Q_OBJECT
public:
    TWorkPage(IPrompter &prompter, IDesktop *desktop, TSQLiteDB *database, QWidget *parent = nullptr);
    ~TWorkPage() override;

    TWorkArea *Area() const { return FArea; }
    // The profile database of the main window, borrowed (may be null).
    TSQLiteDB *Database() const { return FDatabase; }
    void SetDatabase(TSQLiteDB *database) { FDatabase = database; }

    // Loads the template; OnTemplateLoaded follows when that succeeded.
    void LoadTemplate(const QString &fileName, bool mergeTags);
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
    void ClearValues();
    void NextTag();
    void PrevTag();
    void SetMergeTags(bool merged);
    bool MergeTags() const;
    void SetStatusText(const QString &text);
    // Writes the profile's values into every row of the same tag name; an id
    // of 0 or less does nothing. Throws when there is no database.
    void AutoFill(int profileId);

signals:
    void OnTemplateLoaded(TWorkPage *page, const QString &fileName);
    void OnTagSelected(TWorkPage *page, TWordLabel *label);
    // The page's "Prev tag"/"Next tag" buttons; the main window runs its actions.
    void PrevTagRequested();
    void NextTagRequested();

private:
    void WorkGridSelectCell(int column, int row, bool &allow);
    void changeSelectedTag(const std::function<void(TWordLabel &)> &change, bool repaint);

    TWorkArea *FArea;
    TSQLiteDB *FDatabase;
};

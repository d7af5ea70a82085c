#pragma once

#include "core/tags/templatecheck.h"
#include "core/tags/tlabelslist.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class IDesktop;
class IPrompter;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTextEdit;
class QTextDocument;
class QTimer;
class TFilledPreview;
struct TFlowDocument;
class TFindingsPanel;
class TQFOptions;
struct TBrackets;
struct TTemplateCheckResult;
class TStringGrid;
class TTagCellPainter;
class TWordLabel;
class TWordReport;

// The frame of one work page: the tags grid, the read-only preview of the
// template and a status panel with the tag navigation and a progress bar.
class TWorkArea : public QWidget {
    Q_OBJECT
public:
    // options: the brackets, the stories read, the output folder and the
    // converter's time limit; the defaults without them. They must outlive the area.
    TWorkArea(IPrompter &prompter, IDesktop *desktop, TQFOptions *options, QWidget *parent = nullptr);
    ~TWorkArea() override;

    // Opens the template, lists its tags in the grid and shows its preview.
    // Throws what the document engine throws (after the page is tidied up).
    void LoadTemplate(const QString &fileName, bool mergeTags);
    // Builds a new document from the template and the grid's values, hands it
    // to the desktop and puts its content on the clipboard. Throws on failure.
    void BuildDocument();
    // Where built documents go.
    QString OutputFolder() const;
    // How long LibreOffice may take over a .doc template (the options' limit).
    int ConverterTimeoutMs() const;

    void ResetGrid();
    void FillGrid(bool merged);
    void BuildMergedList();
    // Writes value into every row whose tag name matches (ASCII letters folded).
    void SetTagValue(const QString &tagName, const QString &value);
    void ClearValues();
    // Switches between one row per tag and one per occurrence, keeping the
    // values typed so far.
    void SetMergeTags(bool merged);
    // Marks the n-th occurrence of the tag in the preview.
    void SelectTagInPreview(const QString &tagName, int occurrence);
    // Marks the row's tag in the preview, or its value while values are shown.
    void SelectRowInPreview(int row);
    // Shows the document as it will be built (each tag replaced by its row's
    // value with the row's formatting) instead of the template. While on,
    // changes to values and formatting show after a pause in typing.
    void SetShowValues(bool on);
    bool ShowValues() const { return FShowValues; }
    // Values or formatting changed: the filled preview follows shortly.
    void ValuesChanged();
    // Fills the preview again now, when values are shown (what the pause
    // after typing leads to).
    void RefillPreview();
    // Selects the next occurrence of text after the preview's selection.
    bool SearchPreview(const QString &text);
    // Selects the n-th occurrence of text in the preview (the last one found
    // when there are fewer).
    void SelectTextInPreview(const QString &text, int occurrence);
    // Selects the place of the template check's finding in the preview; a
    // finding outside the main text has none, and nothing changes.
    void SelectFinding(int index);
    // Opens the multi-line editor on the value of row.
    void EditValue(int row);
    void SetStatusText(const QString &text);
    // Applies the column-2 width rule after a resize of the page.
    void ApplyResizeWidthRule();

    // Whether a load or build is running; such a page is not loaded, built or
    // closed again until it ends.
    bool IsBusy() const { return FBusy; }
    const QString &TemplateFileName() const { return FTemplateFileName; }
    // The template file was renamed or moved to path: builds read it there.
    void TemplateFileMoved(const QString &path) { FTemplateFileName = path; }
    bool MergeTags() const { return FMergeTags; }
    bool AllStories() const { return FAllStories; }
    TLabelsList *Labels() const { return FLabels.get(); }
    TLabelsList *MergedLabels() const { return FMergedLabels.get(); }
    // The output of the last build ("" before any).
    const QString &LastBuiltDocument() const { return FLastBuilt; }

    TStringGrid *WorkGrid;
    QSplitter *Splitter1;
    TFindingsPanel *FindingsPanel; // the template check's findings, under the grid
    QGroupBox *GroupBox1;
    QTextEdit *ViewContainer;
    QWidget *StatusPanel;
    QLabel *StatusText;
    QPushButton *sBitBtn1; // "Prev tag"
    QPushButton *sBitBtn2; // "Next tag"
    QProgressBar *ProgressBar;

signals:
    // Every new position of the progress bar during a load or build.
    void ProgressChanged(int position);
    // A value cell is about to become current; the page decides.
    void CellSelecting(int column, int row, bool &allow);
    void PrevTagClicked();
    void NextTagClicked();
    // A build wrote path; handedOver tells whether an application opened it.
    void DocumentBuilt(const QString &path, bool handedOver);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBrackets brackets() const;
    class TBusyGuard;
    void setProgress(int position);
    void showProgressBar();
    std::unique_ptr<QTextDocument> importPreview(const TFlowDocument &flow) const;
    // Shows the document, which the view then owns.
    void showTemplatePreview(QTextDocument *document);
    void showCheck(TTemplateCheckResult result);
    void columnWidthsChanged();
    void fitTagColumn();
    int valueColumnWidth() const;
    void hoverCell(int column, int row);
    void showPreviewDocument(QTextDocument *document);

    IPrompter &FPrompter;
    IDesktop *FDesktop;
    QString FTemplateFileName;
    std::unique_ptr<TLabelsList> FLabels;
    std::unique_ptr<TLabelsList> FMergedLabels;
    bool FMergeTags = false;
    // Whether the loaded template was scanned with its headers, footers,
    // notes and text boxes: the build must read it the same way.
    std::unique_ptr<TTagCellPainter> FCellPainter;
    TQFOptions *FOptions;
    bool FAllStories = false;
    bool FBusy = false;
    QString FLastBuilt;
    // The main text the template check read: a finding's place in the
    // preview is worked out from it when the finding is activated.
    QString FCheckedText;
    // The template as scanned, for the preview with values; the template's
    // own preview and the filled one, both children of the preview editor.
    std::unique_ptr<TFilledPreview> FFilled;
    QTextDocument *FTemplatePreview = nullptr;
    QTextDocument *FFilledPreview = nullptr;
    bool FShowValues = false;
    QTimer *FRefillTimer;
};

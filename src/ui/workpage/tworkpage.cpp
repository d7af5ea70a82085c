#include "workpage/tworkpage.h"

#include "db/tprofilesmanager.h"
#include "exception.h"
#include "tags/twordlabel.h"
#include "workpage/tstringgrid.h"
#include "workpage/tworkarea.h"

#include <QVBoxLayout>

TWorkPage::TWorkPage(IPrompter &prompter, IDesktop *desktop, TSQLiteDB *database, QWidget *parent)
    : QWidget(parent), FArea(new TWorkArea(prompter, desktop, this)), FDatabase(database)
{
    setObjectName(QStringLiteral("WorkPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FArea);
    connect(FArea, &TWorkArea::CellSelecting, this, &TWorkPage::WorkGridSelectCell);
    connect(FArea, &TWorkArea::PrevTagClicked, this, &TWorkPage::PrevTagRequested);
    connect(FArea, &TWorkArea::NextTagClicked, this, &TWorkPage::NextTagRequested);
}

TWorkPage::~TWorkPage() = default;

void TWorkPage::LoadTemplate(const QString &fileName, bool mergeTags)
{
    const QString previous = FArea->TemplateFileName();
    FArea->LoadTemplate(fileName, mergeTags);
    // A repeated load of the same file only reports it; it is no new load.
    if (previous != fileName)
        emit OnTemplateLoaded(this, fileName);
}

void TWorkPage::BuildDocument()
{
    FArea->BuildDocument();
}

bool TWorkPage::IsBusy() const
{
    return FArea->IsBusy();
}

void TWorkPage::WorkGridSelectCell(int column, int row, bool &allow)
{
    FArea->WorkGrid->viewport()->update();
    if (column == 1) {
        allow = false;
        return;
    }
    if (TWordLabel *label = FArea->WorkGrid->Object(row)) {
        emit OnTagSelected(this, label);
        FArea->SelectTagInPreview(label->TagName, label->Occurrence);
    }
}

TWordLabel *TWorkPage::SelectedTag() const
{
    return FArea->WorkGrid->Object(FArea->WorkGrid->Row());
}

void TWorkPage::changeSelectedTag(const std::function<void(TWordLabel &)> &change, bool repaint)
{
    TWordLabel *label = SelectedTag();
    if (!label)
        return;
    change(*label);
    if (repaint)
        FArea->WorkGrid->viewport()->update();
}

void TWorkPage::ToggleTagBold()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::Bold; }, true);
}

void TWorkPage::ToggleTagItalic()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::Italic; }, true);
}

void TWorkPage::ToggleTagUnderline()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::Underline; }, true);
}

void TWorkPage::ToggleTagStrikeOut()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::StrikeOut; }, true);
}

void TWorkPage::SetTagFontName(const QString &name)
{
    changeSelectedTag([&name](TWordLabel &l) { l.Font.Name = name; }, true);
}

void TWorkPage::SetTagFontSize(double size)
{
    changeSelectedTag([size](TWordLabel &l) { l.Font.Size = size; }, false);
}

void TWorkPage::SetTagFontColor(quint32 color)
{
    changeSelectedTag([color](TWordLabel &l) { l.Font.Color = color; }, true);
}

void TWorkPage::SetTagHighlight(quint32 color)
{
    changeSelectedTag([color](TWordLabel &l) { l.SetHighlightColor(color); }, true);
}

void TWorkPage::ClearValues()
{
    FArea->ClearValues();
}

void TWorkPage::NextTag()
{
    const int row = FArea->WorkGrid->Row();
    if (row < FArea->WorkGrid->RowCount() - 1)
        FArea->WorkGrid->SetCurrentCell(2, row + 1);
}

void TWorkPage::PrevTag()
{
    const int row = FArea->WorkGrid->Row();
    if (row > 1)
        FArea->WorkGrid->SetCurrentCell(2, row - 1);
}

void TWorkPage::SetMergeTags(bool merged)
{
    FArea->SetMergeTags(merged);
}

bool TWorkPage::MergeTags() const
{
    return FArea->MergeTags();
}

void TWorkPage::SetStatusText(const QString &text)
{
    FArea->SetStatusText(text);
}

void TWorkPage::AutoFill(int profileId)
{
    if (profileId <= 0)
        return;
    if (!FDatabase)
        throw Exception(tr("No profile database is open."));
    TAutoFillTags tags;
    TProfilesManager(*FDatabase).GetAutoFillTags(profileId, tags);
    for (const TTagData &tag : tags)
        FArea->SetTagValue(tag.TagName, tag.TagValue);
}

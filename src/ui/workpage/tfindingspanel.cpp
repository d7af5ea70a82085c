#include "ui/workpage/tfindingspanel.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// A list laid out with word wrap costs time per row; past this many
// findings the rest are counted, not listed.
constexpr size_t kMaxListed = 500;

// The title each kind gets before its message.
QString kindTitle(TFindingKind kind)
{
    switch (kind) {
    case TFindingKind::Unclosed: return TFindingsPanel::tr("Unclosed bracket");
    case TFindingKind::StrayClose: return TFindingsPanel::tr("Stray closing bracket");
    case TFindingKind::MixedFormat: return TFindingsPanel::tr("Mixed formatting");
    case TFindingKind::CaseClash: return TFindingsPanel::tr("Names differ by case");
    case TFindingKind::OutsideMainText: return TFindingsPanel::tr("Not filled");
    case TFindingKind::EmptyName: return TFindingsPanel::tr("Tag without a name");
    case TFindingKind::Nested: return TFindingsPanel::tr("Overlapping tags");
    }
    return {};
}

} // namespace

TFindingsPanel::TFindingsPanel(QWidget *parent) : QGroupBox(tr("Template check"), parent)
{
    setObjectName(QStringLiteral("FindingsPanel"));
    FindingsList = new QListWidget(this);
    FindingsList->setObjectName(QStringLiteral("FindingsList"));
    FindingsList->setWordWrap(true);
    // Wrapped findings are laid out again when the panel's width changes;
    // otherwise a long one keeps the height of its first layout and is cut.
    FindingsList->setResizeMode(QListView::Adjust);
    FindingsList->setSelectionMode(QAbstractItemView::SingleSelection);
    FindingsList->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FindingsList);
    // A click shows the place at once; a double-click and Enter do as well.
    connect(FindingsList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { activate(FindingsList->row(item)); });
    connect(FindingsList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { activate(FindingsList->row(item)); });
    hide();
}

void TFindingsPanel::SetFindings(std::vector<TTemplateFinding> findings)
{
    FFindings = std::move(findings);
    FindingsList->clear();
    for (size_t i = 0; i < FFindings.size() && i < kMaxListed; ++i) {
        const TTemplateFinding &finding = FFindings[i];
        auto *item =
            new QListWidgetItem(kindTitle(finding.Kind) + QStringLiteral(": ") + finding.Message, FindingsList);
        item->setToolTip(finding.InMainText() ? tr("Click or press Enter to show it in the preview.")
                                              : tr("Not in the main text, so the preview does not show it."));
    }
    if (FFindings.size() > kMaxListed)
        new QListWidgetItem(tr("... and %1 more.").arg(FFindings.size() - kMaxListed), FindingsList);
    if (!FFindings.empty())
        FindingsList->setCurrentRow(0);
    setTitle(FFindings.size() == 1 ? tr("Template check: 1 finding")
                                   : tr("Template check: %1 findings").arg(FFindings.size()));
    if (FFindings.empty() && FReveal) {
        auto *none = new QListWidgetItem(tr("No problems found."), FindingsList);
        none->setFlags(Qt::ItemIsEnabled);
        setTitle(tr("Template check"));
    }
    setVisible(!FFindings.empty() || FReveal);
}

void TFindingsPanel::Reveal()
{
    FReveal = true;
    SetFindings(std::exchange(FFindings, {}));
}

bool TFindingsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // activated() comes on Enter but, under some styles, also on a single
    // click; the panel takes Enter here and the clicks itself.
    if (watched == FindingsList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activate(FindingsList->currentRow());
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void TFindingsPanel::activate(int row)
{
    // The row counting what is not listed stands for no finding.
    if (row >= 0 && size_t(row) < FFindings.size() && size_t(row) < kMaxListed)
        emit FindingActivated(row);
}

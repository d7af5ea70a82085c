#include "ui/app/tfontnamecombo.h"

#include <QFontDatabase>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

namespace {

class TFontNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TFontNameCombo::ItemHeight};
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QFont font(option->font);
        font.setFamilies({index.data(Qt::DisplayRole).toString()});
        option->font = font;
    }
};

} // namespace

TFontNameCombo::TFontNameCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // A few hundred families is common; the popup must not size every row.
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    setItemDelegate(new TFontNameDelegate(this));
    // activated comes from the mouse, the keyboard and the wheel, never from
    // setCurrentIndex, which is what keeps SelectFontName silent.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit FontNameChosen(itemText(index));
    });
}

void TFontNameCombo::FillFontList()
{
    clear();
    QStringList names;
    QSet<QString> seen;
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        // Private families are the system's own (UI fonts), not for documents.
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        const QString key = family.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names << family;
    }
    addItems(names);
    // No tag is selected yet: show no family rather than the first one.
    setCurrentIndex(-1);
}

bool TFontNameCombo::SelectFontName(const QString &name)
{
    const int index = findText(name, Qt::MatchFixedString);
    if (index < 0) {
        // A font the template names but this system lacks: its name is shown,
        // greyed, so the user still sees what the tag is set in.
        setPlaceholderText(name);
        setCurrentIndex(-1);
        setToolTip(tr("%1 is not installed here; the document keeps it").arg(name));
        return false;
    }
    setPlaceholderText(QString());
    setToolTip(QString());
    setCurrentIndex(index);
    return true;
}

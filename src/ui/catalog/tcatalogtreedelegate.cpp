/*
 * Draws catalog tree rows by adjusting the standard style option. The picture comes from an icon
 * list built once from TemplTreeImList, picked by the index stored in the node's image roles.
 * Unselected catalogs and folders get bold catalog-coloured text, and templates get plain text.
 * Rows without ImageRole keep the view's default look.
 */
#include "ui/catalog/tcatalogtreedelegate.h"

#include "ui/catalog/tcatalogtree.h"
#include "ui/catalog/templtreeimlist.h"

#include <QIcon>

namespace {

const QList<QIcon> &icons()
{
    // Built on first use, in the same order as TemplTreeImList, so a stored index picks the same
    // picture in both.
    static const QList<QIcon> list = [] {
        QList<QIcon> result;
        for (const QPixmap &pixmap : TemplTreeImList())
            result << QIcon(pixmap);
        return result;
    }();
    return list;
}

} // namespace

void TCatalogTreeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant image = index.data(TCatalogTreeItem::ImageRole);
    if (!image.isValid())
        return; // not a catalog node: drawn as the view would

    const bool selected = option->state.testFlag(QStyle::State_Selected);
    const int shown = selected ? index.data(TCatalogTreeItem::SelectedImageRole).toInt() : image.toInt();
    // An index outside the list leaves the row without a picture.
    if (shown >= 0 && shown < icons().size()) {
        option->icon = icons().at(shown);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = TemplTreeImList().at(shown).size();
    }
    if (selected)
        return; // the selection keeps the view's own font and colours

    const bool isTemplate = index.data(TCatalogTreeItem::IsTemplateRole).toBool();
    option->font.setBold(!isTemplate);
    option->palette.setColor(QPalette::Text, isTemplate ? option->palette.color(QPalette::WindowText) : CatalogColor);
}

#pragma once

#include <QStyledItemDelegate>

// Draws catalog-tree nodes: the picture of the node's state (its selected
// picture while selected) and, when not selected, catalogs and folders bold
// in the catalog blue and templates in the normal window-text look.
class TCatalogTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static inline const QColor CatalogColor{0x00, 0x46, 0xD5};

    // Public so that the look of a node can be checked without painting.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

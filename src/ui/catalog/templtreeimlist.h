#pragma once

#include <QList>
#include <QPixmap>

// The tree's 16 x 16 pictures, by the indices the tree uses: 0 closed folder,
// 1 open folder, 4 document, 5 document in its selected look (2 and 3 are
// unused and empty). Drawn in code, so the program needs no icon theme.
const QList<QPixmap> &TemplTreeImList();

enum TTemplTreeImage {
    ImgFolderClosed = 0,
    ImgFolderOpen = 1,
    ImgDocument = 4,
    ImgDocumentSelected = 5,
};

/*
 * Draws one cell of the tags grid for a TStringGrid's painter callback. Data cells in the tag and
 * value columns get a light background, the tag in its label's font, colour and highlight box, a
 * gradient when selected and, for merged rows, a grey count after the tag; an empty value that has
 * a label shows a "to fill" note. The number column and the heading row share a fixed look, with
 * the current row's number in bold.
 */
#include "ui/workpage/ttagcellpainter.h"

#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "ui/support/bgrcolor.h"
#include "ui/workpage/drawgradient.h"
#include "ui/workpage/tstringgrid.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

void TTagCellPainter::paint(QPainter &painter, int c, int r, const QRect &rect, bool selected, bool merged,
                            const TLabelsList *labels) const
{
    const QString text = FGrid.Cell(c, r);
    // Text starts 3 pixels in from the cell's left and top, and the same 3 pixels come off its
    // width and height.
    const QPoint textAt(rect.left() + 3, rect.top() + 3);
    const QRect textRect(textAt, QSize(rect.width() - 3, rect.height() - 3));
    QFont font = FGrid.font();

    if (r > 0 && c > 0) {
        painter.fillRect(rect, BgrToQColor(0xFCFCFC));
        const TWordLabel *label = FGrid.Object(r);
        QColor textColor = Qt::black;
        // Only the tag column takes the label's font, at a fixed 8 points; values keep the grid's
        // font.
        if (c == 1 && label) {
            font = QFont(label->Font.Name, 8);
            font.setBold(label->Font.Style.testFlag(TFontStyle::Bold));
            font.setItalic(label->Font.Style.testFlag(TFontStyle::Italic));
            font.setUnderline(label->Font.Style.testFlag(TFontStyle::Underline));
            font.setStrikeOut(label->Font.Style.testFlag(TFontStyle::StrikeOut));
            // clNone stands for the default here: black text, and a white box behind it.
            textColor = label->Font.Color == clNone ? QColor(Qt::black) : BgrToQColor(label->Font.Color);
            const int width = QFontMetrics(font).horizontalAdvance(text);
            const TColor box = label->HighlightColor == clNone ? clWhite : label->HighlightColor;
            // The box runs from 2 pixels inside the cell to the end of the tag text, measured in
            // the label's font.
            painter.fillRect(
                QRect(QPoint(rect.left() + 2, rect.top() + 2), QPoint(rect.left() + 3 + width - 1, rect.bottom() - 2)),
                BgrToQColor(box));
        }
        if (selected)
            DrawGradient(painter, rect, 256, 0xD8BAAB, 0xEFE8E4, 0);
        // The note needs a label, so the single empty row of a grid without tags stays a plain
        // empty cell.
        if (c == 2 && text.isEmpty() && label) {
            // An empty value waits for the user: a soft note, never the grey
            // of a disabled field.
            if (!selected)
                painter.fillRect(rect, QColor(0xFF, 0xFB, 0xE8));
            QFont note = font;
            note.setItalic(true);
            painter.setFont(note);
            painter.setPen(QColor(0x8A, 0x8A, 0x8A));
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             QCoreApplication::translate("TTagCellPainter", "to fill"));
            painter.setPen(Qt::black);
            painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            return;
        }
        painter.setFont(font);
        painter.setPen(textColor);
        QString shown = text;
        // Line breaks show as bars on one line; CR LF is replaced first so it gives one bar, e.g.
        // "a\r\nb" becomes "a|b", then any lone LF.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
        shown.replace(QLatin1Char('\n'), QLatin1Char('|'));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        if (c == 1 && merged) {
            const int w = QFontMetrics(font).horizontalAdvance(text);
            // The count is one less than NextOccurrence gives for the tag, or -1 with no label or
            // no list, and it is drawn 8 pixels after the tag text.
            const int n = label && labels ? labels->NextOccurrence(label->TagText) - 1 : -1;
            QFont countFont = font;
            countFont.setBold(true);
            painter.setFont(countFont);
            painter.setPen(BgrToQColor(0x828282));
            painter.drawText(QRect(QPoint(rect.left() + w + 8, rect.top() + 3), rect.bottomRight()),
                             Qt::AlignLeft | Qt::AlignTop, QStringLiteral("(%1)").arg(n));
        }
        painter.setPen(Qt::black);
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        return;
    }

    // Fixed cells: the heading row and the number column.
    painter.fillRect(rect, c == 0 ? BgrToQColor(0xF2F2F2) : FGrid.palette().button().color());
    DrawGradient(painter, rect, 256, 0xFAE3D2, 0xF1D7C2, 0);
    painter.setPen(Qt::black);
    if (c == 0 && r > 0) {
        // The current row's number is bold and gets an asterisk, so row 3 reads "3*"; TStringGrid
        // repaints its whole viewport when the current cell changes, which keeps this in step.
        const bool current = r == FGrid.Row();
        font.setBold(current);
        painter.setFont(font);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, current ? text + QLatin1Char('*') : text);
    } else {
        // Every heading is drawn bold.
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    }
}

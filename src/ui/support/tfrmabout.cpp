/*
 * Builds the About dialog by hand at fixed positions: a painted logo, the product name and
 * version, a read-only description, the web address label and an OK button. The address label's
 * events pass through eventFilter, which underlines it on hover and opens WebAddress() through the
 * desktop on a left-button release. A left click elsewhere on the box accepts it, as OK does.
 * Execute runs the box modally for the length of the call.
 */
#include "ui/support/tfrmabout.h"

#include "core/platform/idesktop.h"
#include "core/support/version.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Shared by the logo's outline, its tag text and the name and version labels.
const QColor CaptionBlue(0x3B, 0x5A, 0x82);

// The product logo: a page with a folded corner and a tag on it.
QPixmap drawLogo(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The page sits inside the 72 by 65 pixmap the constructor requests; its coordinates are
    // fixed, so a different size would not rescale it.
    const QRectF page(14.5, 4.5, 44, 56);
    const qreal fold = 12;
    // Outline of the page with its top-right corner cut off diagonally, fold pixels each way.
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    QLinearGradient fill(page.topLeft(), page.bottomRight());
    fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    fill.setColorAt(1, QColor(0xC2, 0xD7, 0xF1));
    painter.setBrush(fill);
    painter.setPen(QPen(CaptionBlue, 1.5));
    painter.drawPath(outline);
    // These two lines draw the edges of the folded flap, down from where the cut starts and then
    // across to the right edge.
    painter.drawLine(QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
    painter.drawLine(QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
    painter.setPen(QPen(QColor(0xAB, 0xBA, 0xD8), 2));
    // Three ruled lines across the page; the tag text is drawn in the gap between the first two.
    for (qreal y : {22.0, 42.0, 50.0})
        painter.drawLine(QPointF(page.left() + 6, y), QPointF(page.right() - 6, y));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(CaptionBlue);
    painter.drawText(QRectF(page.left(), 24, page.width(), 16), Qt::AlignCenter, QStringLiteral("{{ }}"));
    return pixmap;
}

// Sets both WindowText and Text so the colour holds for labels and for text-role widgets alike.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

void TfrmAbout::Execute(QWidget *parent, IDesktop &desktop)
{
    // The box lives on the stack, so it is destroyed as soon as exec returns.
    TfrmAbout box(parent, desktop);
    box.exec();
}

TfrmAbout::TfrmAbout(QWidget *parent, IDesktop &desktop) : QDialog(parent), FDesktop(desktop)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    // Fixed size because every child below is placed at absolute coordinates.
    setFixedSize(312, 146);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xE4, 0xE8, 0xEF));
    setPalette(background);
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSize(8);
    // Children inherit this smaller font unless they set their own.
    setFont(small);

    lblProgName = new QLabel(AppProductName, this);
    lblProgName->setObjectName(QStringLiteral("lblProgName"));
    QFont bold = lblProgName->font();
    bold.setBold(true);
    lblProgName->setFont(bold);
    setTextColor(lblProgName, CaptionBlue);
    lblProgName->move(8, 75);
    lblProgName->adjustSize();

    lblVersion = new QLabel(tr("Version ") + AppVersion, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    setTextColor(lblVersion, CaptionBlue);
    lblVersion->move(8, 91);
    lblVersion->adjustSize();

    lblWebSite = new QLabel(AppWebSite, this);
    lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
    setTextColor(lblWebSite, Qt::blue);
    lblWebSite->setCursor(Qt::PointingHandCursor);
    // Sized before it is placed so the move below can use its width: with a 120-pixel label, 312 -
    // 4 - 120 = 188 is chosen over 214.
    lblWebSite->adjustSize();
    // Left 214 as laid out, but never cut off by the box's right edge.
    lblWebSite->move(qMin(214, width() - 4 - lblWebSite->width()), 91);
    // Routes the label's events to eventFilter, which handles the hover look and the click that
    // opens the address.
    lblWebSite->installEventFilter(this);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 11, 72, 65);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(drawLogo(QSize(72, 65)));

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(120, 113, 75, 25);
    btnOK->setDefault(true);
    // Both OK and a left click on the background (see mousePressEvent) accept the dialog.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    mmAboutTxt = new QPlainTextEdit(this);
    mmAboutTxt->setObjectName(QStringLiteral("mmAboutTxt"));
    mmAboutTxt->setGeometry(86, 11, 218, 63);
    // Read-only and frameless, with the horizontal scroll bar always off, so only vertical
    // scrolling appears.
    mmAboutTxt->setReadOnly(true);
    mmAboutTxt->setFrameShape(QFrame::NoFrame);
    mmAboutTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mmAboutTxt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memo = mmAboutTxt->palette();
    memo.setColor(QPalette::Base, QColor(0xEA, 0xF2, 0xFB));
    memo.setColor(QPalette::Text, Qt::black);
    mmAboutTxt->setPalette(memo);
    mmAboutTxt->setPlainText(AppProductName
                             + tr(" speeds up the writing of everyday Word documents such as contracts, letters "
                                  "and proposals."));
}

// Static, so the address can be formed without a dialog.
QString TfrmAbout::WebAddress()
{
    return QStringLiteral("https://") + AppWebSite;
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Every other watched object keeps the dialog's default filtering.
    if (watched != lblWebSite)
        return QDialog::eventFilter(watched, event);
    QFont font = lblWebSite->font();
    switch (event->type()) {
    case QEvent::Enter:
        font.setUnderline(true);
        lblWebSite->setFont(font);
        break;
    // Leave clears underline and the other decorations, so the label returns to plain text however
    // its font was changed.
    case QEvent::Leave:
        font.setUnderline(false);
        font.setBold(false);
        font.setItalic(false);
        font.setStrikeOut(false);
        lblWebSite->setFont(font);
        break;
    case QEvent::MouseButtonPress: return true; // the press would reach the box, which closes on a click
    case QEvent::MouseButtonRelease:
        // Only a left release opens the address, but every release is consumed either way.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            FDesktop.openDocument(WebAddress()); // the result is of no use here
        return true;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere on the box's background closes it.
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

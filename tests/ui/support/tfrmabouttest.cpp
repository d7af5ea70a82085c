/*
 * Tests the About box with a recording desktop that logs the addresses it is asked to open. It
 * checks the box's texts, image and fixed layout, the web label's hover underline and click
 * behaviour, and two ways of closing the box.
 */
#include "qftest.h"

#include "recordingdesktop.h"
#include "ui/support/tfrmabout.h"
#include "core/support/version.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class TfrmAboutTest : public QObject {
    Q_OBJECT
private slots:
    void texts();
    void webAddressOpensInTheBrowser();
    void clicksClose();
};

void TfrmAboutTest::texts()
{
    TRecordingDesktop desktop;
    TfrmAbout box(nullptr, desktop);
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.lblProgName->text(), QStringLiteral("Quillform"));
    QCOMPARE(box.lblVersion->text(), QStringLiteral("Version ") + AppVersion);
    QVERIFY(!AppVersion.isEmpty());
    QCOMPARE(box.lblWebSite->text(), AppWebSite);
    QVERIFY(box.mmAboutTxt->isReadOnly());
    QVERIFY(box.mmAboutTxt->toPlainText().startsWith(AppProductName + QLatin1Char(' ')));
    QVERIFY(!box.Image1->pixmap().isNull());
    // The box has a fixed size, so the loop checks that each label's geometry still fits inside
    // it.
    QCOMPARE(box.size(), QSize(312, 146));
    // Nothing is cut off by the box's edges.
    for (QWidget *w : std::initializer_list<QWidget *>{box.lblProgName, box.lblVersion, box.lblWebSite})
        QVERIFY2(box.rect().contains(w->geometry()), qPrintable(w->objectName()));
}

void TfrmAboutTest::webAddressOpensInTheBrowser()
{
    TRecordingDesktop desktop;
    // The desktop reports that opening failed, and the box must stay open without showing
    // anything.
    desktop.answer = false; // a failure must not be reported
    TfrmAbout box(nullptr, desktop);
    box.show();
    // Enter and Leave events are sent directly instead of moving a real cursor.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box.lblWebSite, &enter);
    QVERIFY(box.lblWebSite->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box.lblWebSite, &leave);
    QVERIFY(!box.lblWebSite->font().underline());

    QTest::mouseClick(box.lblWebSite, Qt::LeftButton);
    QCOMPARE(desktop.opened, QStringList{QStringLiteral("https://") + AppWebSite});
    QVERIFY(box.isVisible());
}

void TfrmAboutTest::clicksClose()
{
    TRecordingDesktop desktop;
    TfrmAbout byButton(nullptr, desktop);
    byButton.show();
    byButton.btnOK->click();
    QVERIFY(!byButton.isVisible());

    TfrmAbout byBackground(nullptr, desktop);
    byBackground.show();
    // A click on the box itself, away from the web label, closes it without opening any address.
    QTest::mouseClick(&byBackground, Qt::LeftButton, {}, QPoint(40, 130));
    QVERIFY(!byBackground.isVisible());
    QVERIFY(desktop.opened.isEmpty());
}

QF_TEST(TfrmAboutTest)
#include "tfrmabouttest.moc"

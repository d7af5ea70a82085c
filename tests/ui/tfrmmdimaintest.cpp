/*
 * Checks that the main window opens showing the title "Quillform" and that closing it deletes it,
 * since WA_DeleteOnClose is set and the QPointer goes null once the widget is destroyed.
 */
#include "qftest.h"

#include "app/tfrmmdimain.h"
#include "scriptedprompter.h"

#include <QTest>

class TfrmMDIMainTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndCloses();
};

void TfrmMDIMainTest::startsAndCloses()
{
    TScriptedPrompter prompter;
    auto *window = new TfrmMDIMain(prompter);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfrmMDIMain> alive(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillform"));
    QVERIFY(window->close());
    QTRY_VERIFY(alive.isNull());
}

QF_TEST(TfrmMDIMainTest)
#include "tfrmmdimaintest.moc"

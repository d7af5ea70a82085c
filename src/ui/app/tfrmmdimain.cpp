#include "app/tfrmmdimain.h"

#include "platform/iprompter.h"

#include <QLabel>

TfrmMDIMain::TfrmMDIMain(IPrompter &prompter, QWidget *parent)
    : QMainWindow(parent), FPrompter(prompter)
{
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(QStringLiteral("Quillform"));
    resize(1000, 700);
    auto *placeholder = new QLabel(tr("Open a template to begin."), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

TfrmMDIMain::~TfrmMDIMain() = default;

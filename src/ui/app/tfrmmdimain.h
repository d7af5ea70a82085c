#pragma once

#include <QMainWindow>

class IPrompter;

// The program's main window.
class TfrmMDIMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMDIMain(IPrompter &prompter, QWidget *parent = nullptr);
    ~TfrmMDIMain() override;

private:
    IPrompter &FPrompter;
};

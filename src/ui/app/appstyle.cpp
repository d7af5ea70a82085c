/*
 * Returns the program's one style sheet as a single raw string literal; main sets it on the
 * application once, so every widget of every window takes these rules unless it paints itself.
 */
#include "ui/app/appstyle.h"

// The text is built again on each call, but QStringLiteral makes the string data at compile time,
// so a call allocates no copy of it.
QString AppStyleSheet()
{
    // The hover rules of tool buttons, push buttons and unselected tabs use one gradient, and
    // pressed or checked buttons one flat colour, so highlights look alike across widget kinds.
    // Style-sheet rules override the platform style, which is why the colour popup's swatches
    // paint themselves instead of taking the push-button rule here.
    return QStringLiteral(R"(
QMainWindow, QDialog { background: #DCE8F8; }
QMenuBar { background: #E4EEFB; border-bottom: 1px solid #A9C2E6; }
QMenuBar::item:selected, QMenu::item:selected { background: #FFE8A6; color: black; }
QMenu { background: #F7FAFE; border: 1px solid #A9C2E6; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F2F7FE, stop:1 #D2E3FA);
           border: none; spacing: 2px; }
QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px; }
QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFF8CE, stop:1 #FFDA63);
                    border-color: #C9A400; }
QToolButton:checked, QToolButton:pressed { background: #FFD36B; border-color: #C28A00; }
QStatusBar { background: #D2E3FA; border-top: 1px solid #A9C2E6; }
QTabWidget::pane { border: 1px solid #929292; background: #D2E3FA; }
QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #D2E3FA, stop:1 #BAD5F7);
               border: 1px solid #929292; border-bottom: none; padding: 2px 8px; min-height: 16px;
               border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #BAD5F7, stop:1 #D2E3FA);
                        font-weight: bold; }
QTabBar::tab:hover:!selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFF8CE, stop:1 #FFDA63); }
QGroupBox { border: 1px solid #A9C2E6; border-radius: 3px; margin-top: 1.2em; background: #EAF2FB; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; color: #3B5A82; font-weight: bold; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F7FAFE, stop:1 #D2E3FA);
              border: 1px solid #8DA9D1; border-radius: 3px; padding: 2px 10px; }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFF8CE, stop:1 #FFDA63); }
QPushButton:pressed { background: #FFD36B; }
QProgressBar { border: 1px solid #8DA9D1; border-radius: 2px; background: #F7FAFE; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9BC2F0, stop:1 #4F86D1); }
QSplitter::handle { background: #BAD5F7; }
)");
}

/*
 * Sets fonts and palette colours on the profile windows' widgets; each function copies the
 * widget's current font or palette, changes only the roles it names and sets it back, so every
 * other role keeps what the widget already had.
 */
#include "ui/profiles/profilestyle.h"

#include <QLabel>
#include <QPalette>

void ProfileStyle::styleLabel(QLabel *label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x3B, 0x5A, 0x82));
    label->setPalette(palette);
}

void ProfileStyle::styleEdit(QWidget *edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xEA, 0xF2, 0xFB));
    palette.setColor(QPalette::Text, Qt::black);
    edit->setPalette(palette);
}

void ProfileStyle::styleWindow(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0xE4, 0xE8, 0xEF));
    window->setPalette(palette);
    // Without this the Window colour set above is not painted behind the widget.
    window->setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    window->setFont(font);
}

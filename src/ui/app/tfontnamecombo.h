#pragma once

#include <QComboBox>

// Drop-down list of the installed font families, each drawn in its own font.
// Only a choice the user makes is reported: selecting an entry from code
// (SelectFontName) never emits FontNameChosen.
class TFontNameCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 16;

    explicit TFontNameCombo(QWidget *parent = nullptr);

    // Refills the list with the installed families, each name once (letter
    // case ignored), in the font database's order; no entry
    // is selected afterwards.
    void FillFontList();
    // Selects the entry of that name (letter case ignored) and returns true;
    // when there is none, keeps the current entry and returns false.
    bool SelectFontName(const QString &name);

signals:
    void FontNameChosen(const QString &name);
};

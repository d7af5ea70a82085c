#pragma once

class QLabel;
class QWidget;

// The look shared by the profile windows: the blue office colours.
namespace ProfileStyle {

// Bold labels in #3B5A82.
void styleLabel(QLabel *label);
// The light blue background of edits and memos.
void styleEdit(QWidget *edit);
// The window's background and font.
void styleWindow(QWidget *window);

} // namespace ProfileStyle

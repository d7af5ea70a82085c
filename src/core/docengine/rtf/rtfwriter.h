#pragma once

#include <QByteArray>
#include <QStringView>

struct TFlowDocument;

// A complete RTF document for a flow: font and colour tables, paragraphs
// with alignment, indents and spacing, runs with their formatting, tables
// (nested ones too), line breaks, tabs and list labels as plain text.
// Pictures, headers, footers, styles and page setup beyond the page width
// and side margins are not written.
QByteArray WriteRtf(const TFlowDocument &flow);

// Text as RTF: \ { } escaped, TAB as \tab, VT as \line, FF as \page, CR LF,
// LF or CR as \par, other control characters dropped, and everything beyond
// ASCII as \uN followed by one '?' for readers without Unicode (the caller
// makes sure \uc1 is in force).
QByteArray RtfEscapeText(QStringView text);

// A font name for a font table entry: escaped as text, and without the ';'
// that ends the entry.
QByteArray RtfFontName(QStringView name);

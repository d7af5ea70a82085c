#pragma once

#include "core/docengine/tflowdocument.h"

class TDocxTextIndex;
class TWNames;

// The flow of the indexed text that starts before textEnd: paragraphs with
// their alignment, indents and spacing, runs with their effective
// formatting, and tables (nested too). With allStories, text boxes' paragraphs
// stand outside the tables that hold the boxes, since they follow the main text.
TFlowDocument DocxExportFlow(const TDocxTextIndex &index, const TWNames &w, int textEnd, bool allStories);

#pragma once

struct TFlowDocument;
class QTextDocument;

// Fills a text document with the paragraphs, runs and tables of a flow
// document, replacing what it held: the preview of a template.
void ImportFlowDocument(const TFlowDocument &flow, QTextDocument &document);

#include "core/docengine/docx/tdocxtreeeditor.h"

#include "core/docengine/docx/docxrunprops.h"
#include "core/docengine/docx/docxtree.h"

#include <QVarLengthArray>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using DocxRunProps::setAttr;
using DocxTree::isElement;
using DocxXml::endsWith;

// The byte index in UTF-8 text of a UTF-16 offset, counting as
// QString::fromUtf8 does (four-byte sequences are two units).
size_t utf8IndexOf(std::string_view text, int utf16Offset)
{
    size_t i = 0;
    for (int units = 0; i < text.size() && units < utf16Offset;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        units += length == 4 ? 2 : 1;
        i = std::min(text.size(), i + length);
    }
    return i;
}

} // namespace

TDocxTreeEditor::TSplit TDocxTreeEditor::splitRunAt(int pos)
{
    if (pos >= FIndex.length())
        return {};
    const TDocxSegment &segment = FIndex.segment(FIndex.segmentIndexAt(pos));
    if (!segment.isContent())
        return {};
    pugi::xml_node node = segment.Node;
    pugi::xml_node run = node.parent();
    const int offset = pos - segment.Start;
    if (segment.Kind == TDocxSegKind::Text && offset > 0) {
        const std::string_view text = node.text().get();
        const size_t cut = utf8IndexOf(text, offset);
        const std::string head(text.substr(0, cut)), tail(text.substr(cut));
        node.text().set(head.c_str());
        pugi::xml_attribute space = node.attribute("xml:space");
        if (!space)
            space = node.append_attribute("xml:space");
        space.set_value("preserve");
        node = run.insert_child_after(FW.q("t").c_str(), node);
        node.append_attribute("xml:space").set_value("preserve");
        node.text().set(tail.c_str());
    }
    bool contentBefore = false;
    for (pugi::xml_node n = node.previous_sibling(); n && !contentBefore; n = n.previous_sibling())
        contentBefore = isElement(n) && !FW.is(n, "rPr");
    if (!contentBefore)
        return {run, node};

    pugi::xml_node tail = run.parent().insert_child_after(run.name(), run);
    for (const pugi::xml_attribute &a : run.attributes())
        tail.append_attribute(a.name()).set_value(a.value());
    if (const pugi::xml_node rPr = FW.child(run, "rPr"))
        tail.append_copy(rPr);
    for (pugi::xml_node n = node, next; n; n = next) {
        next = n.next_sibling();
        tail.append_move(n);
    }
    return {tail, node};
}

pugi::xml_node TDocxTreeEditor::newTextElement(pugi::xml_node run, pugi::xml_node after, const QString &text) const
{
    pugi::xml_node t = after ? run.insert_child_after(FW.q("t").c_str(), after) : run.append_child(FW.q("t").c_str());
    t.append_attribute("xml:space").set_value("preserve");
    t.text().set(text.toUtf8().constData());
    return t;
}

bool TDocxTreeEditor::isRunEmpty(const pugi::xml_node &run) const
{
    for (const pugi::xml_node &n : run.children())
        if (isElement(n) && !FW.is(n, "rPr"))
            return false;
    return true;
}

pugi::xml_node TDocxTreeEditor::createRunAt(int pos)
{
    if (FIndex.segments().empty())
        return {};
    const TDocxSegment &segment = FIndex.segmentAt(pos);
    if (segment.isContent()) {
        const TSplit split = splitRunAt(pos);
        pugi::xml_node run = split.Run.parent().insert_child_before(FW.q("r").c_str(), split.Run);
        if (const pugi::xml_node rPr = FW.child(split.Run, "rPr"))
            run.append_copy(rPr);
        return run;
    }
    if (!segment.Para)
        return {}; // a row end or an empty cell's mark: no paragraph to hold text
    pugi::xml_node para = segment.Para;
    pugi::xml_node run = para.append_child(FW.q("r").c_str());
    if (const pugi::xml_node markProps = FW.child(FW.child(segment.Para, "pPr"), "rPr")) {
        pugi::xml_node rPr = run.append_copy(markProps);
        // Revision marks of the paragraph mark do not belong to the run.
        for (const char *local : {"ins", "del", "moveFrom", "moveTo", "rPrChange"})
            rPr.remove_child(FW.q(local).c_str());
    }
    return run;
}

void TDocxTreeEditor::applyEdit(const TEdit &edit, int appliedFrom)
{
    if (edit.Format.isEmpty() && !edit.Text)
        return;
    const int s = edit.Start, e = edit.End;
    QVarLengthArray<pugi::xml_node, 4> runs, contents, marks;
    if (s < e) {
        // First, so the element holding s keeps its offsets. Where the edit
        // applied before this one starts right at e, it has already put a
        // run boundary there, and the index no longer describes what
        // follows: the elements it names at e may be gone.
        if (e < appliedFrom)
            splitRunAt(e);
        const TSplit first = splitRunAt(s);
        const std::vector<TDocxSegment> &segments = FIndex.segments();
        for (int i = FIndex.segmentIndexAt(s); i < int(segments.size()) && segments[size_t(i)].Start < e; ++i) {
            const TDocxSegment &segment = segments[size_t(i)];
            if (segment.Kind == TDocxSegKind::ParaMark)
                marks.push_back(segment.Node);
            if (!segment.isContent())
                continue;
            const pugi::xml_node node = segment.Start <= s && first.Node ? first.Node : segment.Node;
            contents.push_back(node);
            if (runs.empty() || runs.back() != node.parent())
                runs.push_back(node.parent());
        }
    }
    for (const pugi::xml_node &run : runs) {
        releaseContentControls(run);
        DocxRunProps::applyFormat(FW, FStyles, run, edit.Format);
    }
    if (!edit.Text)
        return;

    pugi::xml_node target = runs.empty() ? createRunAt(s) : runs.front();
    if (!target)
        return;
    if (runs.empty()) {
        releaseContentControls(target);
        DocxRunProps::applyFormat(FW, FStyles, target, edit.Format);
    }
    // The new text goes where the span's first character was.
    pugi::xml_node anchor = contents.empty() ? target.append_child(FW.q("t").c_str())
                                             : target.insert_child_before(FW.q("t").c_str(), contents.front());
    for (pugi::xml_node &node : contents)
        node.parent().remove_child(node);
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        mergeWithNextParagraph(*it);
    for (pugi::xml_node &run : runs)
        if (run != target && isRunEmpty(run))
            run.parent().remove_child(run);
    writeText(anchor, *edit.Text);
}

void TDocxTreeEditor::releaseContentControls(const pugi::xml_node &node) const
{
    for (pugi::xml_node n = node.parent(); n && !FW.is(n, "body"); n = n.parent()) {
        if (!FW.is(n, "sdtContent"))
            continue;
        pugi::xml_node sdtPr = FW.child(n.parent(), "sdtPr");
        for (pugi::xml_node p = sdtPr.first_child(), next; p; p = next) {
            next = p.next_sibling();
            // A binding (w:dataBinding, w15:dataBinding) makes readers show
            // the bound property instead of the content; placeholder text
            // would show the value greyed out and select it whole.
            if (isElement(p) && (endsWith(p.name(), "dataBinding") || FW.is(p, "showingPlcHdr")))
                sdtPr.remove_child(p);
        }
    }
}

void TDocxTreeEditor::mergeWithNextParagraph(pugi::xml_node para) const
{
    pugi::xml_node next = para.next_sibling();
    while (next
           && !(isElement(next)
                && (FW.is(next, "p") || FW.is(next, "tbl") || FW.is(next, "sdt") || FW.is(next, "sectPr"))))
        next = next.next_sibling();
    if (!next || !FW.is(next, "p"))
        return; // the word processor does not merge a paragraph into a table either
    for (pugi::xml_node n = next.first_child(), following; n; n = following) {
        following = n.next_sibling();
        if (!FW.is(n, "pPr"))
            para.append_move(n);
    }
    // The merged paragraph ends with the second mark: its section break stays.
    const pugi::xml_node sectPr = FW.child(FW.child(next, "pPr"), "sectPr");
    if (sectPr) {
        pugi::xml_node pPr = FW.child(para, "pPr");
        if (!pPr)
            pPr = para.prepend_child(FW.q("pPr").c_str());
        pPr.remove_child(FW.q("sectPr").c_str());
        pPr.append_copy(sectPr);
    }
    next.parent().remove_child(next);
}

void TDocxTreeEditor::writeText(pugi::xml_node anchor, const QString &text)
{
    // anchor is an empty w:t marking the insertion point.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return c >= 0x20 && c != 0xFFFE && c != 0xFFFF;
    });
    if (plain && !text.isEmpty()) { // nearly every value: the anchor takes it
        anchor.append_attribute("xml:space").set_value("preserve");
        anchor.text().set(text.toUtf8().constData());
        return;
    }
    // New elements go after the cursor, which starts at the anchor.
    std::vector<pugi::xml_node> anchors{anchor};
    pugi::xml_node cursor = anchor;
    QString pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        cursor = newTextElement(cursor.parent(), cursor, pending);
        pending.clear();
    };
    const auto element = [&](const char *local) {
        flush();
        cursor = cursor.parent().insert_child_after(FW.q(local).c_str(), cursor);
        return cursor;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\t': element("tab"); break;
        case u'\v': element("br"); break;
        case u'\f': setAttr(element("br"), FW.q("type"), "page"); break;
        case 0x1E: element("noBreakHyphen"); break;
        case 0x1F: element("softHyphen"); break;
        case u'\r':
        case u'\n': {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            flush();
            pugi::xml_node next = splitParagraphAfter(cursor);
            if (!next) { // not inside a paragraph: a line break is the best left
                element("br");
                break;
            }
            pugi::xml_node rPr = FW.child(next, "rPr");
            cursor = rPr ? next.insert_child_after(FW.q("t").c_str(), rPr) : next.prepend_child(FW.q("t").c_str());
            anchors.push_back(cursor);
            break;
        }
        default:
            // XML 1.0 cannot hold other control characters or these two.
            if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF)
                pending += QChar(c);
        }
    }
    flush();
    for (pugi::xml_node &a : anchors) {
        pugi::xml_node owner = a.parent();
        owner.remove_child(a);
        if (isRunEmpty(owner))
            owner.parent().remove_child(owner);
    }
}

pugi::xml_node TDocxTreeEditor::splitParagraphAfter(const pugi::xml_node &node)
{
    std::vector<pugi::xml_node> chain; // node, its run, containers..., the child of w:p
    pugi::xml_node para = node;
    while (para && !FW.is(para, "p")) {
        chain.push_back(para);
        para = para.parent();
    }
    if (!para || chain.size() < 2)
        return {};
    pugi::xml_node next = para.parent().insert_child_after(para.name(), para);
    if (const pugi::xml_node pPr = FW.child(para, "pPr")) {
        next.append_copy(pPr);
        // The original mark, and with it a section break, ends the new paragraph.
        FW.child(para, "pPr").remove_child(FW.q("sectPr").c_str());
    }
    // Rebuild the chain of containers (run, hyperlink, content control...)
    // in the new paragraph, then move everything after the cut into it.
    std::vector<pugi::xml_node> copies(chain.size());
    pugi::xml_node parent = next;
    for (size_t i = chain.size() - 1; i >= 1; --i) {
        const pugi::xml_node original = chain[i];
        pugi::xml_node copy = parent.append_child(original.name());
        for (const pugi::xml_attribute &a : original.attributes())
            copy.append_attribute(a.name()).set_value(a.value());
        // A revision (w:ins, w:moveTo) split in two needs a second id.
        if (pugi::xml_attribute id = copy.attribute(FW.q("id").c_str()))
            id.set_value(++FLastNewId);
        for (const pugi::xml_node &child : original.children())
            if (isElement(child) && endsWith(child.name(), "Pr")) {
                pugi::xml_node properties = copy.append_copy(child);
                properties.remove_child(FW.q("id").c_str()); // ids must stay unique
            }
        copies[i] = copy;
        parent = copy;
    }
    for (size_t i = 1; i < chain.size(); ++i)
        for (pugi::xml_node n = chain[i - 1].next_sibling(), following; n; n = following) {
            following = n.next_sibling();
            copies[i].append_move(n);
        }
    for (pugi::xml_node n = chain.back().next_sibling(), following; n; n = following) {
        following = n.next_sibling();
        next.append_move(n);
    }
    return copies[1];
}

#pragma once

// Walking the element trees of a .docx package's parts, for the files of
// its back end.
#include <pugixml.hpp>

namespace DocxTree {

inline bool isElement(const pugi::xml_node &node)
{
    return node.type() == pugi::node_element;
}

// Calls f for each element below root in document order, without a stack
// (parts nest deeply); f returns false to skip the element's descendants.
template<typename F>
void forEachElementBelow(const pugi::xml_node &root, F &&f)
{
    pugi::xml_node n = root.first_child();
    while (n) {
        if (isElement(n) && f(n) && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling())
            n = n.parent();
        if (n == root)
            return;
        n = n.next_sibling();
    }
}

} // namespace DocxTree

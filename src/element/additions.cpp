/*
 * Builds the places that insert new child elements into a parent: an offset, a length to remove,
 * and lines to put there. The indent comes from childIndent. Each layout is chosen by whether the
 * neighbouring tag starts its own line, so that every added element, and any tag it displaces,
 * ends up on a line of its own.
 */
#include "element/additions.h"

std::string childIndent(const OpenElement& parent)
{
    // For example, a parent line indented by two spaces with no recorded child indent gives six
    // spaces.
    return parent.lastChildIndent ? *parent.lastChildIndent : parent.lineIndent + "    ";
}

void addLastChildren(const OpenElement& parent, const ElementEnd& end,
                     const std::vector<std::string>& elements, Places& places)
{
    const std::string indent = childIndent(parent);
    // An end size of 0 marks an empty element tag. For "<Database/>", the byte at tagEnd - 2 is
    // the '/' that is removed, and the children and "</Database>" follow the tag, each on a new
    // line.
    if (end.size == 0) {
        // An empty element tag ends with "/>": the '/' goes, and the end tag
        // comes after the added children.
        places.push_back({parent.tagEnd - 2, 1, {}});
        Place opened{parent.tagEnd, 0, {""}};
        for (const std::string& element : elements) {
            opened.lines.push_back(indent + element);
        }
        opened.lines.push_back(parent.lineIndent + "</" + parent.name + ">");
        places.push_back(std::move(opened));
    } else if (end.tag.startsLine) {
        Place before{end.tag.at - end.tag.blankBefore, 0, {}};
        for (const std::string& element : elements) {
            before.lines.push_back(indent + element);
        }
        before.lines.emplace_back();
        places.push_back(std::move(before));
    } else {
        // The end tag shares its line with markup, so a line break comes first and the parent's
        // indent comes last; this puts the end tag on its own line.
        Place before{end.tag.at, 0, {""}};
        for (const std::string& element : elements) {
            before.lines.push_back(indent + element);
        }
        before.lines.push_back(parent.lineIndent);
        places.push_back(std::move(before));
    }
}

void addBefore(const OpenElement& parent, const TagLine& sibling, const std::string& element,
               Places& places)
{
    const std::string indent = childIndent(parent);
    // The same two layouts as for the last children, here for a single element placed ahead of a
    // sibling.
    if (sibling.startsLine) {
        places.push_back({sibling.at - sibling.blankBefore, 0, {indent + element, ""}});
    } else {
        places.push_back({sibling.at, 0, {"", indent + element, indent}});
    }
}

void addAfter(const OpenElement& parent, std::size_t at, Following following,
              const std::string& element, Places& places)
{
    // The element always follows a line break after at. With lineEnd nothing more is added,
    // because the existing line end follows. Markup moves to a new line at the child indent, and
    // the parent's end tag moves to one at the parent's indent.
    Place after{at, 0, {"", childIndent(parent) + element}};
    if (following == Following::markup) {
        after.lines.push_back(childIndent(parent));
    } else if (following == Following::parentEnd) {
        after.lines.push_back(parent.lineIndent);
    }
    places.push_back(std::move(after));
}

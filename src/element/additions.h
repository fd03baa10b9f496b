#pragma once

// Where an element that patching by element adds goes, as places: on a line
// of its own, indented like the last child element of its parent that starts
// a line of its own, or like its parent's line and four spaces more. An end
// tag of the parent that shares its line with markup before it moves to a
// line of its own, indented like the parent's line; an empty parent is
// opened, and its new end tag stands on a line of its own.

#include "element/document_walk.h"
#include "element/places.h"

#include <string>
#include <vector>

// The white space before a child element added to `parent`.
std::string childIndent(const OpenElement& parent);

// Adds `elements`, each on a line of its own, as the last children of
// `parent`, which ends at `end`.
void addLastChildren(const OpenElement& parent, const ElementEnd& end,
                     const std::vector<std::string>& elements, Places& places);

// Adds `element` to `parent` just before its child whose start tag stands at
// `sibling`. A child that shares its line with markup before it moves to the
// next line, indented like the added element.
void addBefore(const OpenElement& parent, const TagLine& sibling, const std::string& element,
               Places& places);

// What follows a child element on its line.
enum class Following {
    lineEnd,
    // Markup or text, which moves to the line after the added element.
    markup,
    // The parent's end tag, which moves to a line of its own.
    parentEnd,
};

// Adds `element` to `parent` just after its child that ends at `at`, which is
// followed on its line by `following`.
void addAfter(const OpenElement& parent, std::size_t at, Following following,
              const std::string& element, Places& places);

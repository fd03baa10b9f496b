#pragma once

// Patching a configuration by element: for a configuration that parses but
// whose layout the line rules can't serve (a setting over several lines, tags
// sharing a line, attributes in another order or quoting, lines ending with CR
// alone). A walk with expat finds the places to change; the configuration is
// then copied through the line writer with only those places changed, so
// every other byte stays as it was. A first walk of the web configuration
// finds the missing settings, and the values to replace when they are few;
// where they are many, a second walk along with the copy finds them again, so
// that they are not all held at once.

#include "check/document_facts.h"
#include "patches/release.h"
#include "report/failure.h"
#include "text/file_encoding.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

// Which configuration is patched.
enum class ElementPatch { web, server, db };

// What patching by element gave.
struct ElementResult {
    // How the parse of the configuration ended. Unless it ended well-formed,
    // nothing was written.
    ParseEnd parse;
    // Whether the result was written whole. When not, the result file holds
    // nothing that may be applied, and `parse`, or else `refusal`, tells why.
    bool patched = false;
    // What the patch adds to the exit status, as its line rules' result: for
    // the web configuration 0 when it has an appSettings that the missing
    // settings can go into, else 1; 1 for the server configuration; 0 for the
    // database configuration.
    int result = 0;
    // Why a configuration that parsed could not be copied with its places,
    // at a line counted from 1 as the parser counts lines, or 0; it names no
    // file yet.
    std::optional<Failure> refusal;
};

// The most values to replace that the first walk of the web configuration
// holds for its copy; a configuration with more has them found again along
// with the copy. Each takes about a hundred bytes.
constexpr std::size_t valuesHeldAtMost = 1024;

// Patches the configuration of `which` by element. `text` gives a source of
// the configuration's bytes from its first byte each time it is called, at a
// position of its own: it is read three times (the first only to tell whether
// it is plain ASCII, which is walked at less cost), and a web configuration
// with more than `valuesHeld` values to replace four times, the last two
// sources along with each other (its values are found again by a walk that
// goes along with the copy). `encoding` is the configuration's, and the
// result is written to `result` in it (a UTF-16 result with its mark).
// `release` gives the web configuration's values.
//
// A write that fails leaves `result` bad, as the line writer leaves it.
ElementResult patchByElement(ElementPatch which, const WebConfigParams& release,
                             const std::function<ByteSource()>& text, FileEncoding encoding,
                             std::ostream& result, std::size_t valuesHeld = valuesHeldAtMost);

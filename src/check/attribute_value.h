#pragma once

// Whether a command-line value can stand, as it is, between the double quotes
// of an XML attribute: the web patch writes its values there unescaped, since
// an installer may pass them escaped already.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What keeps `value` from standing in a double-quoted attribute, in plain
// ASCII, or nothing when it can: a '"', a '<', a character below 0x20 (a
// line end among them), a '&' that begins none of the references that XML
// knows without a DTD: &amp; &lt; &gt; &quot; &apos;, or &#DIGITS; or
// &#xHEXDIGITS; naming a character that XML allows, bytes that are not
// UTF-8, or a character that XML does not allow (U+FFFE, U+FFFF). Positions
// are counted in bytes, from 1.
std::optional<std::string> attributeValueFault(std::string_view value);

// A command-line argument whose value the web patch writes into an attribute.
struct AttributeArgument {
    // As the usage text names it: LANGUAGES, DEFAULT_LANGUAGE, VERSION.
    std::string_view name;
    std::string_view value;
};

// One line for each argument whose value can't stand in an attribute, in the
// order given, naming the argument and what is wrong with its value.
std::vector<std::string>
attributeArgumentFaults(std::initializer_list<AttributeArgument> arguments);

#include "check/result_checks.h"

#include "patches/release.h"
#include "text/encoded_text.h"
#include "text/hex.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

// A text as a message shows it: in double quotes, printable ASCII as it is and
// every other byte in hex, and cut short when it is long (a value can be as
// long as a line).
std::string shown(std::string_view text)
{
    constexpr std::size_t longest = 60;
    std::string out = "\"";
    for (const char c : text.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            out += "\\x" + hexDigitsOf(byte);
        }
    }
    out += '"';
    if (text.size() > longest) {
        out += "...";
    }
    return out;
}

std::vector<std::string_view> releaseKeyNames()
{
    std::vector<std::string_view> names;
    names.reserve(std::size(releaseKeys));
    for (const ReleaseKey& key : releaseKeys) {
        names.push_back(key.key);
    }
    return names;
}

// The finding of a result that could not be read through as XML; nothing when
// it could.
std::optional<CheckFinding> unreadableResult(const DocumentFacts& result)
{
    switch (result.parse.reading) {
    case Reading::wellFormed:
    // Well-formed too: only a walk that patches by element ends this way.
    case Reading::elementFromEntity:
        return std::nullopt;
    case Reading::notWellFormed:
        return CheckFinding{result.parse.line, "well-formed: the result is not well-formed XML: " +
                                                   result.parse.words};
    case Reading::readFailed:
        return CheckFinding{0, "well-formed: the result could not be read back to check it"};
    }
    return std::nullopt;
}

// Where the configuration parses, the result must parse too; where it
// doesn't, nothing is checked. The rules of a file's kind are checked only
// when both parse.
template <typename Rules>
CheckFindings whenBothParse(const DocumentFacts& config, const DocumentFacts& result, Rules rules)
{
    if (config.parse.reading != Reading::wellFormed) {
        return {};
    }
    if (auto finding = unreadableResult(result)) {
        return {std::move(*finding)};
    }
    CheckFindings findings;
    rules(findings);
    return findings;
}

// The result is read against the configuration's keys: a key is held when a
// setting of the result names the very same key (`SettingKeys` compares the
// names themselves). A result read otherwise holds none of them, and loses
// them all. The lost keys are told in the order of their names.
void checkNoSettingLost(const DocumentFacts& config, const DocumentFacts& result,
                        CheckFindings& findings)
{
    std::vector<SettingKeys::Key> lost;
    for (std::size_t place = 0; place < config.settings.places(); ++place) {
        const std::optional<SettingKeys::Key> key = config.settings.keyAt(place);
        if (key && !(place < result.keysNamed.size() && result.keysNamed[place])) {
            lost.push_back(*key);
        }
    }
    std::sort(lost.begin(), lost.end(),
              [](const SettingKeys::Key& a, const SettingKeys::Key& b) { return a.name < b.name; });
    for (const SettingKeys::Key& key : lost) {
        findings.push_back({0, "no setting lost: " + shown(key.name) + " (line " +
                                   std::to_string(key.line) +
                                   " of the configuration) is not among the result's settings"});
    }
}

void checkReleaseValue(const ReleaseKey& key, const DocumentFacts& result,
                       const WebConfigParams& release, FileEncoding encoding, ByteReading reading,
                       const WrittenKeys& written, CheckFindings& findings)
{
    const std::string rule = "release values take effect: " + std::string(key.key);
    const auto found = result.keptSettings.find(key.key);
    if (found == result.keptSettings.end()) {
        if (written.count(key.key) != 0) {
            findings.push_back({0, rule + " was written, but is not among the result's settings "
                                          "(is it inside a comment?)"});
        }
        return;
    }
    const Setting& setting = found->second;
    const std::optional<std::string> expected =
        valueAsRead(release.*key.value, encoding, reading, result.declaredEncoding);
    if (setting.value && setting.value == expected) {
        return;
    }
    std::string what = setting.value ? " is " + shown(*setting.value) : " has no value";
    what += " where it takes effect, ";
    what += expected ? "not the release's " + shown(*expected)
                     : "and the release's value can't stand in an XML attribute";
    findings.push_back({setting.line, rule + what});
}

// Stray text in appSettings is allowed only where the configuration had some
// already: the patch must not be the one that put it there.
void checkNoStrayText(const DocumentFacts& config, const DocumentFacts& result,
                      CheckFindings& findings)
{
    if (!config.appSettingsWithText.empty()) {
        return;
    }
    for (const std::size_t line : result.appSettingsWithText) {
        findings.push_back({line, "no stray text: appSettings holds text directly inside it, "
                                  "which no appSettings of the configuration does"});
    }
}

void checkAccountPart(const std::optional<std::string>& text, std::string_view part,
                      std::string_view expected, bool showText, std::size_t line,
                      CheckFindings& findings)
{
    const std::string rule = "account written: the MYSQL Database element";
    if (!text) {
        findings.push_back({line, rule + " has no " + std::string(part) + " child element"});
    } else if (*text != expected) {
        std::string what = rule + "'s first " + std::string(part) + " is ";
        what += showText ? shown(*text) + ", not the portal's " + shown(expected)
                         : "not the portal's " + std::string(part);
        findings.push_back({line, what});
    }
}

// A configuration's facts, and how its bytes were read to get them, which
// is how its result is read too.
struct ConfigurationRead {
    DocumentFacts facts;
    ByteReading reading;
};

// A byte configuration is read as it declares, so that its result is held to
// what a parser of that encoding accepts; only where it is not well-formed
// that way (an ANSI file without a declaration) is it read again with each
// byte one character. `read` reads the facts from a source in a reading.
template <typename Read>
ConfigurationRead readConfiguration(const FileBytes& config, FileEncoding encoding, Read read)
{
    ConfigurationRead asDeclared{read(config(), ByteReading::asDeclared), ByteReading::asDeclared};
    if (encoding != FileEncoding::bytes ||
        asDeclared.facts.parse.reading != Reading::notWellFormed) {
        return asDeclared;
    }
    return {read(config(), ByteReading::eachByteOneCharacter), ByteReading::eachByteOneCharacter};
}

auto wellFormednessOf(FileEncoding encoding)
{
    return [encoding](const ByteSource& source, ByteReading reading) {
        return readWellFormedness(source, encoding, reading);
    };
}

}  // namespace

std::optional<std::string> valueAsRead(std::string_view written, FileEncoding encoding,
                                       ByteReading reading,
                                       const std::optional<std::string>& declaredEncoding)
{
    // The value in an element of its own, in the file's encoding and under
    // its declaration, read by the very parser that reads the result.
    constexpr std::string_view key = "release";
    std::string document;
    if (declaredEncoding && encoding == FileEncoding::bytes) {
        document = R"(<?xml version="1.0" encoding=")" + *declaredEncoding + R"("?>)";
    }
    document += R"(<add key="release" value=")";
    document.append(written).append(R"("/>)");
    std::stringbuf file;
    EncodedText encoded(file, encoding);
    encoded.text().sputn(document.data(), static_cast<std::streamsize>(document.size()));
    encoded.text().pubsync();
    document = file.str();
    DocumentFacts facts = readDocumentFacts(byteSourceOf(document), encoding, {key}, reading);
    if (facts.parse.reading != Reading::wellFormed) {
        return std::nullopt;
    }
    return facts.keptSettings.at(std::string(key)).value;
}

CheckFindings webFindings(const DocumentFacts& config, const DocumentFacts& result,
                          const WebConfigParams& release, FileEncoding encoding,
                          const WrittenKeys& written, ByteReading reading)
{
    return whenBothParse(config, result, [&](CheckFindings& findings) {
        checkNoSettingLost(config, result, findings);
        for (const ReleaseKey& key : releaseKeys) {
            checkReleaseValue(key, result, release, encoding, reading, written, findings);
        }
        checkNoStrayText(config, result, findings);
    });
}

CheckFindings serverFindings(const DocumentFacts& config, const DocumentFacts& result)
{
    return whenBothParse(config, result, [&](CheckFindings& findings) {
        for (const std::size_t line : result.wfsWithoutCrsUri) {
            findings.push_back(
                {line, "every WFS has a CrsUri: the WFS element has no CrsUri child element"});
        }
    });
}

CheckFindings dbFindings(const DocumentFacts& config, const DocumentFacts& result)
{
    return whenBothParse(config, result, [&](CheckFindings& findings) {
        for (const auto& [account, line] : result.mysqlAccounts) {
            checkAccountPart(account.user, "user", portalUser, true, line, findings);
            // A password is not shown in a message.
            checkAccountPart(account.password, "password", portalPassword, false, line, findings);
        }
    });
}

CheckFindings checkWebResult(const FileBytes& config, const ByteSource& result,
                             FileEncoding encoding, const WebConfigParams& release,
                             const WrittenKeys& written)
{
    // The configuration's values are not compared with anything: only the
    // result's are kept.
    const ConfigurationRead configRead = readConfiguration(
        config, encoding, [encoding](const ByteSource& source, ByteReading reading) {
            return readDocumentFacts(source, encoding, {}, reading);
        });
    const DocumentFacts& configFacts = configRead.facts;
    if (configFacts.parse.reading != Reading::wellFormed) {
        return {};
    }
    return webFindings(configFacts,
                       readDocumentFactsAgainst(result, encoding, releaseKeyNames(),
                                                configFacts.settings, configRead.reading),
                       release, encoding, written, configRead.reading);
}

CheckFindings checkServerResult(const FileBytes& config, const ByteSource& result,
                                FileEncoding encoding)
{
    // Of the configuration, only whether it parses matters.
    const ConfigurationRead configRead =
        readConfiguration(config, encoding, wellFormednessOf(encoding));
    if (configRead.facts.parse.reading != Reading::wellFormed) {
        return {};
    }
    return serverFindings(configRead.facts,
                          readDocumentFacts(result, encoding, {}, configRead.reading));
}

CheckFindings checkDbResult(const FileBytes& config, const ByteSource& result,
                            FileEncoding encoding)
{
    const ConfigurationRead configRead =
        readConfiguration(config, encoding, wellFormednessOf(encoding));
    if (configRead.facts.parse.reading != Reading::wellFormed) {
        return {};
    }
    return dbFindings(configRead.facts,
                      readDocumentFacts(result, encoding, {}, configRead.reading));
}

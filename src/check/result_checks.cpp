#include "check/result_checks.h"

#include "patches/release.h"
#include "report/messages.h"
#include "text/encoded_text.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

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
        return CheckFinding{result.parse.line, message::notWellFormed(result.parse.words)};
    case Reading::readFailed:
        return CheckFinding{0, std::string(message::resultNotReadBack)};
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
        findings.push_back({0, message::settingLost(key.name, key.line)});
    }
}

void checkReleaseValue(const ReleaseKey& key, const DocumentFacts& result,
                       const WebConfigParams& release, FileEncoding encoding, ByteReading reading,
                       const WrittenKeys& written, CheckFindings& findings)
{
    const auto found = result.keptSettings.find(key.key);
    if (found == result.keptSettings.end()) {
        if (written.count(key.key) != 0) {
            findings.push_back({0, message::releaseValueHidden(key.key)});
        }
        return;
    }
    const Setting& setting = found->second;
    const std::optional<std::string> expected =
        valueAsRead(release.*key.value, encoding, reading, result.declaredEncoding);
    if (setting.value && setting.value == expected) {
        return;
    }
    findings.push_back(
        {setting.line, message::releaseValueWrong(key.key, setting.value, expected)});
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
        findings.push_back({line, std::string(message::strayText)});
    }
}

void checkAccountPart(const std::optional<std::string>& text, std::string_view part,
                      std::string_view expected, bool showText, std::size_t line,
                      CheckFindings& findings)
{
    if (!text) {
        findings.push_back({line, message::accountPartMissing(part)});
    } else if (*text != expected) {
        findings.push_back({line, showText ? message::accountPartWrong(part, *text, expected)
                                           : message::accountPartNotThePortals(part)});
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
            findings.push_back({line, std::string(message::wfsWithoutCrsUri)});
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

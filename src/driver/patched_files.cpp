/*
 * Lists the three configuration files a run patches (web, server and db) and drives each one
 * through its rewrite and check. Each patchedFiles entry pairs a configuration path with its
 * result path and gives a line rewrite, a check and an element patch. The rewrite and the check
 * are each either plain or handed the release's work, and machineOf and checkOf choose between the
 * two. rewriteFile runs the line rewrite only when opening yields a pair. rewriteByElement patches
 * the whole file by element and gives no result when the configuration is not well-formed.
 */
#include "driver/patched_files.h"

#include "driver/command_line.h"
#include "patches/db_config.h"
#include "patches/server_config.h"
#include "patches/web_config.h"
#include "report/messages.h"

namespace {

bool serverPatchedFor(const WebConfigParams& release)
{
    // Only the external version decides: "1.9" gets no server patch, and every other version does.
    return serverPatchRuns(release.externalVersion);
}

int rewriteWeb(ReleaseWork& release, LineReader& config, std::ostream& result, Refusals& refusals)
{
    // The rewrite records what it wrote in release.written, which checkWeb passes on, so the web
    // rewrite must run before its check.
    return static_cast<int>(
        rewriteWebConfig(release.values, config, result, refusals, &release.written));
}

int rewriteServer(LineReader& config, std::ostream& result, Refusals& refusals)
{
    return static_cast<int>(rewriteServerConfig(config, result, refusals));
}

int rewriteDb(LineReader& config, std::ostream& result, Refusals& refusals)
{
    return static_cast<int>(rewriteDbConfig(config, result, refusals));
}

// The configuration file of a pair, read from its first byte as often as the
// check needs.
FileBytes configOf(FilePair& pair)
{
    // The lambda holds the pair by reference, so the FilePair must outlive the FileBytes it
    // returns.
    return [&pair] { return pair.configBytes(); };
}

CheckFindings checkWeb(FilePair& pair, const ReleaseWork& release)
{
    return checkWebResult(configOf(pair), pair.resultBytes(), pair.encoding(), release.values,
                          release.written);
}

CheckFindings checkServer(FilePair& pair)
{
    return checkServerResult(configOf(pair), pair.resultBytes(), pair.encoding());
}

CheckFindings checkDb(FilePair& pair)
{
    return checkDbResult(configOf(pair), pair.resultBytes(), pair.encoding());
}

// The line machine of `file`, handed the release's work where it writes the
// release's values.
LineMachine machineOf(const PatchedFile& file, ReleaseWork& release)
{
    // A plain machine is returned as it stands; a release machine is wrapped around a reference to
    // `release`, which must outlive it.
    if (const PlainLines* plain = std::get_if<PlainLines>(&file.rewrite)) {
        return *plain;
    }
    return [&release, rewrite = std::get<ReleaseLines>(file.rewrite)](
               LineReader& config, std::ostream& result, Refusals& refusals) {
        return rewrite(release, config, result, refusals);
    };
}

// The failure of a patch by element of the configuration `namedConfig`:
// none when it was patched, or when it is not well-formed, which leaves the
// line rules' result to stand.
std::optional<Failure> elementFailure(const ElementResult& patched, const std::string& namedConfig)
{
    switch (patched.parse.reading) {
    case Reading::notWellFormed:
        return std::nullopt;
    case Reading::readFailed:
        return failureOf(FailureKind::unreadable, namedConfig, 0, {message::configurationUnread});
    case Reading::elementFromEntity:
        return failureOf(FailureKind::refused, namedConfig, patched.parse.line,
                         message::elementFromEntity);
    case Reading::wellFormed:
        break;
    }
    if (!patched.refusal) {
        return std::nullopt;
    }
    // The refusal is copied and given the configuration's name as its path, so the report names
    // this file.
    Failure refusal = *patched.refusal;
    refusal.path = namedConfig;
    return refusal;
}

}  // namespace

// Only the server entry has a predicate; a null one means the file is patched for every release.
const PatchedFile patchedFiles[3] = {
    {{webConfigPath, webResultPath},
     nullptr,
     rewriteWeb,
     static_cast<int>(WebResult::noMissingSettingsBlock),
     checkWeb,
     ElementPatch::web},
    {{serverConfigPath, serverResultPath},
     serverPatchedFor,
     rewriteServer,
     static_cast<int>(ServerResult::ran),
     checkServer,
     ElementPatch::server},
    {{dbConfigPath, dbResultPath},
     nullptr,
     rewriteDb,
     static_cast<int>(DbResult::ran),
     checkDb,
     ElementPatch::db},
};

bool isPatchedFor(const PatchedFile& file, const WebConfigParams& release)
{
    return file.patchedFor == nullptr || file.patchedFor(release);
}

CheckFindings checkOf(const PatchedFile& file, FilePair& pair, const ReleaseWork& release)
{
    if (const PlainCheck* plain = std::get_if<PlainCheck>(&file.check)) {
        return (*plain)(pair);
    }
    return std::get<ReleaseCheck>(file.check)(pair, release);
}

RewrittenFile rewriteFile(const Installation& installation, const PatchedFile& file,
                          ReleaseWork& release)
{
    PairOpening opening = openPair(installation, file.place);
    // The outcome starts as failed, so a pair that could not be opened reports failure along with
    // the opening's failures.
    RewrittenFile rewritten{opening.configFound, file.unread, std::move(opening.failures),
                            RewriteOutcome::failed, std::move(opening.pair)};
    if (rewritten.pair) {
        const LineRewrite lines =
            rewritten.pair->rewrite(machineOf(file, release), file.unread, rewritten.failures);
        rewritten.result = lines.patchResult;
        rewritten.outcome = lines.outcome;
    }
    return rewritten;
}

std::optional<int> rewriteByElement(FilePair& pair, const PatchedFile& file,
                                    const WebConfigParams& release, Failures& failures)
{
    // The flag starts true, so if rewriteWhole never calls the patch, its result is returned.
    bool wellFormed = true;
    const WholeRewrite byElement = [&](const std::function<ByteSource()>& config,
                                       FileEncoding encoding, std::ostream& result,
                                       Failures& told) {
        const ElementResult patched =
            patchByElement(file.byElement, release, config, encoding, result);
        // The callback sets this by reference; rewriteWhole's result is kept only while it stays
        // true.
        wellFormed = patched.parse.reading != Reading::notWellFormed;
        if (std::optional<Failure> failure = elementFailure(patched, pair.namedConfig())) {
            told.push_back(std::move(*failure));
        }
        return patched.result;
    };
    const int result = pair.rewriteWhole(byElement, failures);
    // A not-well-formed configuration yields nullopt here, and elementFailure adds no failure for
    // it, so the line rules' result stands.
    return wellFormed ? std::optional<int>(result) : std::nullopt;
}

#pragma once

// The three files that a run patches, in the order it patches them: where
// each stands, its line machine, the check of its result, and whether it is
// patched at all for a release.

#include "check/result_checks.h"
#include "element/element_patch.h"
#include "pair/file_pair.h"
#include "patches/release.h"
#include "text/refusals.h"

#include <iosfwd>
#include <optional>
#include <variant>

class LineReader;

// What the release brings to every file: the values that the web patch
// writes, and the keys whose lines it wrote, which the check of its result
// holds it to.
struct ReleaseWork {
    const WebConfigParams& values;
    WrittenKeys written;
};

// A line machine that needs the lines alone, and one that writes the
// release's values and notes which keys it wrote.
using PlainLines = int (*)(LineReader& config, std::ostream& result, Refusals& refusals);
using ReleaseLines = int (*)(ReleaseWork& release, LineReader& config, std::ostream& result,
                             Refusals& refusals);

// The check of a result that holds it to what every release needs, and one
// that holds it to the release's values and the keys written.
using PlainCheck = CheckFindings (*)(FilePair& pair);
using ReleaseCheck = CheckFindings (*)(FilePair& pair, const ReleaseWork& release);

struct PatchedFile {
    PairPlace place;
    // Whether the file is patched for a release; null where it is patched
    // for every release (`isPatchedFor`).
    bool (*patchedFor)(const WebConfigParams& release);
    // The patch's line machine, and what it adds to the exit status when the
    // file is not rewritten (not there, or not readable).
    std::variant<PlainLines, ReleaseLines> rewrite;
    int unread;
    // Holds the result of a pair that was written without a failure to
    // what the release needs.
    std::variant<PlainCheck, ReleaseCheck> check;
    // Which patch by element serves the file where its line rules can't.
    ElementPatch byElement;
};

extern const PatchedFile patchedFiles[3];

// Whether `file` is patched for `release`.
bool isPatchedFor(const PatchedFile& file, const WebConfigParams& release);

// Holds the result of a pair that was written without a failure to what
// `release` needs, by the check of `file`.
CheckFindings checkOf(const PatchedFile& file, FilePair& pair, const ReleaseWork& release);

// A file opened and rewritten.
struct RewrittenFile {
    bool configFound = false;
    // What the patch adds to the exit status.
    int result = 0;
    Failures failures;
    // What the rewrite through the line machine came to; `failed` too when
    // the pair could not be opened.
    RewriteOutcome outcome = RewriteOutcome::failed;
    // The pair, still open, when its configuration file could be opened.
    std::optional<FilePair> pair;
};

// Opens the pair of `file` and rewrites it through its line machine.
RewrittenFile rewriteFile(const Installation& installation, const PatchedFile& file,
                          ReleaseWork& release);

// Rewrites the result of `file` anew by element, from its configuration, and
// gives its patch's result; nothing, and nothing written or told, when the
// configuration is not well-formed as the check reads it.
std::optional<int> rewriteByElement(FilePair& pair, const PatchedFile& file,
                                    const WebConfigParams& release, Failures& failures);

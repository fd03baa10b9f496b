/*
 * Turns the program's findings into the ASCII text that the user reads. escaped is the one place
 * where raw bytes become printable: namedPath, shownText and shownWord wrap it for paths, quoted
 * values and command-line words, and the builders below pass values through them where a value may
 * hold any byte. Each builder in namespace message glues fixed phrases and its arguments together
 * with joined, so a message is a flat concatenation whose pieces carry their own spaces and
 * punctuation.
 */
#include "report/messages.h"

#include "text/hex.h"

#include <initializer_list>

namespace {

// `text` with every byte that is no printable ASCII as \xNN, and where
// `quotes` is set a '"' and a '\\' too, so that a quoted text stays one.
std::string escaped(std::string_view text, bool quotes)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte from 0x20 to 0x7E passes unchanged; a tab, a line end and every byte of 0x80 and
        // up, as each byte of a multi-byte UTF-8 character is, becomes \x and its digits. With
        // `quotes` set, '"' and '\\' are escaped too, so a"b shows as a\x22b and no backslash can
        // be read as the start of an escape.
        if (byte >= 0x20 && byte < 0x7F && !(quotes && (c == '"' || c == '\\'))) {
            shown += c;
        } else {
            shown += "\\x" + hexDigitsOf(byte);
        }
    }
    return shown;
}

}  // namespace

std::string namedPath(char letter, std::string_view fixedText)
{
    // The path is escaped without `quotes` because it is shown bare, so the backslashes of its
    // fixed text stay as they are.
    return escaped(std::string(1, letter).append(fixedText), false);
}

std::string shownText(std::string_view text)
{
    constexpr std::size_t longest = 60;
    // The cut counts bytes before escaping: a text of 75 bytes keeps its first 60, which may end
    // inside a UTF-8 character and may grow to four times as long once escaped, and then gets
    // "..." after the closing quote.
    std::string out = '"' + escaped(text.substr(0, longest), true) + '"';
    if (text.size() > longest) {
        out += "...";
    }
    return out;
}

std::string shownWord(std::string_view word)
{
    const std::string shown = escaped(word, true);
    // A word without a space is shown bare but still escaped as a quoted text would be; an empty
    // word gets its quotes, so it shows as "" instead of vanishing from the log line.
    const bool quoted = word.empty() || word.find(' ') != std::string_view::npos;
    return quoted ? '"' + shown + '"' : shown;
}

namespace message {

namespace {

std::string hexByte(unsigned char byte)
{
    // In a message's own words a byte is named with 0x, unlike the \x form that escaped uses
    // inside a shown text.
    return "0x" + hexDigitsOf(byte);
}

std::string atByte(std::size_t number)
{
    // The leading space lets it follow a noun directly: valueQuote(3) gives holds '"' at byte 3,
    // which would end the attribute value.
    return " at byte " + std::to_string(number);
}

// Pieces may view temporaries such as the result of std::to_string; these live until the end of
// the full expression that calls joined, so every piece is still valid while it is appended.
std::string joined(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

}  // namespace

std::string journalGuidance(std::string_view config, std::string_view backup,
                            std::string_view newBackup, std::string_view oldBackup)
{
    // Every line of the guidance starts with "# ", and each piece that ends a line carries the
    // next "# ", so the names spliced between pieces stay inside comment lines.
    const std::string_view opening =
        "# A run of confpatch was putting its results in place of the configuration\n"
        "# files below, in this folder, and had not ended: it was stopped, or it is\n"
        "# still running. The next run of confpatch undoes what it did before anything\n"
        "# else. By hand, for each pair: where the configuration file holds its result\n"
        "# (SHA-256 \"result\"), rename ";
    const std::string_view digests =
        " and the result file; then delete\n"
        "# this file. \"was\" is the SHA-256 of the configuration file as it was,\n"
        "# \"backup\" that of its ";
    // The steps read in order: rename backup to config where config holds the result, rename
    // oldBackup to backup where it is there, delete newBackup; the closing sentence names backup
    // once more for the digest it describes.
    return joined({opening, backup, " to ", config, "; where ", oldBackup,
                   " is there,\n# rename it to ", backup, "; delete ", newBackup, digests, backup,
                   " before the run (none: there was none).\n"});
}

std::string undoLeftAloneFor(std::string_view why)
{
    return joined({why, undoLeftAlone});
}

std::string undoFailedWhile(std::string_view what)
{
    return joined({undoFailed, what, undoFailedEnd});
}

std::string heldInstead(std::uint64_t size, std::string_view digestHex, std::string_view expected,
                        std::string_view tail)
{
    // The size and digest describe what was found and `expected` what should be there: 12, D and X
    // give "holds 12 bytes with SHA-256 D, not X", followed by `tail`.
    return joined({"holds ", std::to_string(size), " bytes with SHA-256 ", digestHex, ", not ",
                   expected, tail});
}

std::string missingInstead(std::string_view expected, std::string_view tail)
{
    return joined({"is not there; it should hold ", expected, tail});
}

std::string configToBringBack(std::string_view config)
{
    return joined({configAsItWas, ", which ", config,
                   " holds the result of and is to be brought back from here"});
}

std::string configOrResult()
{
    return joined({configAsItWas, ", or that run's result"});
}

std::string backupOrConfig(std::string_view backup)
{
    return joined({"the ", backup,
                   " from before the stopped run, or the configuration file as it was before that "
                   "run"});
}

std::string backupToBringBack(std::string_view backup)
{
    return joined(
        {"the ", backup, " from before the stopped run, which is to be brought back from here"});
}

std::string removing(std::string_view name)
{
    return joined({"removing ", name});
}

std::string removingMadeByRun(std::string_view name)
{
    return joined({"removing ", name, ", which the stopped run made"});
}

std::string bringingBack(std::string_view name, std::string_view from)
{
    return joined({"bringing ", name, " back from ", from});
}

std::string forcingNamesIn(std::string_view namedFolder)
{
    return joined({"forcing the names in ", namedFolder, " to the disk"});
}

std::string removingLeftovers(std::string_view newBackup, std::string_view oldBackup)
{
    return joined({"removing what a stopped run left (", newBackup, " or ", oldBackup, ")"});
}

std::string copyingConfigTo(std::string_view copy)
{
    return joined({"copying the configuration file to ", copy});
}

std::string givingOwnerAndMode(std::string_view copy)
{
    return joined({"giving ", copy, " the configuration file's owner and mode"});
}

std::string forcingResultAnd(std::string_view newBackup)
{
    return joined({"forcing the result and ", newBackup, " to the disk"});
}

std::string keepingEarlier(std::string_view backup, std::string_view oldBackup)
{
    return joined({"keeping the earlier ", backup, " as ", oldBackup});
}

std::string openingEarlier(std::string_view backup)
{
    return joined({"opening the earlier ", backup,
                   " (a link, a folder or a file with other names stands there)"});
}

std::string renaming(std::string_view from, std::string_view to)
{
    return joined({"renaming ", from, " to ", to});
}

std::string renamingResult(std::string_view result, std::string_view config)
{
    return joined({"renaming the result ", result, " to ", config});
}

std::string receiptResult(std::uint64_t size, std::string_view digestHex)
{
    return joined({"the result that the receipt names (", std::to_string(size),
                   " bytes with SHA-256 ", digestHex, ")"});
}

std::string receiptOriginal(std::string_view config, std::uint64_t size, std::string_view digestHex)
{
    return joined({"the original of ", config, " that the receipt names (", std::to_string(size),
                   " bytes with SHA-256 ", digestHex, ")"});
}

std::string resultOrOriginal(std::string_view result, std::string_view original)
{
    return joined({result, ", or ", original});
}

std::string unreadableToUndo(std::string_view tail)
{
    return joined({"can't be read (a link, a folder or a file with other names stands there, "
                   "or reading it failed)",
                   tail});
}

std::string folderUnopenableToUndo(std::string_view tail)
{
    return joined({"the folder can't be opened (a link, or no permission)", tail});
}

std::string undoNotBegun(std::string_view step)
{
    // undoNotBegun and undoUnfinished share their opening and differ in what stays: the receipt
    // when the undo had not begun, the journal when it was under way.
    return joined({"undoing the last run with --apply failed while ", step,
                   ", so nothing was undone; the receipt stays"});
}

std::string undoUnfinished(std::string_view step)
{
    return joined({"undoing the last run with --apply failed while ", step,
                   "; the journal stays, and the next run finishes the undo"});
}

std::string copyingTo(std::string_view from, std::string_view to)
{
    return joined({"copying ", from, " to ", to});
}

std::string forcingToDisk(std::string_view name)
{
    return joined({"forcing ", name, " to the disk"});
}

std::string placingFailed(std::string_view step)
{
    return joined({"putting the result in place failed while ", step,
                   "; every configuration file is put back as it was"});
}

std::string undoingFailedToo(std::string_view stuck)
{
    return joined({"undoing failed too: ", stuck});
}

std::string notRemoved(std::string_view name)
{
    // Ends in "; ", as backupHoldsItToo does, so that the next clause of the same sentence can
    // follow it directly; asItWas and leftNotRemoved put `stuck` right before the configuration's
    // name.
    return joined({name, " could not be removed; "});
}

std::string asItWas(std::string_view stuck, std::string_view config)
{
    return joined({stuck, config, " is as it was"});
}

std::string backupHoldsItToo(std::string_view stuck, std::string_view config,
                             std::string_view backup)
{
    return joined({stuck, config, " is as it was, and ", backup, " holds it too; "});
}

std::string oldBackupHoldsEarlier(std::string_view oldBackup, std::string_view backup)
{
    return joined({oldBackup, " holds the earlier ", backup});
}

std::string noBackupBefore(std::string_view backup)
{
    return joined({"there was no ", backup, " before"});
}

std::string leftNotRemoved(std::string_view stuck, std::string_view config, std::string_view name)
{
    return joined({stuck, config, " is as it was; ", name, " could not be removed"});
}

std::string resultInPlace(std::string_view config, std::string_view backup)
{
    // With NAME and NAME.bak this reads: NAME holds the result and NAME.bak the configuration file
    // as it was: rename NAME.bak to NAME to undo.
    return joined({config, " holds the result and ", backup,
                   " the configuration file as it was: rename ", backup, " to ", config,
                   " to undo"});
}

std::string notWellFormed(std::string_view parserWords)
{
    return joined({"well-formed: the result is not well-formed XML: ", parserWords});
}

std::string settingLost(std::string_view key, std::size_t configLine)
{
    // The key goes through shownText, so it is quoted and cut at 60 bytes, while
    // releaseValueHidden and releaseValueWrong write their key as it is.
    return joined({"no setting lost: ", shownText(key), " (line ", std::to_string(configLine),
                   " of the configuration) is not among the result's settings"});
}

std::string releaseValueHidden(std::string_view key)
{
    return joined({"release values take effect: ", key,
                   " was written, but is not among the result's settings (is it inside a "
                   "comment?)"});
}

std::string releaseValueWrong(std::string_view key, const std::optional<std::string>& value,
                              const std::optional<std::string>& expected)
{
    // Two choices give four wordings: a missing value says "has no value", and a missing expected
    // value ends the sentence with why there is nothing to compare; value v and expected w give
    // KEY is "v" where it takes effect, not the release's "w".
    return joined({"release values take effect: ", key,
                   value ? " is " + shownText(*value) : std::string(" has no value"),
                   " where it takes effect, ",
                   expected ? "not the release's " + shownText(*expected)
                            : std::string("and the release's value can't stand in an XML "
                                          "attribute")});
}

std::string accountPartMissing(std::string_view part)
{
    return joined({"account written: the MYSQL Database element has no ", part, " child element"});
}

std::string accountPartWrong(std::string_view part, std::string_view text,
                             std::string_view expected)
{
    return joined({"account written: the MYSQL Database element's first ", part, " is ",
                   shownText(text), ", not the portal's ", shownText(expected)});
}

std::string accountPartNotThePortals(std::string_view part)
{
    return joined({"account written: the MYSQL Database element's first ", part,
                   " is not the portal's ", part});
}

std::string valueByteNotUtf8(unsigned char byte, std::size_t number)
{
    return joined({"holds the byte ", hexByte(byte), atByte(number),
                   ", which is not UTF-8: values are taken as UTF-8"});
}

std::string valueCharacterNotXml(std::size_t number)
{
    return joined({"holds a character", atByte(number), " that XML does not allow"});
}

std::string valueQuote(std::size_t number)
{
    return joined({"holds '\"'", atByte(number), ", which would end the attribute value"});
}

std::string valueLessThan(std::size_t number)
{
    return joined(
        {"holds '<'", atByte(number), ", which an attribute value can't hold: write it as &lt;"});
}

std::string valueControlCharacter(unsigned char byte, bool lineEnd, std::size_t number)
{
    // lineEnd only adds " (a line end)" after the byte; which bytes count as a line end is decided
    // by whoever calls this.
    return joined({"holds the control character ", hexByte(byte), lineEnd ? " (a line end)" : "",
                   atByte(number), ", which an attribute value can't hold as it is"});
}

std::string valueLoneAmpersand(std::size_t number)
{
    return joined({"holds '&'", atByte(number),
                   " that begins none of &amp; &lt; &gt; &quot; &apos; &#DIGITS; &#xHEXDIGITS;: "
                   "write a '&' as &amp;"});
}

std::string valueReferenceNotXml(std::size_t number)
{
    return joined(
        {"holds a character reference", atByte(number), " to a character that XML does not allow"});
}

std::string argumentFault(std::string_view name, std::string_view fault)
{
    return joined({name, " ", fault});
}

std::string_view utf16FaultOf(Utf16FaultKind kind)
{
    switch (kind) {
    case Utf16FaultKind::surrogateAlone:
        return "a surrogate without its pair";
    case Utf16FaultKind::oddLastByte:
        return "an odd last byte";
    }
    // A kind outside the two cases reaches this empty view, which leaves the parentheses of
    // notUtf16 empty.
    return {};
}

std::string tooFewArguments(std::size_t needed, std::size_t given)
{
    // For 4 needed and 2 given this is "4 arguments needed, 2 given".
    return std::to_string(needed) + " arguments needed, " + std::to_string(given) + " given";
}

std::string logFirstLine(std::string_view version, std::string_view shownWords,
                         std::optional<std::string_view> shownDrive)
{
    // shownWords follows "confpatch" with no space between, so it must bring a leading space for
    // each of its words.
    std::string line =
        "confpatch " + std::string(version) + " run as: confpatch" + std::string(shownWords);
    // Without a drive the line ends in "; no drive", so the line is complete in both cases.
    line += shownDrive ? "; drive " + std::string(*shownDrive) : std::string("; no drive");
    return line;
}

std::string logLastLine(int status, std::string_view meaning)
{
    // Status 65 with statusRefused gives "confpatch: exit status 65: a file can't be patched
    // soundly, ...".
    return "confpatch: exit status " + std::to_string(status) + ": " + std::string(meaning);
}

}  // namespace message

#pragma once

// What the user is told, in one place: the words of every failure that the
// run reports, the reasons of the line machines' refusals, the check's
// findings, the steps of putting results in place and of undoing a stopped
// run as a failure names them, and the journal's guidance. The rooms that
// tell them keep only which message applies and its values. Each is plain
// ASCII and follows the path (and line) of the file that it concerns. Where a
// failure says what became of its result, its words leave that out
// (`Wording`), and it is worded for the run when the failure is told.

#include "report/failure.h"
#include "text/utf16_streams.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The path of a file on drive `letter` as it is named to the user, the same on
// every platform: the letter followed by `fixedText`, as on Windows. It is
// plain ASCII: a byte that is no printable ASCII character, as a drive letter
// may be, is shown as \xNN.
std::string namedPath(char letter, std::string_view fixedText);

// A text as a message shows it: in double quotes, printable ASCII as it is and
// every other byte as \xNN, and cut short when it is long (a value can be as
// long as a line).
std::string shownText(std::string_view text);

// A word of the command line as the log shows it: as `shownText` shows a
// text, whole, and in double quotes only where it is empty or holds a space.
std::string shownWord(std::string_view word);

namespace message {

inline constexpr std::string_view folderIsLink =
    "this folder is a link, a junction or a mount point, or leads elsewhere: nothing below it "
    "is read or written; someone may have tampered with the installation";
inline constexpr std::string_view folderUnopenable =
    "this folder can't be opened: nothing below it is "
    "read or written";
inline constexpr Wording openFailed{
    "can't be opened for reading and writing (no permission, read-only, or locked by another "
    "program); ",
    ResultFate::empty};
inline constexpr Wording configIsLink{
    "is a symbolic link, not the file itself: it is not read, and ", ResultFate::empty,
    "; someone may have tampered with the installation"};
inline constexpr Wording configIsFolder{"is a folder, not a file: ", ResultFate::empty};
inline constexpr Wording configIsNoFile{
    "is a FIFO, a device or a socket, not a file: it is not read, and ", ResultFate::empty};
inline constexpr Wording configHasOtherNames{
    "has other names too (a hard link): it is not read, and ", ResultFate::empty,
    "; someone may have tampered with the installation"};
inline constexpr Wording readFailed{"reading it failed here, before its end; its result ",
                                    ResultFate::notPutInPlace};
// Around the line limit, in MiB.
inline constexpr std::string_view lineLongerThan = "this line is longer than ";
inline constexpr std::string_view lineTooLong =
    " MiB, which is more than the program holds: the result holds the file only up to the line "
    "before it and ";
inline constexpr std::string_view resultIsLink =
    "a symbolic link stands at the result file's name: it is left as it is and nothing is "
    "written; someone may have tampered with the installation";
inline constexpr std::string_view resultIsFolder =
    "a folder stands at the result file's name: it is left as it is and nothing is written";
inline constexpr std::string_view resultIsNoFile =
    "a FIFO, a device or a socket stands at the result file's name: it is left as it is and "
    "nothing is written";
inline constexpr std::string_view resultHasOtherNames =
    "the file at the result file's name has other names too (a hard link): it is left as it is "
    "and nothing is written; someone may have tampered with the installation";
inline constexpr std::string_view resultAppeared =
    "something appeared at the result file's name while it was being created: nothing is "
    "written; someone may be tampering with the installation";
inline constexpr std::string_view notCreated =
    "the result file can't be created or emptied (read-only, or no permission)";
inline constexpr Wording notWritten{"writing the result file failed (a full disk?); ",
                                    ResultFate::holdsPart};
inline constexpr Wording utf32Refused{
    "the file is in UTF-32, which can't be patched: save it as UTF-8 or UTF-16; ",
    ResultFate::leftEmpty};
inline constexpr Wording unmarkedUtf16Refused{
    "the file is in UTF-16 without a byte-order mark, which can't be patched safely: save it "
    "with its mark, or as UTF-8; ",
    ResultFate::leftEmpty};
inline constexpr Wording valueNotUtf8{
    "a value from the command line is not UTF-8, so it can't be written into this UTF-16 "
    "file; its result ",
    ResultFate::notPutInPlace};
// Why a line machine refused a line: a settings line of the web
// configuration,
inline constexpr std::string_view settingContinues = "the setting goes on to the next line";
inline constexpr std::string_view settingSharesLine =
    "the setting shares its line with other markup, which replacing the line would lose: put "
    "the setting on a line of its own";
// a WFS section of the server configuration,
inline constexpr std::string_view wfsOnOneLine =
    "the WFS section opens and closes on this line, so it can't get its CrsUri line: put "
    "<WFS> and </WFS> on lines of their own";
// the MYSQL entry of the database configuration.
inline constexpr std::string_view userOnTagLine =
    "the user name stands on the <user> line, so the line after it would be lost: put the "
    "value on a line of its own";
inline constexpr std::string_view passwordOnTagLine =
    "the password stands on the <password> line, so the line after it would be lost: put the "
    "value on a line of its own";
inline constexpr std::string_view markupOnValueLine =
    "the line after <user> or <password> holds markup, not the value alone, and would be "
    "lost: put the value on a line of its own";
inline constexpr std::string_view markupOnMarkerLine =
    "the MYSQL entry's opening line holds <user>, <password> or </Database> too, which the "
    "patch passes over: put them on lines of their own";
// After the reason why a line machine refused a line.
inline constexpr std::string_view lineRefused = "; its result ";

// Around the count of bytes that follow a Ctrl-Z.
inline constexpr std::string_view endOfTextHere =
    "a Ctrl-Z (the byte 0x1A, U+001A in UTF-16) ends the file's text here, and the ";
inline constexpr std::string_view endOfTextByteLost =
    " byte after it would be lost: remove the Ctrl-Z, or what follows it; its result ";
inline constexpr std::string_view endOfTextBytesLost =
    " bytes after it would be lost: remove the Ctrl-Z, or what follows it; its result ";
inline constexpr std::string_view notUtf16Here = "not valid UTF-16 here (";
inline constexpr std::string_view notUtf16HereEnd =
    "); the result holds the file only up to this point and ";
// After what the check of a result found short in it.
inline constexpr std::string_view resultRefused = "; the result ";
inline constexpr std::string_view noDrive =
    "DRIVE is empty, so it names no drive, and no configuration file was looked for; nothing "
    "was patched";
inline constexpr std::string_view nothingFound =
    "none of the portal's configuration files is in this folder; nothing was patched";
inline constexpr std::string_view resultNotRemoved =
    "the result of this failed run could not be removed; delete it by hand";

// Patching by element.
inline constexpr std::string_view configurationUnread = "the configuration could not be read";
inline constexpr Wording elementFromEntity{
    "an element comes from an entity of the DOCTYPE and has no place of its own in the file "
    "to be patched at; its result ",
    ResultFate::notPutInPlace};
// Around the line limit, in MiB.
inline constexpr std::string_view copiedLineLongerThan = "the line is longer than ";
inline constexpr std::string_view copiedLineTooLong =
    " MiB, the longest line that is patched; its result ";
inline constexpr Wording copiedValueNotUtf8{
    "a value is not UTF-8 and can't be written as UTF-16; its result ", ResultFate::notPutInPlace};
// Around what the UTF-16 decoder says of a code unit.
inline constexpr std::string_view notUtf16 = "not valid UTF-16 (";
// How a UTF-16 text stops being valid, as the parentheses above tell it.
std::string_view utf16FaultOf(Utf16FaultKind kind);
inline constexpr std::string_view notUtf16End = ")";

// What the check of a result found short in it, each after the rule it breaks.
std::string notWellFormed(std::string_view parserWords);
inline constexpr std::string_view resultNotReadBack =
    "well-formed: the result could not be read back to check it";
std::string settingLost(std::string_view key, std::size_t configLine);
std::string releaseValueHidden(std::string_view key);
// `value` is none for a setting without one, `expected` for a release value
// that can't stand in an attribute.
std::string releaseValueWrong(std::string_view key, const std::optional<std::string>& value,
                              const std::optional<std::string>& expected);
inline constexpr std::string_view strayText =
    "no stray text: appSettings holds text directly inside it, which no appSettings of the "
    "configuration does";
inline constexpr std::string_view wfsWithoutCrsUri =
    "every WFS has a CrsUri: the WFS element has no CrsUri child element";
// `part` is the account's user or password.
std::string accountPartMissing(std::string_view part);
std::string accountPartWrong(std::string_view part, std::string_view text,
                             std::string_view expected);
// For a part that is not shown, as a password is not.
std::string accountPartNotThePortals(std::string_view part);

// What keeps a value from the command line from an attribute, with the
// number of the byte where it stands, counted from 1.
std::string valueByteNotUtf8(unsigned char byte, std::size_t number);
std::string valueCharacterNotXml(std::size_t number);
std::string valueQuote(std::size_t number);
std::string valueLessThan(std::size_t number);
std::string valueControlCharacter(unsigned char byte, bool lineEnd, std::size_t number);
std::string valueLoneAmpersand(std::size_t number);
std::string valueReferenceNotXml(std::size_t number);
// The value named `name` on the command line, and what keeps it from an
// attribute.
std::string argumentFault(std::string_view name, std::string_view fault);

// Why a document is not well-formed, besides the parser's own words.
inline constexpr std::string_view encodingNotParsed = "an encoding that is not parsed";
inline constexpr std::string_view noParser = "no memory for the parser";

// One run at a time, and the journal of a run that puts its results in place.
inline constexpr std::string_view anotherRun =
    "another run of confpatch is patching this installation: nothing was done; run again once "
    "it has ended";
inline constexpr std::string_view lockIsNoFile =
    "a link, a folder or a file with other names stands at the name of the lock file that "
    "keeps two runs apart: it is left as it is and nothing was done; someone may have tampered "
    "with the installation";
inline constexpr std::string_view lockNotOpened =
    "the lock file that keeps two runs apart can't be created or opened (no permission?): "
    "nothing was done";
inline constexpr std::string_view journalIsNoFile =
    "a link, a folder or a file with other names stands at the journal's name: it is left as "
    "it is and nothing was done; someone may have tampered with the installation";
inline constexpr std::string_view journalUnreadable =
    "the journal of a stopped run can't be read as one, so nothing was undone and nothing was "
    "done: look at it, put back what it names by hand, and delete it";
inline constexpr std::string_view journalNotWritten =
    "writing the journal failed (a full disk?), so no configuration file was replaced";
inline constexpr std::string_view journalNotRemoved =
    "every result is in place, but the journal could not be removed: the next run will undo "
    "this one as a stopped run; delete the journal to keep the results";
inline constexpr std::string_view undoLeftAlone =
    ": the stopped run is not undone and nothing was done; the journal stays, and says what "
    "that run did";
inline constexpr std::string_view undoFailed =
    "undoing the stopped run that the journal names failed while ";
inline constexpr std::string_view undoFailedEnd =
    "; the journal stays, and the next run tries again";
// What a journal tells whoever finds it, as lines of comment, with the names
// that each pair's steps make from a configuration file named `config`.
std::string journalGuidance(std::string_view config, std::string_view backup,
                            std::string_view newBackup, std::string_view oldBackup);
// `why` a stopped run is left as it is, followed by `undoLeftAlone`.
std::string undoLeftAloneFor(std::string_view why);
// Undoing a stopped run failed while doing `what`, followed by `undoFailedEnd`.
std::string undoFailedWhile(std::string_view what);

// What stands where undoing a stopped run looks: a file that can't be read,
// or that holds something other than `expected`.
inline constexpr std::string_view unreadableForUndo =
    "can't be read, so the stopped run that the journal names can't be undone (a link, a folder "
    "or a file with other names stands there, or reading it failed)";
// Either followed by `tail`, what the failure leaves: `undoLeftAlone`, or
// what an undo of a good run leaves.
std::string heldInstead(std::uint64_t size, std::string_view digestHex, std::string_view expected,
                        std::string_view tail);
std::string missingInstead(std::string_view expected, std::string_view tail);
// What a file is expected to hold before a stopped run is undone.
inline constexpr std::string_view configAsItWas =
    "the configuration file as it was before the stopped run";
std::string configToBringBack(std::string_view config);
std::string configOrResult();
std::string backupOrConfig(std::string_view backup);
inline constexpr std::string_view configCopiedHere =
    "the configuration file as it was before the stopped run, which that run copied here";
std::string backupToBringBack(std::string_view backup);

// The steps of undoing a stopped run, as `undoFailedWhile` names them.
std::string removing(std::string_view name);
std::string removingMadeByRun(std::string_view name);
std::string bringingBack(std::string_view name, std::string_view from);
std::string forcingNamesIn(std::string_view namedFolder);
inline constexpr std::string_view removingIt = "removing it";
inline constexpr std::string_view removingJournal = "removing the journal";

// The steps of putting a result in place, as `placingFailed` names them.
std::string removingLeftovers(std::string_view newBackup, std::string_view oldBackup);
std::string copyingConfigTo(std::string_view copy);
std::string givingOwnerAndMode(std::string_view copy);
inline constexpr std::string_view givingResultOwnerAndMode =
    "giving the result the configuration file's owner and mode";
std::string forcingResultAnd(std::string_view newBackup);
std::string keepingEarlier(std::string_view backup, std::string_view oldBackup);
std::string openingEarlier(std::string_view backup);
std::string renaming(std::string_view from, std::string_view to);
std::string renamingResult(std::string_view result, std::string_view config);
inline constexpr std::string_view forcingFolderNames = "forcing the folder's names to the disk";
// Putting the results in place failed while taking `step`, and was undone.
std::string placingFailed(std::string_view step);
// Undoing failed too: `stuck` says which name holds what.
std::string undoingFailedToo(std::string_view stuck);

// Which name holds what when undoing a failed step failed; `stuck` says what
// undoing the result left, if anything.
std::string notRemoved(std::string_view name);
std::string asItWas(std::string_view stuck, std::string_view config);
std::string backupHoldsItToo(std::string_view stuck, std::string_view config,
                             std::string_view backup);
std::string oldBackupHoldsEarlier(std::string_view oldBackup, std::string_view backup);
std::string noBackupBefore(std::string_view backup);
std::string leftNotRemoved(std::string_view stuck, std::string_view config, std::string_view name);
std::string resultInPlace(std::string_view config, std::string_view backup);

// The receipt of the last good run with --apply, and undoing that run
// (--undo).
inline constexpr std::string_view receiptGuidance =
    "# The last run of confpatch with --apply that ended well put the results of\n"
    "# the configuration files below in place, keeping each original as NAME.bak.\n"
    "# confpatch --undo with the same release values gives each file its original\n"
    "# back from NAME.bak, where both still hold what is noted here (size in bytes\n"
    "# and SHA-256), and removes this receipt.\n";
inline constexpr std::string_view undoJournalGuidance =
    "# A run of confpatch --undo was giving the configuration files below their\n"
    "# originals back from NAME.bak, and had not ended: it was stopped, or it is\n"
    "# still running. The next run of confpatch finishes it before anything else.\n"
    "# By hand: copy each NAME.bak over NAME where NAME holds the \"result\", then\n"
    "# delete confpatch.applied and this journal.\n";
inline constexpr std::string_view receiptIsNoFile =
    "a link, a folder or a file with other names stands at the name of the receipt of a run "
    "with --apply: it is left as it is and nothing was done; someone may have tampered with "
    "the installation";
inline constexpr std::string_view receiptNotRemoved =
    "the receipt of an earlier run with --apply could not be removed: nothing was done";
inline constexpr std::string_view receiptNotWritten =
    "writing the receipt of this run failed (a full disk?), so every configuration file was "
    "put back as it was";
inline constexpr std::string_view receiptUnreadable =
    "the receipt can't be read as one of this program, so nothing was undone: look at it, and "
    "delete it";
// What a failure leaves when undoing is asked for, or when a stopped undo is
// to be finished.
inline constexpr std::string_view undoAppliedLeftAlone =
    ": it was changed since that run, so nothing was undone; the receipt stays";
inline constexpr std::string_view stoppedUndoLeftAlone =
    ": the stopped undo is not finished and nothing was done; the journal stays, and says what "
    "that undo was doing";
// What a file that the receipt names is expected to hold.
std::string receiptResult(std::uint64_t size, std::string_view digestHex);
std::string receiptOriginal(std::string_view config, std::uint64_t size,
                            std::string_view digestHex);
std::string resultOrOriginal(std::string_view result, std::string_view original);
// A file that the receipt names can't be read, or its folder opened, followed
// by `tail` (one that holds something else, or is not there: `heldInstead`,
// `missingInstead`).
std::string unreadableToUndo(std::string_view tail);
std::string folderUnopenableToUndo(std::string_view tail);
// Undoing failed while taking `step`: before any file was replaced, or once
// one may have been.
std::string undoNotBegun(std::string_view step);
std::string undoUnfinished(std::string_view step);
// The steps of undoing, as the two above name them.
std::string copyingTo(std::string_view from, std::string_view to);
std::string forcingToDisk(std::string_view name);

// The log of a run (--log FILE).
inline constexpr std::string_view logIsLink =
    "a symbolic link stands at the log's name: it is left as it is and nothing was done";
inline constexpr std::string_view logIsFolder =
    "a folder stands at the log's name: it is left as it is and nothing was done";
inline constexpr std::string_view logIsNoFile =
    "a FIFO, a device or a socket stands at the log's name: it is left as it is and nothing "
    "was done";
inline constexpr std::string_view logHasOtherNames =
    "the file at the log's name has other names too (a hard link): it is left as it is and "
    "nothing was done";
inline constexpr std::string_view logNotOpened =
    "the log can't be created or opened to append to (no such folder, or no permission): "
    "nothing was done";
inline constexpr std::string_view logNotWritten =
    "writing the log failed (a full disk?): it lacks lines of this run, which the exit status "
    "and the messages here tell in full";
// What an exit status means, as the log's last line tells it.
inline constexpr std::string_view statusGood =
    "good: every configuration file found was patched; apply the results";
inline constexpr std::string_view statusApplied =
    "good: every configuration file found was patched, and the results are in place";
inline constexpr std::string_view statusUndone =
    "good: the last good run with --apply of these values is undone, or there was none";
inline constexpr std::string_view statusUsage =
    "the command line is wrong: a value that can't stand in an XML attribute; nothing was done";
inline constexpr std::string_view statusRefused =
    "a file can't be patched soundly, or its result does not hold what the release needs";
inline constexpr std::string_view statusUnreadable =
    "a configuration file can't be read, or none was found";
inline constexpr std::string_view statusNotCreated =
    "a result file, or the journal, can't be created";
inline constexpr std::string_view statusNotWritten =
    "writing a result file, or putting it in place, failed";
inline constexpr std::string_view statusNotUndone =
    "a file that the receipt names was changed since, or giving the originals back failed";
inline constexpr std::string_view statusLocked =
    "another run is patching this installation; nothing was done";

// The command line: the synopsis and the description that --help gives.
// A command line too short to run on gets what was wrong with it and the
// synopsis alone; the description stays behind --help.
inline constexpr std::string_view synopsis =
    "usage: confpatch [--log FILE] [--apply | --undo] EDITION LANGUAGES DEFAULT_LANGUAGE VERSION\n"
    "                 [DRIVE]\n"
    "       confpatch --help | -h | /?\n"
    "       confpatch --version\n";

inline constexpr std::string_view description =
    "\n"
    "Brings the portal's configuration files under DRIVE:\\Inetpub (drive C when\n"
    "DRIVE is left out) in line with release VERSION; each result goes to a file\n"
    "beside its configuration file, which is never changed.\n"
    "1.9.x releases leave ServerConfig.xml and output6.txt alone: an old one stays.\n"
    "\n"
    "With --apply, a good run puts each result in place of its configuration file\n"
    "itself, keeps the configuration file as NAME.bak, and exits with 0; a failed\n"
    "run changes no configuration file and leaves no result behind. A good run\n"
    "leaves a receipt, DRIVE:\\Inetpub\\confpatch.applied, which names the values\n"
    "and what each file held before and after; every run with --apply removes an\n"
    "earlier one first.\n"
    "\n"
    "With --undo and the values of that run, every file it replaced gets its\n"
    "original back from NAME.bak (which stays), and the receipt goes. With no\n"
    "receipt, or one of other values, nothing is done and the status is 0. A file\n"
    "changed since (it no longer holds the result, or NAME.bak the original) gives\n"
    "74, naming it: nothing is undone, and the receipt stays.\n"
    "\n"
    "Exit status:\n"
    "  0, 1, 2  good: every configuration file found was patched; apply the results\n"
    "           (with --apply: 0 alone, and they are in place; with --undo: 0)\n"
    "  64       the command line is wrong: too few arguments, or a value that can't\n"
    "           stand in an XML attribute; nothing was done\n"
    "  65       a file can't be patched soundly (its layout or encoding), or its\n"
    "           result, read as XML, does not hold what the release needs\n"
    "  66       a configuration file can't be read (or is a link, or no plain file\n"
    "           of its own, or a folder on its way is a link), or none was found\n"
    "  73       a result file, the log, the lock file or the journal can't be\n"
    "           created, or a link or a second name of a file stands at its name\n"
    "           or at the receipt's\n"
    "  74       writing a result file, or putting it in place, failed, or a stopped\n"
    "           run's journal, or the receipt that --undo acts on, names a file\n"
    "           changed since, which is left as it is\n"
    "  75       another run is patching this installation; nothing was done\n"
    "On 65 to 75 apply no result; each failure is told on standard error.\n"
    "\n"
    "With --log FILE, every message is also appended to FILE, after a line that\n"
    "names the run and before one that gives its exit status, a good run's too.\n"
    "\n"
    "A run stopped with --apply leaves DRIVE:\\Inetpub\\confpatch.journal, and the\n"
    "next run undoes it first (one stopped with --undo: it finishes it): after a\n"
    "stop, run the same command again.\n";
inline constexpr std::string_view helpHint =
    "'confpatch --help' tells what it does and its exit statuses.\n";
// How many values a run needs, and how many it got.
std::string tooFewArguments(std::size_t needed, std::size_t given);

// The log's first and last lines: the run named by the program's version, the
// words of its command line as shown and its drive; its exit status and what
// it means.
std::string logFirstLine(std::string_view version, std::string_view shownWords,
                         std::optional<std::string_view> shownDrive);
std::string logLastLine(int status, std::string_view meaning);

}  // namespace message

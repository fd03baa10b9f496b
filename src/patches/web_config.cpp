#include "patches/web_config.h"

#include "patches/holds.h"
#include "report/messages.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/refusals.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A settings line is any line that holds this text. Consecutive settings lines
// form a run, and the first other line ends it.
constexpr std::string_view settingsLineText = "<add key";

// The settings that the patch looks for, one mark each. The release's two
// versions go together, so they share one mark: a file that names either has
// its version pair.
enum class Mark {
    version,
    supportedLanguages,
    defaultLanguage,
    skyloompath,
    skyloomcsspath,
    portalpath,
    defaultmapconfig,
    adminmapconfig,
    defaultSubscribeCustomer_id,
};

constexpr std::size_t bitOf(Mark mark)
{
    return static_cast<std::size_t>(mark);
}

// A line that the patch writes: eight spaces, then `text`. For a release value
// `text` stops inside the value attribute, and the value as it came on the
// command line follows, then `"/>`. Values are not escaped: an installer may
// pass them escaped already.
struct ComposedLine {
    std::string_view text;
    const std::string WebConfigParams::*value = nullptr;
};

// The key that a composed line sets: what stands between its first pair of
// double quotes.
constexpr std::string_view keyOf(const ComposedLine& line)
{
    const std::size_t start = line.text.find('"') + 1;
    return line.text.substr(start, line.text.find('"', start) - start);
}

constexpr std::string_view indent = "        ";
constexpr std::string_view valueEnd = R"("/>)";

// Each key has one line, whether it replaces a settings line or fills a gap.
constexpr ComposedLine defaultLanguageLine{R"(<add key="defaultLanguage" value=")",
                                           &WebConfigParams::defaultLanguage};
constexpr ComposedLine supportedLanguagesLine{R"(<add key="supportedLanguages" value=")",
                                              &WebConfigParams::supportedLanguages};
constexpr ComposedLine internalVersionLine{R"(<add key="internalVersion" value=")",
                                           &WebConfigParams::internalVersion};
constexpr ComposedLine externalVersionLine{R"(<add key="externalVersion" value=")",
                                           &WebConfigParams::externalVersion};
constexpr ComposedLine shpImportMaxErrorsLine{R"(<add key="shpImportMaxErrors" value="100" />)"};
constexpr ComposedLine shpImportMaxFeaturesLine{
    R"(<add key="shpImportMaxFeatures" value="9999999" />)"};
constexpr ComposedLine skyloompathLine{
    R"(<add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />)"};
constexpr ComposedLine portalpathLine{R"(<add key="portalpath" value="/Skyloom/portal/?" />)"};
constexpr ComposedLine skyloomcsspathLine{
    R"(<add key="skyloomcsspath" value="/load/?module=Skyloom&amp;type=css" />)"};
constexpr ComposedLine defaultmapconfigLine{
    R"(<add key="defaultmapconfig" value="../js/XML/RIV_Config_OSM.xml" />)"};
constexpr ComposedLine adminmapconfigLine{
    R"(<add key="adminmapconfig" value="../js/XML/AdminMapConfig_OSM.xml" />)"};
constexpr ComposedLine defaultSubscribeCustomer_idLine{
    R"(<add key="defaultSubscribeCustomer_id" value="0" />)"};

// How a settings line is recognised: by the first row, in this order, whose key
// it holds anywhere. Later rows are not looked at, so a line naming two keys
// counts as the first of them only. A line that holds no key is copied and
// sets no mark.
struct KeyRow {
    std::string_view key;
    const ComposedLine* replacement;
    std::optional<Mark> mark;
};

constexpr const ComposedLine* copied = nullptr;
constexpr std::optional<Mark> noMark;

constexpr KeyRow recognitionTable[] = {
    {"defaultLanguage", &defaultLanguageLine, Mark::defaultLanguage},
    {"supportedLanguages", &supportedLanguagesLine, Mark::supportedLanguages},
    {"internalVersion", &internalVersionLine, Mark::version},
    {"externalVersion", &externalVersionLine, Mark::version},
    {"shpImportMaxErrors", &shpImportMaxErrorsLine, noMark},
    {"shpImportMaxFeatures", &shpImportMaxFeaturesLine, noMark},
    {"skyloompath", copied, Mark::skyloompath},
    {"skyloomcsspath", copied, Mark::skyloomcsspath},
    {"portalpath", copied, Mark::portalpath},
    {"defaultmapconfig", copied, Mark::defaultmapconfig},
    {"adminmapconfig", copied, Mark::adminmapconfig},
    {"defaultSubscribeCustomer_id", copied, Mark::defaultSubscribeCustomer_id},
};

// A key that held another key would be taken for whichever came first, and a
// key of lower priority could never be recognised at all.
constexpr bool noKeyHoldsAnother()
{
    for (const KeyRow& row : recognitionTable) {
        for (const KeyRow& other : recognitionTable) {
            if (&row != &other && row.key.find(other.key) != std::string_view::npos) {
                return false;
            }
        }
    }
    return true;
}
static_assert(noKeyHoldsAnother(), "every key must be recognisable on its own");

// The keys that the machine reports as written are those of the lines it
// writes; a line that replaces a setting sets the key it was recognised by.
constexpr std::size_t replacementsOfAnotherKey()
{
    std::size_t count = 0;
    for (const KeyRow& row : recognitionTable) {
        if (row.replacement != nullptr && keyOf(*row.replacement) != row.key) {
            ++count;
        }
    }
    return count;
}
static_assert(replacementsOfAnotherKey() == 0, "a replacement line must set its row's key");

// The missing-settings block, written before the line that ends a settings
// run: in this order, the line of every mark still clear. The import limits
// are never added.
struct BlockRow {
    Mark mark;
    const ComposedLine* line;
};

constexpr BlockRow missingSettingsBlock[] = {
    {Mark::version, &internalVersionLine},
    {Mark::version, &externalVersionLine},
    {Mark::supportedLanguages, &supportedLanguagesLine},
    {Mark::defaultLanguage, &defaultLanguageLine},
    {Mark::skyloompath, &skyloompathLine},
    {Mark::portalpath, &portalpathLine},
    {Mark::skyloomcsspath, &skyloomcsspathLine},
    {Mark::defaultmapconfig, &defaultmapconfigLine},
    {Mark::adminmapconfig, &adminmapconfigLine},
    {Mark::defaultSubscribeCustomer_id, &defaultSubscribeCustomer_idLine},
};

// The marks met so far: one bit for each mark, as many bits as the tables
// need, so a new mark needs no count kept by hand.
constexpr std::size_t markCount()
{
    std::size_t count = 0;
    for (const KeyRow& row : recognitionTable) {
        if (row.mark) {
            count = std::max(count, bitOf(*row.mark) + 1);
        }
    }
    for (const BlockRow& row : missingSettingsBlock) {
        count = std::max(count, bitOf(row.mark) + 1);
    }
    return count;
}
using SeenMarks = std::bitset<markCount()>;

const KeyRow* recognise(std::string_view settingsLine)
{
    for (const KeyRow& row : recognitionTable) {
        if (holds(settingsLine, row.key)) {
            return &row;
        }
    }
    return nullptr;
}

// The keys of the lines that the machine writes of its own, told to the
// caller's set once each: the same few lines are written again in every run of
// a long file, and a look along the short list of the lines told already
// costs less than an insert into the set.
class KeysTold {
public:
    explicit KeysTold(WrittenKeys* written) : written_(written) {}

    void tell(const ComposedLine& line)
    {
        if (written_ == nullptr || std::find(told_.begin(), told_.end(), &line) != told_.end()) {
            return;
        }
        told_.push_back(&line);
        written_->insert(keyOf(line));
    }

private:
    WrittenKeys* written_;
    std::vector<const ComposedLine*> told_;
};

void writeComposed(LineWriter& writer, const ComposedLine& line, const WebConfigParams& params,
                   KeysTold& told)
{
    told.tell(line);
    if (line.value == nullptr) {
        writer.writeLine({indent, line.text});
    } else {
        writer.writeLine({indent, line.text, params.*line.value, valueEnd});
    }
}

void writeMissingSettings(LineWriter& writer, const WebConfigParams& params, SeenMarks& seen,
                          KeysTold& told)
{
    for (const BlockRow& row : missingSettingsBlock) {
        if (!seen.test(bitOf(row.mark))) {
            writeComposed(writer, *row.line, params, told);
        }
    }
    // The version pair is added once per file. The fixed settings keep their
    // marks clear, so every later block adds them again while no settings line
    // names them.
    seen.set(bitOf(Mark::version));
}

// A settings line whose element goes on to the next line: after its last
// "<add key" there is no '>'. Whatever the patch writes in its place, or the
// block it adds after it, would land inside the element. Searched from the
// last '>', which ends most lines, so that a long line is not walked through.
bool continuesOnNextLine(std::string_view line)
{
    const std::size_t lastClose = line.rfind('>');
    return lastClose == std::string_view::npos ||
           line.find(settingsLineText, lastClose + 1) != std::string_view::npos;
}

// A replaced settings line holding more markup than its setting: what is left
// of it, without its complete comments and without its first add element
// (from "<add key" to the first '>' after it), still holds a '<'. Replacing
// the line would lose that markup: an opening or closing tag, another
// setting, a comment that goes on to the next line.
bool holdsMoreThanItsSetting(std::string_view line)
{
    // The add element's own '<' is the only one on most lines.
    if (line.find('<', line.find('<') + 1) == std::string_view::npos) {
        return false;
    }
    constexpr std::string_view commentStart = "<!--";
    constexpr std::string_view commentEnd = "-->";
    std::string rest;
    std::size_t from = 0;
    for (std::size_t start = line.find(commentStart); start != std::string_view::npos;
         start = line.find(commentStart, from)) {
        const std::size_t end = line.find(commentEnd, start + commentStart.size());
        if (end == std::string_view::npos) {
            break;
        }
        rest.append(line.substr(from, start - from));
        from = end + commentEnd.size();
    }
    rest.append(line.substr(from));
    const std::size_t element = rest.find(settingsLineText);
    if (element != std::string::npos) {
        const std::size_t elementEnd = rest.find('>', element);
        rest.erase(element,
                   elementEnd == std::string::npos ? elementEnd : elementEnd + 1 - element);
    }
    return rest.find('<') != std::string::npos;
}

// Why a settings line can't be patched soundly, if it can't.
std::optional<std::string_view> unsoundSettingsLine(std::string_view line, bool replaced)
{
    if (continuesOnNextLine(line)) {
        return message::settingContinues;
    }
    if (replaced && holdsMoreThanItsSetting(line)) {
        return message::settingSharesLine;
    }
    return std::nullopt;
}

}  // namespace

WebResult rewriteWebConfig(const WebConfigParams& params, LineReader& config, std::ostream& result,
                           Refusals& refusals, WrittenKeys* written)
{
    LineWriter writer(result);
    enum class State { Outside, InRun };
    State state = State::Outside;
    SeenMarks seen;
    KeysTold told(written);
    bool blockWritten = false;

    forEachLine(config, [&](const std::string& line, std::size_t lineNumber) {
        if (holds(line, settingsLineText)) {
            const KeyRow* row = recognise(line);
            const bool replaced = row != nullptr && row->replacement != copied;
            if (const auto reason = unsoundSettingsLine(line, replaced)) {
                refusals.refuse(lineNumber, *reason);
            }
            if (replaced) {
                writeComposed(writer, *row->replacement, params, told);
            } else {
                writer.writeLine(line);
            }
            if (row != nullptr && row->mark) {
                seen.set(bitOf(*row->mark));
            }
            state = State::InRun;
            return;
        }
        // The line that ends a run comes after the block that fills the run's
        // gaps. A run still open when the input ends gets no block.
        if (state == State::InRun) {
            writeMissingSettings(writer, params, seen, told);
            blockWritten = true;
            state = State::Outside;
        }
        writer.writeLine(line);
    });
    return blockWritten ? WebResult::missingSettingsWritten : WebResult::noMissingSettingsBlock;
}

std::optional<std::string> replacedValueOf(std::string_view key, const WebConfigParams& params)
{
    for (const KeyRow& row : recognitionTable) {
        if (row.key != key || row.replacement == copied) {
            continue;
        }
        const ComposedLine& line = *row.replacement;
        if (line.value != nullptr) {
            return params.*line.value;
        }
        // A fixed value stands between the quotes after "value=".
        constexpr std::string_view valueStart = R"(value=")";
        const std::size_t start = line.text.find(valueStart) + valueStart.size();
        return std::string(line.text.substr(start, line.text.find('"', start) - start));
    }
    return std::nullopt;
}

static_assert(markCount() <= sizeof(unsigned long) * 8, "NamedSettings keeps a bit for each mark");

void NamedSettings::name(std::string_view key)
{
    for (const KeyRow& row : recognitionTable) {
        if (row.key == key && row.mark) {
            marks_ |= 1UL << bitOf(*row.mark);
        }
    }
}

std::vector<std::string> NamedSettings::missing(const WebConfigParams& params) const
{
    std::vector<std::string> settings;
    for (const BlockRow& row : missingSettingsBlock) {
        if ((marks_ >> bitOf(row.mark) & 1UL) == 0) {
            const ComposedLine& line = *row.line;
            settings.push_back(line.value == nullptr ? std::string(line.text)
                                                     : std::string(line.text) + params.*line.value +
                                                           std::string(valueEnd));
        }
    }
    return settings;
}

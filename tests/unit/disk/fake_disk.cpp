/*
 * Keeps an in-memory tree of folders, files, links and fifos that tests build with setup calls and
 * inspect afterward with readers. The disk calls work on tables indexed by handle id: folders_
 * with parents_ for opened folders, and files_ for opened files, which are only ever appended so
 * ids stay valid. Most disk steps first pass through fault, which can return a queued error or
 * stop the run by throwing DiskStopped. Every open except openLog records its folder and name in
 * opens_.
 */
#include "disk/fake_disk.h"

#include <algorithm>

struct FakeDisk::Node {
    enum class Kind { folder, file, link, fifo };
    Kind kind = Kind::folder;
    // The transparent comparator lets find take a string_view without building a std::string
    // first.
    std::map<std::string, std::shared_ptr<Node>, std::less<>> entries;
    std::string bytes;
    unsigned mode = 0644;
    // Counts the folder entries that point at this node. addSecondName raises it, removeAt lowers
    // it, and openFound refuses any file whose count is not exactly 1.
    int names = 1;
};

namespace {

using Node = FakeDisk::Node;

// Empty parts are dropped, so leading, trailing and doubled slashes add nothing; "/a//b/" yields
// ["a", "b"], and "" yields no parts.
std::vector<std::string> partsOf(std::string_view path)
{
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (slash != 0) {
            parts.emplace_back(path.substr(0, slash));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return parts;
}

std::shared_ptr<Node> madeNode(Node::Kind kind)
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    return node;
}

}  // namespace

FakeDisk::FakeDisk() : top_(madeNode(Node::Kind::folder)) {}

// Creates any missing folders along the path and returns the last one, storing the final part in
// name. The path needs at least one part, because back() is taken on the list of parts.
std::shared_ptr<Node> FakeDisk::parentMade(std::string_view path, std::string& name)
{
    std::vector<std::string> parts = partsOf(path);
    name = parts.back();
    parts.pop_back();
    std::shared_ptr<Node> folder = top_;
    for (const std::string& part : parts) {
        // operator[] inserts a null entry for a new part, which the next lines replace with a
        // fresh folder.
        auto& entry = folder->entries[part];
        if (!entry) {
            entry = madeNode(Node::Kind::folder);
        }
        folder = entry;
    }
    return folder;
}

// Walks down from top_ and returns null when a part is missing or when the walk would pass through
// a non-folder; an empty path returns top_ itself.
std::shared_ptr<Node> FakeDisk::nodeAt(std::string_view path) const
{
    std::shared_ptr<Node> node = top_;
    for (const std::string& part : partsOf(path)) {
        if (node->kind != Node::Kind::folder) {
            return nullptr;
        }
        const auto found = node->entries.find(part);
        if (found == node->entries.end()) {
            return nullptr;
        }
        node = found->second;
    }
    return node;
}

void FakeDisk::addFolder(std::string_view path)
{
    std::string name;
    // Any existing entry with this name is replaced by a new, empty folder.
    auto& entry = parentMade(path, name)->entries[name];
    entry = madeNode(Node::Kind::folder);
}

void FakeDisk::addFile(std::string_view path, std::string_view bytes, unsigned mode)
{
    std::string name;
    auto node = madeNode(Node::Kind::file);
    node->bytes = bytes;
    node->mode = mode;
    parentMade(path, name)->entries[name] = node;
}

void FakeDisk::addLink(std::string_view path)
{
    std::string name;
    parentMade(path, name)->entries[name] = madeNode(Node::Kind::link);
}

// Lowering names means that when two names share a node, removing one lets the other be opened
// again. Note that parentMade still creates any missing folders on the way.
void FakeDisk::removeAt(std::string_view path)
{
    std::string name;
    auto& entries = parentMade(path, name)->entries;
    if (const auto found = entries.find(name); found != entries.end()) {
        --found->second->names;
        entries.erase(found);
    }
}

void FakeDisk::addFifo(std::string_view path)
{
    std::string name;
    parentMade(path, name)->entries[name] = madeNode(Node::Kind::fifo);
}

// The target must already exist. Both entries share one node, so bytes written through either name
// show through the other.
void FakeDisk::addSecondName(std::string_view path, std::string_view target)
{
    std::string name;
    auto node = nodeAt(target);
    ++node->names;
    parentMade(path, name)->entries[name] = node;
}

std::optional<std::string> FakeDisk::fileAt(std::string_view path) const
{
    const auto node = nodeAt(path);
    if (!node || node->kind != Node::Kind::file) {
        return std::nullopt;
    }
    return node->bytes;
}

unsigned FakeDisk::modeAt(std::string_view path) const
{
    const auto node = nodeAt(path);
    // A missing path reports mode 0.
    return node ? node->mode : 0;
}

bool FakeDisk::linkAt(std::string_view path) const
{
    const auto node = nodeAt(path);
    return node && node->kind == Node::Kind::link;
}

std::vector<std::string> FakeDisk::namesIn(std::string_view path) const
{
    std::vector<std::string> names;
    if (const auto node = nodeAt(path)) {
        for (const auto& entry : node->entries) {
            names.push_back(entry.first);
        }
    }
    return names;
}

namespace {

// Keys are relative to the starting folder. Folders end in "/", links and fifos end in "@", and
// both map to "". For example, folder a holding file b gives "a/" -> "" and "a/b" -> the file's
// bytes.
void listInto(const Node& folder, const std::string& prefix,
              std::map<std::string, std::string>& listing)
{
    for (const auto& [name, node] : folder.entries) {
        switch (node->kind) {
        case Node::Kind::file:
            listing[prefix + name] = node->bytes;
            break;
        case Node::Kind::folder:
            listing[prefix + name + "/"] = "";
            listInto(*node, prefix + name + "/", listing);
            break;
        default:
            listing[prefix + name + "@"] = "";
            break;
        }
    }
}

}  // namespace

std::map<std::string, std::string> FakeDisk::everythingIn(std::string_view path) const
{
    std::map<std::string, std::string> listing;
    if (const auto node = nodeAt(path); node && node->kind == Node::Kind::folder) {
        listInto(*node, "", listing);
    }
    return listing;
}

// Queues an error for the step with this name. skip lets that many matching calls pass before the
// error fires once and its entry is removed.
void FakeDisk::failStep(DiskStep step, std::string_view name, DiskError error, int skip)
{
    faults_.push_back({step, std::string(name), error, skip});
}

bool FakeDisk::allFilesClosed() const
{
    return std::none_of(files_.begin(), files_.end(),
                        [](const OpenFile& file) { return file.open; });
}

// Checks run in a fixed order: first an already stopped run, then the stopIn_ countdown, then the
// queued faults. For example, with stopIn_ at 3 the third step throws, unless that step is a
// close, in which case the step after it throws.
DiskError FakeDisk::fault(DiskStep step, std::string_view name)
{
    if (stopped_ && step != DiskStep::close) {
        throw DiskStopped{};
    }
    if (stopIn_ > 0 && --stopIn_ == 0) {
        if (step != DiskStep::close) {
            stopped_ = true;
            throw DiskStopped{};
        }
        // A close may be a destructor's, which can't throw: the run stops
        // at the next step instead.
        stopIn_ = 1;
    }
    // Entries are searched in the order they were queued. A match that is still skipping counts
    // down and the search goes on, so a later entry for the same step and name can fire on this
    // same call.
    for (auto at = faults_.begin(); at != faults_.end(); ++at) {
        if (at->step != step || at->name != name) {
            continue;
        }
        if (at->skip > 0) {
            --at->skip;
            continue;
        }
        const DiskError error = at->error;
        // The error is copied out before erase, which invalidates the iterator; that is why the
        // function returns at once.
        faults_.erase(at);
        return error;
    }
    return DiskError::none;
}

// A handle's id is its index in files_, so the newly appended entry has the last index.
FileHandle FakeDisk::hold(std::shared_ptr<Node> node, std::string_view name)
{
    files_.push_back({std::move(node), std::string(name)});
    return FileHandle(*this, File{static_cast<int>(files_.size() - 1)});
}

FakeDisk::OpenFile& FakeDisk::entryOf(File file)
{
    return files_.at(static_cast<std::size_t>(file.id));
}

const FakeDisk::OpenFile& FakeDisk::entryOf(File file) const
{
    return files_.at(static_cast<std::size_t>(file.id));
}

// Follows parents_ upward from folder until it reaches held, or reaches -1, which is stored only
// for roots. A folder counts as below itself.
bool FakeDisk::isBelow(Folder folder, Folder held) const
{
    for (int at = folder.id; at >= 0; at = parents_.at(static_cast<std::size_t>(at))) {
        if (at == held.id) {
            return true;
        }
    }
    return false;
}

Opened<Folder> FakeDisk::openRoot(const std::string& path)
{
    // Trailing slashes and backslashes are stripped, so "C:/" matches the tree entry "C:". The
    // stripped name is the one recorded and matched against queued faults.
    std::string drive = path;
    while (!drive.empty() && (drive.back() == '/' || drive.back() == '\\')) {
        drive.pop_back();
    }
    opens_.push_back({std::nullopt, drive});
    if (const DiskError error = fault(DiskStep::openRoot, drive); error != DiskError::none) {
        return {{}, error};
    }
    const auto node = nodeAt(drive);
    if (!node) {
        return {{}, DiskError::missing};
    }
    if (node->kind != Node::Kind::folder) {
        return {{}, DiskError::notFolder};
    }
    folders_.push_back(node);
    parents_.push_back(-1);
    return {{static_cast<int>(folders_.size() - 1)}, DiskError::none};
}

Opened<Folder> FakeDisk::openFolder(Folder parent, std::string_view name)
{
    opens_.push_back({parent, std::string(name)});
    if (const DiskError error = fault(DiskStep::openFolder, name); error != DiskError::none) {
        return {{}, error};
    }
    // parent.id must index folders_; at throws std::out_of_range otherwise.
    const auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    const auto found = entries.find(name);
    if (found == entries.end()) {
        return {{}, DiskError::missing};
    }
    switch (found->second->kind) {
    case Node::Kind::folder:
        folders_.push_back(found->second);
        parents_.push_back(parent.id);
        return {{static_cast<int>(folders_.size() - 1)}, DiskError::none};
    // A link is reported as such and never followed.
    case Node::Kind::link:
        return {{}, DiskError::link};
    default:
        return {{}, DiskError::notFolder};
    }
}

Opened<FileHandle> FakeDisk::openPlain(Folder parent, std::string_view name, DiskStep step)
{
    if (const DiskError error = fault(step, name); error != DiskError::none) {
        return {{}, error};
    }
    return openFound(parent, name);
}

// Runs no fault check of its own; each caller consults fault before calling it.
Opened<FileHandle> FakeDisk::openFound(Folder parent, std::string_view name)
{
    const auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    const auto found = entries.find(name);
    if (found == entries.end()) {
        return {{}, DiskError::missing};
    }
    const auto& node = found->second;
    switch (node->kind) {
    case Node::Kind::folder:
        return {{}, DiskError::folder};
    case Node::Kind::link:
        return {{}, DiskError::link};
    case Node::Kind::fifo:
        return {{}, DiskError::notPlainFile};
    case Node::Kind::file:
        break;
    }
    if (node->names != 1) {
        return {{}, DiskError::otherNames};
    }
    return {hold(node, name), DiskError::none};
}

Opened<FileHandle> FakeDisk::openConfig(Folder parent, std::string_view name)
{
    opens_.push_back({parent, std::string(name)});
    return openPlain(parent, name, DiskStep::openConfig);
}

Opened<FileHandle> FakeDisk::openExisting(Folder parent, std::string_view name)
{
    opens_.push_back({parent, std::string(name)});
    return openPlain(parent, name, DiskStep::openExisting);
}

// Creates an empty file if none exists. It refuses with held while another open entry for the same
// node holds the lock; any other node kind or shared name is rejected by openFound.
Opened<FileHandle> FakeDisk::openLock(Folder parent, std::string_view name)
{
    opens_.push_back({parent, std::string(name)});
    if (const DiskError error = fault(DiskStep::openLock, name); error != DiskError::none) {
        return {{}, error};
    }
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    if (entries.find(name) == entries.end()) {
        entries[std::string(name)] = madeNode(Node::Kind::file);
    }
    const auto node = entries.find(name)->second;
    if (node->kind == Node::Kind::file && node->names == 1 &&
        std::any_of(files_.begin(), files_.end(), [&](const OpenFile& file) {
            return file.open && file.holdsLock && file.node == node;
        })) {
        return {{}, DiskError::held};
    }
    Opened<FileHandle> opened = openFound(parent, name);
    if (opened.ok()) {
        // The mark stays on this entry until it closes, which clears open, so later openLock calls
        // see the lock only while this handle is open.
        entryOf(opened.handle.file()).holdsLock = true;
    }
    return opened;
}

// Creates a missing file as openLock does, but records nothing in opens_ and takes no lock.
Opened<FileHandle> FakeDisk::openLog(Folder parent, std::string_view name)
{
    if (const DiskError error = fault(DiskStep::openLog, name); error != DiskError::none) {
        return {{}, error};
    }
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    if (entries.find(name) == entries.end()) {
        entries[std::string(name)] = madeNode(Node::Kind::file);
    }
    return openFound(parent, name);
}

// Fails with exists if the name is present as any kind of node, folder or link included.
Opened<FileHandle> FakeDisk::createFile(Folder parent, std::string_view name)
{
    opens_.push_back({parent, std::string(name)});
    if (const DiskError error = fault(DiskStep::createFile, name); error != DiskError::none) {
        return {{}, error};
    }
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    if (entries.find(name) != entries.end()) {
        return {{}, DiskError::exists};
    }
    auto node = madeNode(Node::Kind::file);
    entries[std::string(name)] = node;
    return {hold(node, name), DiskError::none};
}

// The new file's mode comes from the config file, or 0644 when there is none. A new name consults
// fault here directly and an existing one through openPlain, so both paths check the openResult
// step. An existing file is emptied and given the mode.
Opened<FileHandle> FakeDisk::openResult(Folder parent, std::string_view name, File config)
{
    opens_.push_back({parent, std::string(name)});
    // A negative id means there is no config file to copy the mode from.
    const OpenFile* like = config.id >= 0 ? &entryOf(config) : nullptr;
    if (like != nullptr && !like->open) {
        // A closed config fails before fault is consulted or any entry is looked up.
        return {{}, DiskError::failed};
    }
    const unsigned mode = like != nullptr ? like->node->mode : 0644;
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    if (entries.find(name) == entries.end()) {
        if (const DiskError error = fault(DiskStep::openResult, name); error != DiskError::none) {
            return {{}, error};
        }
        auto node = madeNode(Node::Kind::file);
        node->mode = mode;
        entries[std::string(name)] = node;
        return {hold(node, name), DiskError::none};
    }
    Opened<FileHandle> opened = openPlain(parent, name, DiskStep::openResult);
    if (opened.ok()) {
        Node& node = *entryOf(opened.handle.file()).node;
        node.bytes.clear();
        node.mode = mode;
    }
    return opened;
}

DiskError FakeDisk::readAt(File file, std::uint64_t offset, char* bytes, std::size_t size,
                           std::size_t& got)
{
    // got is cleared first, so every error return reports zero bytes read.
    got = 0;
    const OpenFile& open = entryOf(file);
    if (const DiskError error = fault(DiskStep::read, open.name); error != DiskError::none) {
        return error;
    }
    if (!open.open) {
        return DiskError::failed;
    }
    const std::string& content = open.node->bytes;
    // The offset is clamped to the content size. With 10 bytes, offset 8 and size 5, from is 8 and
    // got is 2; with an offset past the end, got is 0.
    const std::size_t from =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset, content.size()));
    got = std::min(size, content.size() - from);
    std::copy_n(content.data() + from, got, bytes);
    return DiskError::none;
}

DiskError FakeDisk::write(File file, const char* bytes, std::size_t size)
{
    OpenFile& open = entryOf(file);
    if (const DiskError error = fault(DiskStep::write, open.name); error != DiskError::none) {
        return error;
    }
    if (!open.open) {
        return DiskError::failed;
    }
    // Writes always append, whatever was read before.
    open.node->bytes.append(bytes, size);
    return DiskError::none;
}

DiskError FakeDisk::flush(File file)
{
    const OpenFile& open = entryOf(file);
    if (const DiskError error = fault(DiskStep::flush, open.name); error != DiskError::none) {
        return error;
    }
    return open.open ? DiskError::none : DiskError::failed;
}

DiskError FakeDisk::close(File file)
{
    // Closed either way, as on a real disk; a fault only reports a failure.
    OpenFile& open = entryOf(file);
    const bool wasOpen = open.open;
    open.open = false;
    const DiskError error = fault(DiskStep::close, open.name);
    // A second close reports failed even when no fault is queued.
    return wasOpen ? error : DiskError::failed;
}

Opened<FileHandle> FakeDisk::copy(File from, Folder parent, std::string_view name)
{
    opens_.push_back({parent, std::string(name)});
    // The fault check comes before the source is checked, so a queued error wins even when the
    // source is closed.
    if (const DiskError error = fault(DiskStep::copy, name); error != DiskError::none) {
        return {{}, error};
    }
    const OpenFile& source = entryOf(from);
    if (!source.open) {
        return {{}, DiskError::failed};
    }
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    if (entries.find(name) != entries.end()) {
        return {{}, DiskError::exists};
    }
    auto node = madeNode(Node::Kind::file);
    node->bytes = source.node->bytes;
    node->mode = source.node->mode;
    entries[std::string(name)] = node;
    return {hold(node, name), DiskError::none};
}

DiskError FakeDisk::matchAccess(File file, File like)
{
    OpenFile& open = entryOf(file);
    if (const DiskError error = fault(DiskStep::matchAccess, open.name); error != DiskError::none) {
        return error;
    }
    const OpenFile& model = entryOf(like);
    if (!open.open || !model.open) {
        return DiskError::failed;
    }
    open.node->mode = model.node->mode;
    return DiskError::none;
}

// Checks that the name still refers to the very node this file holds. A different node under that
// name is reported as link.
DiskError FakeDisk::standsAt(Folder parent, File file, std::string_view name) const
{
    const auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    const OpenFile& open = entryOf(file);
    if (!open.open) {
        return DiskError::failed;
    }
    const auto found = entries.find(name);
    if (found == entries.end()) {
        return DiskError::missing;
    }
    return found->second == open.node ? DiskError::none : DiskError::link;
}

DiskError FakeDisk::rename(Folder parent, File file, std::string_view from, std::string_view to)
{
    if (const DiskError error = fault(DiskStep::rename, from); error != DiskError::none) {
        return error;
    }
    if (const DiskError error = standsAt(parent, file, from); error != DiskError::none) {
        return error;
    }
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    auto node = entries.find(from)->second;
    entries.erase(entries.find(from));
    // Any entry already at the new name is replaced.
    entries[std::string(to)] = node;
    // Updating the recorded name makes later faults for this file match on its new name.
    entryOf(file).name = to;
    return DiskError::none;
}

DiskError FakeDisk::remove(Folder parent, File file, std::string_view name)
{
    if (const DiskError error = fault(DiskStep::remove, name); error != DiskError::none) {
        return error;
    }
    if (const DiskError error = standsAt(parent, file, name); error != DiskError::none) {
        return error;
    }
    auto& entries = folders_.at(static_cast<std::size_t>(parent.id))->entries;
    entries.erase(entries.find(name));
    return DiskError::none;
}

DiskError FakeDisk::flushFolder(Folder /*folder*/)
{
    // Only the empty name is consulted, so a test targets this step with
    // failStep(DiskStep::flushFolder, "").
    return fault(DiskStep::flushFolder, "");
}

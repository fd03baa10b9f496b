#include "disk/disk.h"

// The disk of Windows: every folder and file below a drive's root is opened
// relative to the handle of the folder that holds it, never by a path and never
// through a reparse point, and each is checked by the path that Windows finds
// for the open handle before anything is read, written, renamed or removed.
// KERNEL32 has no call that opens a name relative to a folder handle, so ntdll
// is imported for NtCreateFile and the few calls that go with it.
//
// Under Wine a Unix symbolic link shows no reparse point and is followed when
// opened: the path check is the one that finds it there.

// Elsewhere this file is empty: the static checks of the other builds read
// every source of the disk, this one too.
#ifdef _WIN32

#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// ntdll's calls for a file's security descriptor, which MinGW-w64's headers
// don't declare.
extern "C" {
NTSTATUS NTAPI NtQuerySecurityObject(HANDLE object, SECURITY_INFORMATION wanted,
                                     PSECURITY_DESCRIPTOR descriptor, ULONG length,
                                     PULONG lengthNeeded);
NTSTATUS NTAPI NtSetSecurityObject(HANDLE object, SECURITY_INFORMATION given,
                                   PSECURITY_DESCRIPTOR descriptor);
}

namespace {

// Others may read and write what the run holds open, but nobody may rename or
// remove it meanwhile.
constexpr ULONG shareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The lock file is opened without sharing: while a run holds it, nobody else
// may open, rename or remove it.
constexpr ULONG noSharing = 0;

// A folder is held to open names in it, and to read its final path.
constexpr ACCESS_MASK folderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// A Unix socket that Windows 10 makes in a folder is a reparse point of its
// own kind: not a link, but no file either.
constexpr DWORD socketTag = 0x80000023;

// The longest name that a folder of NTFS holds.
constexpr std::size_t longestName = 255;

// The most bytes handed to one ReadFile or WriteFile, whose counts are 32 bits.
constexpr DWORD largestTransfer = DWORD{1} << 30;

// `text`, in UTF-8, as Windows takes it; empty when it is no UTF-8.
std::wstring wideText(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

// `name` as NtCreateFile takes it, one name in one folder; empty when no entry
// of a folder can have it. A separator would reach past the folder without
// the checks of each level, a colon would name a stream of a file.
std::wstring wideName(std::string_view name)
{
    std::wstring wide = wideText(name);
    const bool oneName = wide != L"." && wide != L".." && wide.size() <= longestName &&
                         std::none_of(wide.begin(), wide.end(), [](wchar_t c) {
                             return c < L' ' || c == L'\\' || c == L'/' || c == L':';
                         });
    return oneName ? wide : std::wstring();
}

// The path that Windows finds for an open handle, after every link and
// mapping on the way; empty when it can't tell.
std::wstring finalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        // Too small a buffer gives the length needed, with the terminator.
        const bool fits = length < path.size();
        path.resize(length);
        if (fits) {
            return path;
        }
    }
}

// Whether `finalPath`, of an open handle, is the folder's final path and the
// name: nothing on the way led elsewhere. Names are compared as Windows
// compares them, ignoring case.
bool standsAs(const std::wstring& finalPath, std::wstring folderPath, const std::wstring& name)
{
    if (finalPath.empty() || folderPath.empty()) {
        return false;
    }
    // A drive's root ends in a backslash already.
    if (folderPath.back() != L'\\') {
        folderPath += L'\\';
    }
    folderPath += name;
    return CompareStringOrdinal(finalPath.data(), static_cast<int>(finalPath.size()),
                                folderPath.data(), static_cast<int>(folderPath.size()),
                                TRUE) == CSTR_EQUAL;
}

// An open handle, closed when it goes out of scope, so that a step that
// fails halfway lets go of what it opened by returning. It can be moved, not
// copied. The disk keeps the handle of every folder and file that it hands
// out, and closes a file's when its `FileHandle` is closed.
class OwnedHandle {
public:
    OwnedHandle() = default;
    // CreateFileW's INVALID_HANDLE_VALUE is taken as no handle.
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle)
    {
    }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { close(); }

    bool isOpen() const { return handle_ != nullptr; }
    HANDLE get() const { return handle_; }

    // Closes it now; false when Windows reports that closing failed. The
    // handle is gone either way.
    bool close()
    {
        const HANDLE handle = std::exchange(handle_, nullptr);
        return handle == nullptr || CloseHandle(handle);
    }

private:
    HANDLE handle_ = nullptr;
};

// A handle that NtCreateFile gave, or why it gave none.
struct NtOpened {
    OwnedHandle handle;
    NTSTATUS status = STATUS_SUCCESS;
    bool ok() const { return NT_SUCCESS(status); }
};

// Opens `name` in `folder`, never through a reparse point at the name.
NtOpened openIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                ULONG options, PSECURITY_DESCRIPTOR security = nullptr,
                ULONG share = shareReadWrite)
{
    UNICODE_STRING objectName{};
    objectName.Buffer = const_cast<PWSTR>(name.c_str());
    objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    // The server of a named pipe at the name may learn who opens it, but may
    // never act as them.
    SECURITY_QUALITY_OF_SERVICE quality{};
    quality.Length = sizeof quality;
    quality.ImpersonationLevel = SecurityIdentification;
    quality.ContextTrackingMode = SECURITY_STATIC_TRACKING;
    quality.EffectiveOnly = FALSE;
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = folder;
    attributes.ObjectName = &objectName;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    attributes.SecurityDescriptor = security;
    attributes.SecurityQualityOfService = &quality;
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    NtOpened opened;
    opened.status = NtCreateFile(
        &handle, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (opened.ok()) {
        opened.handle = OwnedHandle(handle);
    }
    return opened;
}

// Why opening an existing name failed, as NtCreateFile tells.
DiskError errorOfStatus(NTSTATUS status)
{
    switch (status) {
    case STATUS_OBJECT_NAME_NOT_FOUND:
    case STATUS_OBJECT_PATH_NOT_FOUND:
    case STATUS_OBJECT_NAME_INVALID:
        return DiskError::missing;
    // Wine's answer for a symbolic link that leads nowhere.
    case STATUS_NO_SUCH_FILE:
    case STATUS_STOPPED_ON_SYMLINK:
    case STATUS_REPARSE_POINT_NOT_RESOLVED:
        return DiskError::link;
    case STATUS_NOT_A_DIRECTORY:
        return DiskError::notFolder;
    case STATUS_FILE_IS_A_DIRECTORY:
        return DiskError::folder;
    // Wine's answer for a Unix socket, which can't be opened.
    case STATUS_NO_SUCH_DEVICE:
        return DiskError::notPlainFile;
    case STATUS_DISK_FULL:
        return DiskError::failed;
    default:
        // No permission, the read-only attribute, another program holding
        // the file without sharing it, a file pending deletion.
        return DiskError::denied;
    }
}

// Why creating a new file failed.
DiskError errorOfCreate(NTSTATUS status)
{
    // A file that is removed but still open elsewhere keeps its name until
    // it is closed.
    if (status == STATUS_OBJECT_NAME_COLLISION || status == STATUS_DELETE_PENDING) {
        return DiskError::exists;
    }
    return errorOfStatus(status);
}

// Why a handle is not a folder or file of its own: a reparse point, or a
// socket. `none` when it is neither.
DiskError errorOfReparse(const FILE_ATTRIBUTE_TAG_INFO& tag)
{
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return DiskError::none;
    }
    return tag.ReparseTag == socketTag ? DiskError::notPlainFile : DiskError::link;
}

// Why opening `name` in `folder` failed with `status`. Where a folder was
// looked for and a file stands, or the other way round, a reparse point there
// is named as what it is; only its attributes are read for that.
DiskError errorOfOpen(HANDLE folder, const std::wstring& name, NTSTATUS status)
{
    const DiskError found = errorOfStatus(status);
    if (found != DiskError::notFolder && found != DiskError::folder) {
        return found;
    }
    const NtOpened opened = openIn(folder, name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_OPEN, 0);
    if (!opened.ok()) {
        return found;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool read =
        GetFileInformationByHandleEx(opened.handle.get(), FileAttributeTagInfo, &tag, sizeof tag);
    return read && errorOfReparse(tag) != DiskError::none ? errorOfReparse(tag) : found;
}

// Why opening a drive's root failed, as CreateFileW tells.
DiskError errorOfRootOpen(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_NOT_READY:
        return DiskError::missing;
    case ERROR_DIRECTORY:
        return DiskError::notFolder;
    default:
        return DiskError::denied;
    }
}

// Why the open `file` can't be taken as a configuration or result file, which
// stands in the folder of final path `folderPath` as `name`: it must be a file
// on a disk (not a pipe or a device), no reparse point, reached by no link on
// the way, and have one name.
DiskError errorOfFile(HANDLE file, const std::wstring& folderPath, const std::wstring& name)
{
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return DiskError::notPlainFile;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) {
        return DiskError::denied;
    }
    if (const DiskError error = errorOfReparse(tag); error != DiskError::none) {
        return error;
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return DiskError::folder;
    }
    if (!standsAs(finalPathOf(file), folderPath, name)) {
        return DiskError::link;
    }
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        return DiskError::denied;
    }
    return standard.NumberOfLinks == 1 ? DiskError::none : DiskError::otherNames;
}

// Makes a file's access list, as read from it, one to give to another file as
// that file's own: protected, so that the new file's folder adds nothing to
// it, and its entries no longer marked as inherited from a folder that did not
// give them.
void makeOwn(std::vector<unsigned char>& descriptor)
{
    auto* header = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(descriptor.data());
    header->Control |= SE_DACL_PROTECTED;
    if ((header->Control & SE_DACL_PRESENT) == 0 || header->Dacl == 0 ||
        header->Dacl + sizeof(ACL) > descriptor.size()) {
        return;
    }
    const auto* list = reinterpret_cast<const ACL*>(descriptor.data() + header->Dacl);
    std::size_t offset = header->Dacl + sizeof(ACL);
    for (WORD entry = 0; entry < list->AceCount; ++entry) {
        if (offset + sizeof(ACE_HEADER) > descriptor.size()) {
            return;
        }
        auto* ace = reinterpret_cast<ACE_HEADER*>(descriptor.data() + offset);
        ace->AceFlags &= static_cast<BYTE>(~INHERITED_ACE);
        if (ace->AceSize == 0) {
            return;
        }
        offset += ace->AceSize;
    }
}

// The access list (DACL) of an open file as a self-relative security
// descriptor, made the file's own (see makeOwn); empty when it can't be read.
std::vector<unsigned char> accessListOf(HANDLE file)
{
    std::vector<unsigned char> descriptor(512);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status =
            NtQuerySecurityObject(file, DACL_SECURITY_INFORMATION, descriptor.data(),
                                  static_cast<ULONG>(descriptor.size()), &needed);
        if (NT_SUCCESS(status)) {
            break;
        }
        if (status != STATUS_BUFFER_TOO_SMALL || needed <= descriptor.size()) {
            return {};
        }
        descriptor.resize(needed);
    }
    makeOwn(descriptor);
    return descriptor;
}

// Cuts an open file to no bytes at all, and puts its position at the start.
bool truncate(HANDLE file)
{
    FILE_END_OF_FILE_INFO end{};
    return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) &&
           SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
}

// Writes every byte, or fails: a write that reports fewer bytes than it was
// given (a full disk, a file size limit under Wine) is a failed write.
bool writeAll(HANDLE file, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, largestTransfer));
        DWORD written = 0;
        if (!WriteFile(file, bytes, part, &written, nullptr) || written != part) {
            return false;
        }
        bytes += part;
        size -= part;
    }
    return true;
}

// Reads up to `size` bytes of `file` from its byte `offset`; `got` is 0 at
// the end. A handle opened for synchronous reads and writes, as every file of
// the disk is, has its position moved past the bytes read.
bool readBytesAt(HANDLE file, std::uint64_t offset, char* bytes, std::size_t size, std::size_t& got)
{
    got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    if (!ReadFile(file, bytes, static_cast<DWORD>(std::min<std::size_t>(size, largestTransfer)),
                  &count, &at)) {
        // A read that starts at or past the end fails so.
        return GetLastError() == ERROR_HANDLE_EOF;
    }
    got = count;
    return true;
}

// Copies every byte of `from`, from its first, to `to`.
bool copyBytes(HANDLE from, HANDLE to)
{
    std::vector<char> buffer(copyChunkSize);
    std::uint64_t offset = 0;
    for (;;) {
        std::size_t got = 0;
        if (!readBytesAt(from, offset, buffer.data(), buffer.size(), got)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(to, buffer.data(), got)) {
            return false;
        }
        offset += got;
    }
}

// A step that only succeeds or fails.
DiskError failedUnless(bool succeeded)
{
    return succeeded ? DiskError::none : DiskError::failed;
}

// Opens the file `name` in `folder`, or creates it where nothing stands; a
// second time when another program created it between the two. A new file
// is made only where no name stands: a link whose target is missing gets
// none made at its target, as Wine would make where a Unix link stands.
NtOpened openOrCreate(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share)
{
    NtOpened opened;
    for (int attempt = 0; attempt < 2; ++attempt) {
        opened = openIn(folder, name, access, FILE_OPEN, FILE_NON_DIRECTORY_FILE, nullptr, share);
        if (opened.status != STATUS_OBJECT_NAME_NOT_FOUND) {
            return opened;
        }
        opened = openIn(folder, name, access, FILE_CREATE, FILE_NON_DIRECTORY_FILE, nullptr, share);
        if (opened.status != STATUS_OBJECT_NAME_COLLISION) {
            return opened;
        }
    }
    return opened;
}

// Opens the lock file `name` in `folder` without sharing, or creates it.
NtOpened openLockFile(HANDLE folder, const std::wstring& name)
{
    return openOrCreate(folder, name, GENERIC_READ | GENERIC_WRITE, noSharing);
}

// Marks an open file to be removed. Since Windows 10 its name goes at once,
// as on POSIX systems; before, when the last handle to it is closed.
bool markRemoved(HANDLE file)
{
    // FileDispositionInformationEx and its flags, which MinGW-w64's winternl.h
    // lacks: remove the name at once, even while others hold the file open.
    constexpr auto dispositionEx = static_cast<FILE_INFORMATION_CLASS>(64);
    constexpr ULONG removeAtOnce = 0x1 | 0x2;
    IO_STATUS_BLOCK io{};
    ULONG flags = removeAtOnce;
    if (NT_SUCCESS(NtSetInformationFile(file, &io, &flags, sizeof flags, dispositionEx))) {
        return true;
    }
    FILE_DISPOSITION_INFORMATION classic{};
    classic.DoDeleteFile = TRUE;
    return NT_SUCCESS(
        NtSetInformationFile(file, &io, &classic, sizeof classic, FileDispositionInformation));
}

class WindowsDisk : public Disk {
public:
    WindowsDisk() = default;
    WindowsDisk(const WindowsDisk&) = delete;
    WindowsDisk& operator=(const WindowsDisk&) = delete;

    Opened<Folder> openRoot(const std::string& path) override
    {
        // No reparse point check here: a drive letter may be mapped anywhere.
        const std::wstring widePath = wideText(path);
        OwnedHandle root(widePath.empty()
                             ? INVALID_HANDLE_VALUE
                             : CreateFileW(widePath.c_str(), folderAccess, shareReadWrite, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!root.isOpen()) {
            return {{}, errorOfRootOpen(widePath.empty() ? ERROR_INVALID_NAME : GetLastError())};
        }
        FILE_ATTRIBUTE_TAG_INFO tag{};
        std::wstring finalPath;
        DiskError error = DiskError::none;
        if (!GetFileInformationByHandleEx(root.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
            error = DiskError::denied;
        } else if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            error = DiskError::notFolder;
        } else {
            finalPath = finalPathOf(root.get());
            error = finalPath.empty() ? DiskError::denied : DiskError::none;
        }
        if (error != DiskError::none) {
            return {{}, error};
        }
        return {{keep(std::move(root), std::move(finalPath), true)}, DiskError::none};
    }

    Opened<Folder> openFolder(Folder parent, std::string_view name) override
    {
        const Entry* folder = folderEntry(parent);
        const std::wstring wide = wideName(name);
        if (folder == nullptr || wide.empty()) {
            return {{}, folder == nullptr ? DiskError::failed : DiskError::missing};
        }
        NtOpened opened =
            openIn(folder->handle.get(), wide, folderAccess, FILE_OPEN, FILE_DIRECTORY_FILE);
        if (!opened.ok()) {
            return {{}, errorOfOpen(folder->handle.get(), wide, opened.status)};
        }
        FILE_ATTRIBUTE_TAG_INFO tag{};
        DiskError error = DiskError::none;
        if (!GetFileInformationByHandleEx(opened.handle.get(), FileAttributeTagInfo, &tag,
                                          sizeof tag)) {
            error = DiskError::denied;
        } else if (errorOfReparse(tag) != DiskError::none) {
            error = DiskError::link;
        }
        std::wstring finalPath = finalPathOf(opened.handle.get());
        if (error == DiskError::none && !standsAs(finalPath, folder->finalPath, wide)) {
            error = DiskError::link;
        }
        if (error != DiskError::none) {
            return {{}, error};
        }
        return {{keep(std::move(opened.handle), std::move(finalPath), true)}, DiskError::none};
    }

    Opened<FileHandle> openConfig(Folder parent, std::string_view name) override
    {
        // Write access is asked for, though nothing is written: a file that
        // may not be changed is not patched.
        return owned(openPlainFile(parent, name, GENERIC_READ | GENERIC_WRITE));
    }

    Opened<FileHandle> openExisting(Folder parent, std::string_view name) override
    {
        // Read control, to give its access list to a copy.
        return owned(openPlainFile(parent, name, GENERIC_READ | DELETE | READ_CONTROL));
    }

    Opened<FileHandle> openLock(Folder parent, std::string_view name) override
    {
        const Entry* folder = folderEntry(parent);
        const std::wstring wide = wideName(name);
        if (folder == nullptr || wide.empty()) {
            return {{}, folder == nullptr ? DiskError::failed : DiskError::missing};
        }
        NtOpened opened = openLockFile(folder->handle.get(), wide);
        if (opened.status == STATUS_SHARING_VIOLATION) {
            return {{}, DiskError::held};
        }
        if (!opened.ok()) {
            return {{},
                    opened.status == STATUS_OBJECT_NAME_COLLISION
                        ? DiskError::exists
                        : errorOfOpen(folder->handle.get(), wide, opened.status)};
        }
        const DiskError error = errorOfFile(opened.handle.get(), folder->finalPath, wide);
        if (error != DiskError::none) {
            return {{}, error};
        }
        return owned({{keep(std::move(opened.handle), {}, false)}, DiskError::none});
    }

    Opened<FileHandle> openLog(Folder parent, std::string_view name) override
    {
        const Entry* folder = folderEntry(parent);
        const std::wstring wide = wideName(name);
        if (folder == nullptr || wide.empty()) {
            return {{}, folder == nullptr ? DiskError::failed : DiskError::missing};
        }
        // Append data alone: every write goes to the end of the file.
        constexpr ACCESS_MASK access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
        NtOpened opened = openOrCreate(folder->handle.get(), wide, access, shareReadWrite);
        if (!opened.ok()) {
            // A name that stands twice without a file behind it is a link.
            return {{},
                    opened.status == STATUS_OBJECT_NAME_COLLISION
                        ? DiskError::link
                        : errorOfOpen(folder->handle.get(), wide, opened.status)};
        }
        const DiskError error = errorOfFile(opened.handle.get(), folder->finalPath, wide);
        if (error != DiskError::none) {
            return {{}, error};
        }
        return owned({{keep(std::move(opened.handle), {}, false)}, DiskError::none});
    }

    Opened<FileHandle> createFile(Folder parent, std::string_view name) override
    {
        const std::wstring wide = wideName(name);
        if (folderEntry(parent) == nullptr) {
            return {{}, DiskError::failed};
        }
        if (wide.empty()) {
            return {{}, DiskError::missing};
        }
        // The folder's own access list, as for any new file there.
        std::vector<unsigned char> folderDefault;
        return owned(create(parent, wide, folderDefault));
    }

    Opened<FileHandle> openResult(Folder parent, std::string_view name, File config) override
    {
        const Entry* folder = folderEntry(parent);
        const std::wstring wide = wideName(name);
        const bool likeConfig = config.id >= 0;
        const HANDLE configHandle = likeConfig ? fileHandle(config) : nullptr;
        if (folder == nullptr || (likeConfig && configHandle == nullptr)) {
            return {{}, DiskError::failed};
        }
        if (wide.empty()) {
            return {{}, DiskError::missing};
        }
        std::vector<unsigned char> accessList;
        if (likeConfig) {
            accessList = accessListOf(configHandle);
            if (accessList.empty()) {
                return {{}, DiskError::denied};
            }
        }
        // An earlier result takes its configuration's access list too, so
        // that it is never readable by more than its configuration.
        const ACCESS_MASK access =
            GENERIC_READ | GENERIC_WRITE | DELETE | (likeConfig ? WRITE_DAC : 0);
        NtOpened opened =
            openIn(folder->handle.get(), wide, access, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
        if (opened.status == STATUS_OBJECT_NAME_NOT_FOUND) {
            return owned(create(parent, wide, accessList));
        }
        if (!opened.ok()) {
            // A file pending deletion keeps its name until it is closed, and
            // no new file can be made there meanwhile.
            return {{},
                    opened.status == STATUS_DELETE_PENDING
                        ? DiskError::exists
                        : errorOfOpen(folder->handle.get(), wide, opened.status)};
        }
        const HANDLE earlier = opened.handle.get();
        DiskError error = errorOfFile(earlier, folder->finalPath, wide);
        if (error == DiskError::none &&
            ((likeConfig && !NT_SUCCESS(NtSetSecurityObject(earlier, DACL_SECURITY_INFORMATION,
                                                            accessList.data()))) ||
             !truncate(earlier))) {
            error = DiskError::denied;
        }
        if (error != DiskError::none) {
            return {{}, error};
        }
        return owned({{keep(std::move(opened.handle), {}, false)}, DiskError::none});
    }

    DiskError readAt(File file, std::uint64_t offset, char* bytes, std::size_t size,
                     std::size_t& got) override
    {
        got = 0;
        const HANDLE handle = fileHandle(file);
        return failedUnless(handle != nullptr && readBytesAt(handle, offset, bytes, size, got));
    }

    DiskError write(File file, const char* bytes, std::size_t size) override
    {
        const HANDLE handle = fileHandle(file);
        return failedUnless(handle != nullptr && writeAll(handle, bytes, size));
    }

    DiskError flush(File file) override
    {
        const HANDLE handle = fileHandle(file);
        return failedUnless(handle != nullptr && FlushFileBuffers(handle));
    }

    DiskError close(File file) override
    {
        if (fileHandle(file) == nullptr) {
            return DiskError::failed;
        }
        return failedUnless(entries_[static_cast<std::size_t>(file.id)].handle.close());
    }

    Opened<FileHandle> copy(File from, Folder parent, std::string_view name) override
    {
        const HANDLE source = fileHandle(from);
        const std::wstring wide = wideName(name);
        if (source == nullptr || folderEntry(parent) == nullptr) {
            return {{}, DiskError::failed};
        }
        if (wide.empty()) {
            return {{}, DiskError::missing};
        }
        std::vector<unsigned char> accessList = accessListOf(source);
        if (accessList.empty()) {
            return {{}, DiskError::denied};
        }
        Opened<FileHandle> made = owned(create(parent, wide, accessList));
        if (!made.ok()) {
            return made;
        }
        const HANDLE copied = fileHandle(made.handle.file());
        if (!copyBytes(source, copied)) {
            // A copy that is not whole is taken away again: marked to be
            // removed, then closed with its handle.
            markRemoved(copied);
            return {{}, DiskError::failed};
        }
        return made;
    }

    DiskError matchAccess(File file, File like) override
    {
        // The file already has the access list of the file it is made for,
        // given when it was made as a copy or a result, or opened as a
        // result. Its owner stays the account that runs the program: Windows
        // lets no one give a file away to another owner without the
        // privilege to restore files.
        return fileHandle(file) != nullptr && fileHandle(like) != nullptr ? DiskError::none
                                                                          : DiskError::failed;
    }

    DiskError rename(Folder parent, File file, std::string_view from, std::string_view to) override
    {
        const Entry* folder = folderEntry(parent);
        const HANDLE handle = fileHandle(file);
        const std::wstring wideFrom = wideName(from);
        const std::wstring wideTo = wideName(to);
        if (folder == nullptr || handle == nullptr || wideFrom.empty() || wideTo.empty()) {
            return DiskError::failed;
        }
        if (const DiskError error = errorOfStanding(handle, *folder, wideFrom);
            error != DiskError::none) {
            return error;
        }
        // The new name is given relative to the held folder, as NtCreateFile
        // takes one. KERNEL32's SetFileInformationByHandle is not used for
        // it: Wine's refuses a name relative to a folder handle.
        const std::size_t nameBytes = wideTo.size() * sizeof(wchar_t);
        std::vector<unsigned char> request(offsetof(FILE_RENAME_INFORMATION, FileName) + nameBytes);
        auto* renaming = reinterpret_cast<FILE_RENAME_INFORMATION*>(request.data());
        renaming->ReplaceIfExists = TRUE;
        renaming->RootDirectory = folder->handle.get();
        renaming->FileNameLength = static_cast<ULONG>(nameBytes);
        std::memcpy(request.data() + offsetof(FILE_RENAME_INFORMATION, FileName), wideTo.data(),
                    nameBytes);
        IO_STATUS_BLOCK io{};
        const NTSTATUS status = NtSetInformationFile(
            handle, &io, request.data(), static_cast<ULONG>(request.size()), FileRenameInformation);
        return NT_SUCCESS(status) ? DiskError::none : DiskError::failed;
    }

    DiskError remove(Folder parent, File file, std::string_view name) override
    {
        // By the handle only: under Wine, DeleteFileW on a link removes what
        // it leads to.
        const Entry* folder = folderEntry(parent);
        const HANDLE handle = fileHandle(file);
        const std::wstring wide = wideName(name);
        if (folder == nullptr || handle == nullptr || wide.empty()) {
            return DiskError::failed;
        }
        if (const DiskError error = errorOfStanding(handle, *folder, wide);
            error != DiskError::none) {
            return error;
        }
        return markRemoved(handle) ? DiskError::none : DiskError::failed;
    }

    DiskError flushFolder(Folder folder) override
    {
        const Entry* entry = folderEntry(folder);
        if (entry == nullptr) {
            return DiskError::failed;
        }
        // Windows flushes a folder only through a handle with write access,
        // which the held folders, opened to list them, don't have; NTFS
        // commits a folder's names to its own log by itself. So the flush is
        // tried, and where it can't be done that is no failure.
        FlushFileBuffers(entry->handle.get());
        return DiskError::none;
    }

private:
    // A folder or file that the disk holds open. A folder keeps its final
    // path, which the names opened in it are checked against. A file's
    // handle is closed when its `FileHandle` is, which the run destroys
    // before the disk; a folder's, or a file's still open, with the disk.
    struct Entry {
        OwnedHandle handle;
        std::wstring finalPath;
        bool folder = false;
    };

    int keep(OwnedHandle handle, std::wstring finalPath, bool folder)
    {
        entries_.push_back({std::move(handle), std::move(finalPath), folder});
        return static_cast<int>(entries_.size() - 1);
    }

    // The file that an open gave, owned from here on by a handle that closes
    // it through this disk.
    Opened<FileHandle> owned(const Opened<File>& opened)
    {
        if (!opened.ok()) {
            return {{}, opened.error};
        }
        return {FileHandle(*this, opened.handle), DiskError::none};
    }

    const Entry* folderEntry(Folder folder) const
    {
        const Entry* entry = entryOf(folder.id);
        return entry != nullptr && entry->folder ? entry : nullptr;
    }

    HANDLE fileHandle(File file) const
    {
        const Entry* entry = entryOf(file.id);
        return entry != nullptr && !entry->folder ? entry->handle.get() : nullptr;
    }

    const Entry* entryOf(int id) const
    {
        if (id < 0 || static_cast<std::size_t>(id) >= entries_.size() ||
            !entries_[static_cast<std::size_t>(id)].handle.isOpen()) {
            return nullptr;
        }
        return &entries_[static_cast<std::size_t>(id)];
    }

    // Why the open `file` is not what stands at `name` in `folder`, where it
    // is to be renamed or removed: its final path says it stands elsewhere
    // now, or another file stands at the name. Under Wine a Unix program may
    // have moved the file and put a link at its name, and Wine still gives
    // the name that the file was opened by: the second check finds that.
    static DiskError errorOfStanding(HANDLE file, const Entry& folder, const std::wstring& name)
    {
        if (!standsAs(finalPathOf(file), folder.finalPath, name)) {
            return DiskError::link;
        }
        const NtOpened named =
            openIn(folder.handle.get(), name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_OPEN, 0);
        if (!named.ok()) {
            return errorOfOpen(folder.handle.get(), name, named.status);
        }
        BY_HANDLE_FILE_INFORMATION open{};
        BY_HANDLE_FILE_INFORMATION there{};
        const bool same = GetFileInformationByHandle(file, &open) &&
                          GetFileInformationByHandle(named.handle.get(), &there) &&
                          open.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
                          open.nFileIndexHigh == there.nFileIndexHigh &&
                          open.nFileIndexLow == there.nFileIndexLow;
        return same ? DiskError::none : DiskError::link;
    }

    Opened<File> openPlainFile(Folder parent, std::string_view name, ACCESS_MASK access)
    {
        const Entry* folder = folderEntry(parent);
        const std::wstring wide = wideName(name);
        if (folder == nullptr || wide.empty()) {
            return {{}, folder == nullptr ? DiskError::failed : DiskError::missing};
        }
        NtOpened opened =
            openIn(folder->handle.get(), wide, access, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
        if (!opened.ok()) {
            return {{}, errorOfOpen(folder->handle.get(), wide, opened.status)};
        }
        const DiskError error = errorOfFile(opened.handle.get(), folder->finalPath, wide);
        if (error != DiskError::none) {
            return {{}, error};
        }
        return {{keep(std::move(opened.handle), {}, false)}, DiskError::none};
    }

    // Creates the new file `name` in `parent`, exclusively, with the access
    // list `accessList` (Windows' default for the folder when empty), open
    // for reading, writing, and to be renamed or removed.
    Opened<File> create(Folder parent, const std::wstring& name,
                        std::vector<unsigned char>& accessList)
    {
        const Entry* folder = folderEntry(parent);
        NtOpened made =
            openIn(folder->handle.get(), name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_CREATE,
                   FILE_NON_DIRECTORY_FILE, accessList.empty() ? nullptr : accessList.data());
        if (!made.ok()) {
            return {{}, errorOfCreate(made.status)};
        }
        if (!standsAs(finalPathOf(made.handle.get()), folder->finalPath, name)) {
            // Taken away again: marked to be removed, then closed.
            markRemoved(made.handle.get());
            return {{}, DiskError::link};
        }
        return {{keep(std::move(made.handle), {}, false)}, DiskError::none};
    }

    // A deque, so that an entry stays where it is while others are added.
    std::deque<Entry> entries_;
};

}  // namespace

std::unique_ptr<Disk> platformDisk()
{
    return std::make_unique<WindowsDisk>();
}

#endif

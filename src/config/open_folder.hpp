#pragma once
// OpenFolder: a folder held open as a descriptor, and every file the server reads, serves,
// copies, moves or deletes for a record or a shared folder reached beneath it, never by
// its path again. The one rule for those files, and its only home.
//
// Why a descriptor: a path is a question asked again at every use. A folder of media, logs
// or backups is written by the station's users (and by anyone with a share of it), who can
// swap a file or a folder for a symbolic link between the moment the server checks a name
// and the moment it opens it; a check on a name is then a check on another file. Held open,
// the folder stays the folder that was checked, however its name is moved, and a name looked
// up beneath it cannot leave it:
//
// - Every lookup beneath a folder goes through openat2 with RESOLVE_BENEATH and
//   RESOLVE_NO_SYMLINKS: no component may be a link (the last one included), none may be
//   "..", and an absolute path is refused. A kernel without openat2 (ENOSYS) gets the same
//   rule from a walk that opens one component at a time with O_NOFOLLOW.
// - What is checked is what is used: a file is opened once, and the caller reads, serves or
//   copies that descriptor (OpenedFile); it never names the path to anyone again.
// - Files are made beneath a folder's descriptor only: created exclusively and never through
//   a link (create_file), or rewritten atomically (a temporary created with O_EXCL and
//   O_NOFOLLOW in the folder, renamed over the name with renameat), moved with renameat and
//   removed with unlinkat, each on one name of that folder.
//
// Which folders are trusted: the administrator's. A folder the configuration or the command
// line gives (the shared folder, the server's root, its temporary folder) is opened with
// open_root, links on its way followed: the administrator lays the disk out as they like. A
// folder that a record, the database or the shared folder names (a media source, a
// channel's media folder) is opened with open_named: the folders above it are the disk's
// layout, but the folder itself must not be a link, since anyone who may write beside it
// could plant one. Everything below either kind is looked up with the rule above. A folder
// of the shared folder ("Log", "Data/Database/Backup") is opened beneath the shared
// folder's descriptor, so none of its components may be a link.
//
// Failures are ConfigError values: a link met or a path that would leave the folder is
// ConfigError::Kind::Outside ("{path}: è un collegamento o porta fuori dalla sua cartella"),
// a missing file or folder Io with ENOENT (missing() says so), anything else Io with the
// system's text. Callers that already tell users why a path is refused keep their own text.

#include "config/config_error.hpp"
#include "config/files.hpp"
#include "domain/result.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::config {

// A descriptor of this process, closed when the value goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and answers close's errno (0 for none), which can be the first sign of a
    // failed write on a network file system.
    int close();

private:
    int fd_ = -1;
};

// A regular file opened for reading beneath a folder: the descriptor the server checked,
// which is the one it reads. Reads use pread, so that holders on several threads never
// share an offset.
class OpenedFile {
public:
    OpenedFile(Descriptor fd, std::uint64_t size, std::string path)
        : fd_(std::move(fd)), size_(size), path_(std::move(path)) {}

    int fd() const { return fd_.get(); }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // The path it was opened by, for messages only: never opened again.
    const std::string& path() const { return path_; }
    // Hands the descriptor to the caller, who closes it.
    int release() { return fd_.release(); }

    // The size and modification time as they are now (fstat).
    ConfigResult<struct stat> status() const;
    // Up to `length` bytes from `offset` (fewer at the file's end).
    ConfigResult<std::string> read_range(std::uint64_t offset, std::uint64_t length) const;
    // The whole file; a file of more than `max_bytes` is ConfigError::TooLarge.
    ConfigResult<std::string> read_whole(std::uint64_t max_bytes) const;
    // The last `max_bytes` bytes, and whether bytes before them were left out (FileEnd).
    ConfigResult<FileEnd> read_end(std::uint64_t max_bytes) const;

private:
    Descriptor fd_;
    std::uint64_t size_ = 0;
    std::string path_;
};

// What a folder holds under one name, the entry itself looked at (a link is a link).
struct FolderEntry {
    std::string name;
    enum class Kind : std::uint8_t { File, Folder, Link, Other } kind = Kind::Other;
};

struct FolderAndName;

class OpenFolder {
public:
    // The administrator's folder: links on its path are followed.
    static ConfigResult<OpenFolder> open_root(const std::filesystem::path& path);
    // A folder a record, the database or the shared folder names by a whole path: the
    // folders above it are followed, the folder itself must not be a link (Outside).
    static ConfigResult<OpenFolder> open_named(const std::filesystem::path& path);

    OpenFolder(OpenFolder&&) noexcept = default;
    OpenFolder& operator=(OpenFolder&&) noexcept = default;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() = default;

    // The folder's path as it was opened, for messages and for the names users see.
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_.get(); }
    // A second descriptor of the same folder.
    ConfigResult<OpenFolder> duplicate() const;

    // A folder beneath this one ("a/b"; "" is this folder itself).
    ConfigResult<OpenFolder> folder(std::string_view relative) const;
    // The same, the missing folders on the way made first (mode less the umask).
    ConfigResult<OpenFolder> make_folders(std::string_view relative, unsigned mode = 0777) const;
    // A regular file beneath this folder opened for reading; none when it does not exist (a
    // missing folder on the way included). A FIFO or a device where a file is expected is
    // refused (Io EINVAL) without waiting for a writer.
    ConfigResult<std::optional<OpenedFile>> open_file(std::string_view relative) const;
    // The whole of a regular file beneath this folder, as open_file opens it and read_whole
    // reads it: none when it does not exist, ConfigError::TooLarge past `max_bytes`.
    ConfigResult<std::optional<std::string>> read_whole_file(std::string_view relative, std::uint64_t max_bytes) const;
    // The folder that holds the entry at `relative` ("a/b.txt": the folder "a" and the name
    // "b.txt"), so that the entry is made, renamed or removed under its one name there; the
    // missing folders on the way made first when `make`. Outside for a path without a name
    // (empty, ending in '/', ".", "..").
    ConfigResult<FolderAndName> parent_of(std::string_view relative, bool make = false) const;
    // The entry itself under that path (a link is reported as a link, never followed); none
    // when it does not exist.
    ConfigResult<std::optional<struct stat>> status(std::string_view relative) const;
    // The entries of this folder, "." and ".." left out, in the order the system lists them.
    ConfigResult<std::vector<FolderEntry>> entries() const;

    // A new file under one name of this folder, created exclusively (nothing may stand at
    // the name, a link included), open for writing, with `mode` less the umask.
    ConfigResult<Descriptor> create_file(std::string_view name, unsigned mode = 0666) const;
    // Replaces the file under one name of this folder as write_file_atomically does.
    ConfigResult<void> write_atomically(std::string_view name, std::string_view bytes) const;
    // Moves the entry `from` of this folder to `to` of `target` (renameat). With `replace`
    // false an entry standing at `to` is never replaced (Io EEXIST). Across file systems Io
    // EXDEV: the caller copies.
    ConfigResult<void> rename(std::string_view from, const OpenFolder& target, std::string_view to,
                              bool replace) const;
    // Removes the file under one name of this folder (a link there is removed, never what it
    // points to); a missing one counts as removed.
    ConfigResult<void> remove(std::string_view name) const;
    // Flushes the folder's entries to disk (after a rename, so that the new name lasts).
    ConfigResult<void> sync() const;

private:
    OpenFolder(Descriptor fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

    Descriptor fd_;
    std::filesystem::path path_;
};

// A folder held open and the name of one entry in it.
struct FolderAndName {
    OpenFolder folder;
    std::string name;
};

// Whether the error is a missing file or folder.
bool missing(const ConfigError& error);

// A path the server built under an administrator's folder (a join under the shared folder,
// the root or a configured folder) as OpenFolder's lookups take it beneath that folder:
// "/srv/shared/Data/R1/Clocks/a.xml" under "/srv/shared" gives "Data/R1/Clocks/a.xml".
// Outside when the path does not lie beneath `root` (a component "..", another root).
ConfigResult<std::string> relative_beneath(const std::filesystem::path& root, const std::filesystem::path& path);

// The folder that holds the entry at `path` and the entry's name, `root` opened as the
// administrator's (open_root) and every folder below it looked up with links refused, the
// missing ones (`root` included) made first when `make`: the way a file the server built a whole path for is
// read, written or removed without its path being followed again.
ConfigResult<FolderAndName> parent_beneath(const std::filesystem::path& root, const std::filesystem::path& path,
                                           bool make = false);

// The folder at `folder` beneath `root`, reached (and made, when `make`) as parent_beneath
// reaches the folder of a path.
ConfigResult<OpenFolder> folder_beneath(const std::filesystem::path& root, const std::filesystem::path& folder,
                                        bool make = false);

// Whether an entry that is no link stands at `path` beneath `root`, looked at as parent_beneath
// reaches it (nothing made): false when nothing stands there, when a link stands there or on
// the way, or when it cannot be looked at. For a decision on whether a file is there that no
// file outside may sway.
bool present_beneath(const std::filesystem::path& root, const std::filesystem::path& path);

// Replaces the file at `path` beneath `root` as OpenFolder::write_atomically does, the missing
// folders made as parent_beneath makes them.
ConfigResult<void> write_beneath(const std::filesystem::path& root, const std::filesystem::path& path,
                                 std::string_view bytes);

// Copies the whole of `from` into `to` (a descriptor open for writing, at its start) and
// flushes it to disk; Io on failure, or when the source ends before its size said.
ConfigResult<void> copy_file_contents(const OpenedFile& from, const Descriptor& to);

// A file path split into its folder and its name, both as text: "/a/b/c.mp3" gives
// {"/a/b", "c.mp3"}; none for a path without a name (empty, ending in '/', ".", "..").
std::optional<std::pair<std::string, std::string>> split_folder_and_name(std::string_view path);

namespace testing {
// While one of these lives, every lookup behaves as on a kernel without openat2 (ENOSYS),
// so that the walk of one component at a time is tested on a kernel that has it.
class WithoutOpenat2 {
public:
    WithoutOpenat2();
    WithoutOpenat2(const WithoutOpenat2&) = delete;
    WithoutOpenat2& operator=(const WithoutOpenat2&) = delete;
    ~WithoutOpenat2();
};
}  // namespace testing

}  // namespace nuv::config

#pragma once
// The file-system helpers that every component uses for the files the system reads and
// rewrites. Two rules hold throughout the code base, and these are their only homes:
//
// - A file that the system rewrites is written with `write_file_atomically`, or in pieces
//   with the `AtomicFileWriter` it is made of (many files at once with
//   `write_files_atomically`, which flushes them together): the bytes go to a temporary file
//   in the target's own folder, which then replaces the target in one rename. Another
//   program (the desktop program, the playout system, the device manager) therefore sees
//   the old file or the new one, never a part of either; on any failure the target is
//   untouched and the temporary file is removed. The folders are shared with other programs
//   and users, so the temporary gets a fresh random name for each write, is created only
//   where nothing stands and never through a symbolic link: a link planted in the folder
//   cannot redirect the write, and two writers never share a temporary.
//
// - A path built from text that comes from a client, a file or the database is built with
//   `join_under`: each such component must be one plain file or folder name, so the result
//   cannot leave the folder it is joined to. Components that fail the check are refused,
//   never repaired: a repaired name would silently point at another file.

#include "config/config_error.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::config {

class OpenFolder;

// The whole content of a file; none when the file does not exist. A file of more than
// `max_bytes` is refused with ConfigError::TooLarge, which names the file: each reader
// passes the bound of what it reads, so that a huge file where a small one belongs cannot
// take the server's memory. Any other failure (no permission, the path is a folder) is
// ConfigError::Io. Only a regular file is read (links followed): a FIFO or a device where a
// file is expected is refused at once, since reading it could wait for a writer or never
// end.
ConfigResult<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                                std::uint64_t max_bytes);

// The end of a file that may be too long to read whole (a day's log), as
// OpenedFile::read_end reads it: its last `max_bytes` bytes, and whether bytes before them
// were left out. The end is taken by the size the file had when opened; bytes it gains while
// it is read count towards the bound, so the result never holds more (a file whose size the
// system does not tell, as those of /proc, gives its first max_bytes).
struct FileEnd {
    std::string bytes;
    bool cut = false;  // the file held more than max_bytes: its beginning is not here
};

// Writes `bytes` as the new content of `target`, through an AtomicFileWriter: missing folders
// on the way are created (permission bits 0777 less the umask); the temporary file is
// "{name}.{16 hex digits}.tmp" beside the target, the digits from the system's random source;
// it is created with the permission bits of the file it replaces (0666 less the umask for a
// new file, or where a link stands), exclusively and without following a link (a name that is
// taken is passed over for another, a few times), flushed to disk and renamed over the target,
// and the folder is flushed so that the new name lasts. A target that is a symbolic link is
// replaced by the new file, never written through. Every failure is ConfigError::Io.
ConfigResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// The same with the random numbers of the temporary names taken from `random`, so that the
// names a write tries can be known in advance (the tests plant links there).
using RandomSource = std::function<std::uint64_t()>;
ConfigResult<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                const RandomSource& random);

// The one writer of a file that replaces another (write_file_atomically is one, a dump read
// from a program's output in pieces another), which takes its target's place only when
// committed: the pieces go to a fresh temporary beside the target, created exclusively and
// without following a link, with the permission bits `mode` less the umask, or those of the
// regular file it replaces within `mode` (a file its owner closed to others stays closed,
// whatever the process's umask; a link there lends none); commit flushes it to disk, renames
// it over the target (a link there is replaced, never written through) and flushes the
// folder; a writer dropped before its commit removes its temporary and leaves the target as
// it was. The writer holds its folder open from its creation: the temporary, the rename and
// the flush all happen in the folder it was created in, however the folder's name is moved
// meanwhile.
class AtomicFileWriter {
public:
    // The target's folder (created when missing) is found by its path, links followed.
    static ConfigResult<AtomicFileWriter> create(const std::filesystem::path& target, unsigned mode = 0666);
    // The same with the random numbers of the temporary names taken from `random`.
    static ConfigResult<AtomicFileWriter> create(const std::filesystem::path& target, unsigned mode,
                                                 const RandomSource& random);
    // The target is one name of a folder held open (open_folder.hpp): nothing is looked up
    // by path.
    static ConfigResult<AtomicFileWriter> create(const OpenFolder& folder, std::string_view name, unsigned mode = 0666);
    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    ConfigResult<void> write(std::string_view bytes);
    ConfigResult<void> commit();

    std::filesystem::path temporary() const { return folder_path_ / temporary_name_; }
    std::uint64_t size() const { return size_; }

private:
    AtomicFileWriter(int folder, std::filesystem::path folder_path, std::string name, std::string temporary_name, int fd)
        : folder_(folder), folder_path_(std::move(folder_path)), name_(std::move(name)),
          temporary_name_(std::move(temporary_name)), fd_(fd) {}
    static ConfigResult<AtomicFileWriter> create_in(int folder, std::filesystem::path folder_path, std::string_view name,
                                                    unsigned mode, const RandomSource& random);
    void discard() noexcept;

    int folder_ = -1;  // the folder's own descriptor, closed with the writer
    std::filesystem::path folder_path_;
    std::string name_;
    std::string temporary_name_;
    int fd_ = -1;  // -1 once committed or discarded
    std::uint64_t size_ = 0;
};

// Many files written as write_file_atomically writes one, its temporaries made the same way
// (their permission bits too), with a few flushes to disk in all rather than one per file (a
// writer per file would also hold a descriptor each): every file's bytes go to its own
// temporary, then one sync of each file system that holds them (syncfs), then the renames,
// then one flush of each folder. A file is never seen partly written under its name, and a
// file reported written is on disk under its name when the call returns. One result per file,
// in their order; a stop between the steps removes the temporaries not yet renamed, and their
// files fail with ECANCELED.
struct FileToWrite {
    std::filesystem::path target;
    std::string_view bytes;
};
std::vector<ConfigResult<void>> write_files_atomically(std::span<const FileToWrite> files,
                                                       const std::stop_token& stop);
// The same for files under names of one folder held open (open_folder.hpp): each target is one
// name of that folder (Io EINVAL otherwise), and nothing is looked up by path.
std::vector<ConfigResult<void>> write_files_atomically(const OpenFolder& folder, std::span<const FileToWrite> files,
                                                       const std::stop_token& stop);

// The name of a temporary file of `target` for one random number: "{name}.{16 hex digits}.tmp".
std::filesystem::path temporary_path(const std::filesystem::path& target, std::uint64_t random);

// Whether the text can name one entry of a folder and nothing else: not empty, not "." or
// "..", and holding no '/', '\', ':' or NUL (so neither a separator of this system or of
// the desktop program's, nor a drive prefix).
bool is_safe_path_component(std::string_view component);

// A file name split at its last '.' into the stem before it and the extension after it;
// none when the name has no '.' or the last '.' is its first character (".profile" has
// no extension, "a." has the empty one).
std::optional<std::pair<std::string_view, std::string_view>> split_extension(std::string_view file_name);

// `root` followed by each component; none when any component is not a safe path
// component. Because every component names one entry, the result always lies under root.
std::optional<std::filesystem::path> join_under(const std::filesystem::path& root,
                                                std::initializer_list<std::string_view> components);

}  // namespace nuv::config

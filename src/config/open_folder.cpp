/*
 * Opens, lists, reads, writes and renames files beneath a folder that is held open by descriptor,
 * so that a path cannot lead out of it. Relative paths are first cut into checked components, then
 * looked up with openat2, or folder by folder where the kernel lacks it. Folders are held as
 * O_PATH and reopened for listing or flushing. Refused paths and links met on the way become an
 * "outside" error, other failures carry their errno. The functions taking a root and a full path
 * first make the path relative by its text, then work through the opened root.
 */
#include "config/open_folder.hpp"

#include "domain/text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace nuv::config {

namespace open_folder {
namespace {

// Set while a test asks for the kernel without openat2.
std::atomic<int> openat2_withheld{0};

// How often a lookup is tried again when openat2 reports that a rename raced it (EAGAIN):
// the kernel then cannot promise the path stayed beneath the folder, and asks again.
constexpr int kRaceAttempts = 16;

// A relative path checked and cut into its components: none that is "..", no leading '/',
// no NUL. Empty components and "." are dropped. None when the path is refused.
std::optional<std::vector<std::string_view>> components_of(std::string_view relative) {
    // A NUL would end the C string given to the kernel, which would then look up a shorter path
    // than the one checked here. "a//./b" gives "a" and "b", while "a/../b" is refused although it
    // would stay inside. The parts are views into the caller's text and must not outlive it.
    if (relative.starts_with('/') || relative.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> parts;
    for (const std::string_view part : domain::split_all(relative, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        parts.push_back(part);
    }
    return parts;
}

// Whether the entry under `name` in the folder is itself a symbolic link.
bool is_link(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The walk of a kernel without openat2: each folder on the way opened on its own, beneath the
// one before, without following a link; a descriptor or -errno. A link met is ELOOP, as
// openat2 reports it.
int walk(int folder, const std::vector<std::string_view>& parts, int flags, unsigned mode) {
    // Owns the folder reached so far. Assigning the next one closes the one before, which is no
    // longer needed once the lookup beneath it is done; the caller's own folder is never put here
    // and so stays open.
    Descriptor held;
    int current = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part(parts[i]);
        const int fd = ::openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            // With O_DIRECTORY and O_NOFOLLOW a link is reported as ENOTDIR, just like a plain
            // file, so the entry is looked at again to tell them apart. errno was saved first
            // because that look may overwrite it.
            return -(error == ENOTDIR && is_link(current, part) ? ELOOP : error);
        }
        held = Descriptor(fd);
        current = fd;
    }
    const std::string last = parts.empty() ? std::string(".") : std::string(parts.back());
    const int fd = ::openat(current, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        return -(error == ENOTDIR && is_link(current, last) ? ELOOP : error);
    }
    // O_PATH with O_NOFOLLOW opens a link itself rather than refusing it.
    struct stat info {};
    if ((flags & O_PATH) != 0 && ::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) {
        ::close(fd);
        return -ELOOP;
    }
    return fd;
}

// openat2, or ENOSYS while a test withholds it.
long call_openat2(int folder, const char* path, open_how* how) {
    if (openat2_withheld.load() != 0) {
        errno = ENOSYS;
        return -1;
    }
    return ::syscall(SYS_openat2, folder, path, how, sizeof *how);
}

// Opens `parts` beneath the folder with links refused on the whole way: a descriptor or
// -errno.
int open_beneath(int folder, const std::vector<std::string_view>& parts, int flags, unsigned mode = 0) {
    std::string joined;
    for (const std::string_view part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    if (joined.empty()) joined = ".";
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // openat2 refuses a mode other than zero with EINVAL when no file is to be created, whereas
    // openat ignores it.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    // A path leaving the folder fails with EXDEV and a link anywhere on it with ELOOP; error_of
    // turns both into the same "outside" error.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    int error = EAGAIN;
    // The error starts as EAGAIN only to let the first attempt run. Interrupted calls count
    // against the same 16 attempts, and any other error ends the loop at once.
    for (int attempt = 0; attempt < kRaceAttempts && (error == EAGAIN || error == EINTR); ++attempt) {
        const long fd = call_openat2(folder, joined.c_str(), &how);
        if (fd >= 0) return static_cast<int>(fd);
        error = errno;
    }
    // Only a missing system call leads to the walk. A refusal by openat2 is final and must not get
    // a second try by other means.
    if (error != ENOSYS) return -error;
    return walk(folder, parts, flags, mode);
}

// The text of a path beneath a folder, for messages.
std::string shown(const std::filesystem::path& folder, std::string_view relative) {
    if (relative.empty()) return folder.string();
    std::string text = folder.string();
    if (!text.ends_with('/')) text += '/';
    text += relative;
    return text;
}

ConfigError error_of(int error, const std::filesystem::path& folder, std::string_view relative) {
    if (error == ELOOP || error == EXDEV) return ConfigError::outside(shown(folder, relative));
    return ConfigError::io(error);
}

// One name of a folder: no separator, no NUL, not "." or "..".
bool plain_name(std::string_view name) {
    // The methods that create, rename or remove pass the name straight to a system call without
    // open_beneath, so a separator in it would let the kernel walk through folders, and links,
    // that were never checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The folder's entries' view for reading: a descriptor open for reading, since a folder held
// as O_PATH can be looked up beneath but not listed or flushed.
Result<Descriptor, int> readable(int folder) {
    // Opening "." makes an open folder with a read position of its own, so two listings of one
    // held folder do not disturb each other.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    return Descriptor(fd);
}

// Reads from offset until `out` holds `limit` bytes or the file ends; false when it had more.
ConfigResult<bool> pread_up_to(int fd, std::uint64_t offset, std::string& out, std::uint64_t limit) {
    char buffer[65536];
    for (;;) {
        // With a limit of 10 and a file of 12 bytes, 11 are asked for; 11 exceed the room of 10,
        // so 10 are kept and the result is false. A file of exactly 10 leaves room 0, the next
        // read asks for 1 byte, gets none, and the result is true.
        const std::uint64_t room = limit - out.size();
        // One byte more than the room, so that a file longer than the limit is seen as such.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room + 1));
        const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(ConfigError::io(errno));
        }
        if (got == 0) return true;
        if (static_cast<std::uint64_t>(got) > room) {
            out.append(buffer, static_cast<std::size_t>(room));
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
}

}  // namespace

}  // namespace open_folder

using namespace open_folder;

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        // Taking the number out of the other object leaves it with -1, so its destructor closes
        // nothing and the descriptor keeps one owner.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::close() {
    // The number is given up before the result is known, so the destructor does not close it again
    // even when this close fails. A second close could hit an unrelated file that was given the
    // same number meanwhile.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

bool missing(const ConfigError& error) {
    // ENOTDIR counts as missing too: when a plain file stands where the path needs a folder,
    // nothing can exist below it.
    return error.kind == ConfigError::Kind::Io && (error.error_number == ENOENT || error.error_number == ENOTDIR);
}

ConfigResult<struct stat> OpenedFile::status() const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return fail(ConfigError::io(errno));
    return info;
}

ConfigResult<std::string> OpenedFile::read_range(std::uint64_t offset, std::uint64_t length) const {
    std::string bytes;
    if (length == 0) return bytes;
    // Reserves at most 1 MiB ahead, so a caller asking for a huge range of a small file does not
    // allocate all of it. The range may come back shorter than asked when the file ends first.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 20)));
    NUV_TRY(pread_up_to(fd_.get(), offset, bytes, length));
    return bytes;
}

ConfigResult<std::string> OpenedFile::read_whole(std::uint64_t max_bytes) const {
    // The size noted at opening refuses a large file before anything is read. The file may have
    // grown since, so the read below enforces the limit again on the bytes that really arrive.
    if (size_ > max_bytes) return fail(ConfigError::too_large(path_, max_bytes));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size_));
    if (!NUV_TRY(pread_up_to(fd_.get(), 0, bytes, max_bytes))) return fail(ConfigError::too_large(path_, max_bytes));
    return bytes;
}

ConfigResult<FileEnd> OpenedFile::read_end(std::uint64_t max_bytes) const {
    FileEnd end;
    std::uint64_t offset = 0;
    if (size_ > max_bytes) {
        end.cut = true;
        // For 1000 bytes and a limit of 300, reading starts at 700. The start rests on the size at
        // opening, so text appended afterwards does not shift it, and no more than the limit is
        // returned.
        offset = size_ - max_bytes;
    }
    end.bytes.reserve(static_cast<std::size_t>(std::min(size_, max_bytes)));
    NUV_TRY(pread_up_to(fd_.get(), offset, end.bytes, max_bytes));
    return end;
}

ConfigResult<OpenFolder> OpenFolder::open_root(const std::filesystem::path& path) {
    // Links are followed here, also in the last name, since the root is taken as it was laid out.
    // The refusal of links begins with lookups beneath the opened folder.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(ConfigError::io(errno));
    return OpenFolder(Descriptor(fd), path);
}

// Opens a folder by its full path and refuses a link only at the last name; links above it are
// followed. "/srv/media/" loses its trailing slash, then "/srv" is opened as the parent and
// "media" looked up beneath it. For "/media" the parent is "/", and "/" itself has no last name to
// check and is opened directly.
ConfigResult<OpenFolder> OpenFolder::open_named(const std::filesystem::path& path) {
    // A relative path would be looked up from the server's working folder, which is no
    // folder of the station's.
    if (!path.is_absolute()) return fail(ConfigError::io(ENOENT));
    std::string text = path.string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    const std::size_t slash = text.rfind('/');
    if (text.size() == 1) return open_root(path);
    const std::string last = text.substr(slash + 1);
    if (last == "." || last == "..") return fail(ConfigError::outside(text));
    OpenFolder parent = NUV_TRY(open_root(slash == 0 ? std::string("/") : text.substr(0, slash)));
    const int fd = open_beneath(parent.fd(), {last}, O_PATH | O_DIRECTORY);
    if (fd < 0) return fail(error_of(-fd, text, {}));
    return OpenFolder(Descriptor(fd), path);
}

ConfigResult<OpenFolder> OpenFolder::duplicate() const {
    // The copy refers to the same open folder but is closed on its own, so either object may be
    // destroyed first.
    const int fd = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(ConfigError::io(errno));
    return OpenFolder(Descriptor(fd), path_);
}

ConfigResult<OpenFolder> OpenFolder::folder(std::string_view relative) const {
    const auto parts = components_of(relative);
    if (!parts) return fail(ConfigError::outside(shown(path_, relative)));
    // An empty path has no components and opens the folder itself anew, through ".".
    const int fd = open_beneath(fd_.get(), *parts, O_PATH | O_DIRECTORY);
    if (fd < 0) return fail(error_of(-fd, path_, relative));
    return OpenFolder(Descriptor(fd), relative.empty() ? path_ : path_ / relative);
}

ConfigResult<OpenFolder> OpenFolder::make_folders(std::string_view relative, unsigned mode) const {
    const auto parts = components_of(relative);
    if (!parts) return fail(ConfigError::outside(shown(path_, relative)));
    // Starts from a copy, so that each round can replace the folder held. Every new folder is made
    // beneath the descriptor of the one just opened, not by a path from the top, so a rename
    // higher up cannot divert it. Folders already made stay when a later one fails.
    OpenFolder current = NUV_TRY(duplicate());
    for (const std::string_view part : *parts) {
        const std::string name(part);
        // mkdirat never follows a link at the name: one standing there fails with EEXIST,
        // and the lookup below refuses it.
        if (::mkdirat(current.fd(), name.c_str(), mode) != 0 && errno != EEXIST)
            return fail(ConfigError::io(errno));
        current = NUV_TRY(current.folder(name));
    }
    // Replaces the path pieced together from the components by the one that folder() would give
    // for the same argument.
    current.path_ = relative.empty() ? path_ : path_ / relative;
    return current;
}

// Returns an empty optional when the file or a folder on the way is missing, and an error for a
// link, a refused path or anything but a regular file. Callers can thus treat absence as normal
// without hiding a refusal.
ConfigResult<std::optional<OpenedFile>> OpenFolder::open_file(std::string_view relative) const {
    const auto parts = components_of(relative);
    if (!parts || parts->empty()) return fail(ConfigError::outside(shown(path_, relative)));
    // Without waiting: opening a FIFO would wait for a writer.
    const int fd = open_beneath(fd_.get(), *parts, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (-fd == ENOENT || -fd == ENOTDIR) return std::optional<OpenedFile>();
        return fail(error_of(-fd, path_, relative));
    }
    Descriptor file(fd);
    struct stat info {};
    // The type is checked on the opened descriptor, not by name beforehand, so the entry cannot be
    // exchanged between the check and the use.
    if (::fstat(fd, &info) != 0) return fail(ConfigError::io(errno));
    if (!S_ISREG(info.st_mode)) return fail(ConfigError::io(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    // Clears O_NONBLOCK, which was needed only to get past the opening.
    if (::fcntl(fd, F_SETFL, 0) != 0) return fail(ConfigError::io(errno));
    return std::optional<OpenedFile>(std::in_place, std::move(file), static_cast<std::uint64_t>(info.st_size),
                                     shown(path_, relative));
}

ConfigResult<std::optional<std::string>> OpenFolder::read_whole_file(std::string_view relative,
                                                                    std::uint64_t max_bytes) const {
    const std::optional<OpenedFile> opened = NUV_TRY(open_file(relative));
    // An absent file gives an empty optional, an empty file an empty string.
    if (!opened) return std::optional<std::string>();
    return std::optional<std::string>(NUV_TRY(opened->read_whole(max_bytes)));
}

ConfigResult<FolderAndName> OpenFolder::parent_of(std::string_view relative, bool make) const {
    const auto split = split_folder_and_name(relative);
    if (!split) return fail(ConfigError::outside(shown(path_, relative)));
    // "a/b.xml" gives folder "a" and name "b.xml"; "b.xml" gives this folder itself. For "/b.xml"
    // the folder part is "/", which the lookup then refuses as an absolute path.
    return FolderAndName{NUV_TRY(make ? make_folders(split->first) : folder(split->first)), split->second};
}

// Describes the entry itself, so a link at the last name is reported as a link and not followed,
// while links in the folders above are refused. For "a/b" the folder "a" is opened and "b"
// examined in it; an empty path describes the held folder.
ConfigResult<std::optional<struct stat>> OpenFolder::status(std::string_view relative) const {
    const auto parts = components_of(relative);
    if (!parts) return fail(ConfigError::outside(shown(path_, relative)));
    if (parts->empty()) {
        struct stat info {};
        if (::fstat(fd_.get(), &info) != 0) return fail(ConfigError::io(errno));
        return std::optional<struct stat>(info);
    }
    const std::vector<std::string_view> above(parts->begin(), parts->end() - 1);
    const int fd = open_beneath(fd_.get(), above, O_PATH | O_DIRECTORY);
    if (fd < 0) {
        if (-fd == ENOENT || -fd == ENOTDIR) return std::optional<struct stat>();
        return fail(error_of(-fd, path_, relative));
    }
    const Descriptor parent(fd);
    struct stat info {};
    if (::fstatat(fd, std::string(parts->back()).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::optional<struct stat>();
        return fail(ConfigError::io(errno));
    }
    return std::optional<struct stat>(info);
}

ConfigResult<std::vector<FolderEntry>> OpenFolder::entries() const {
    auto opened = readable(fd_.get());
    if (!opened) return fail(ConfigError::io(opened.error()));
    DIR* listing = ::fdopendir(opened->get());
    if (!listing) return fail(ConfigError::io(errno));
    // Given up only after fdopendir has succeeded: before that the Descriptor must still close it
    // on failure, afterwards closedir does, and both together would close it twice.
    opened->release();  // the listing owns it now
    std::vector<FolderEntry> found;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry item{std::string(name), FolderEntry::Kind::Other};
        unsigned char type = entry->d_type;
        // Some file systems do not give the type in the listing, so it is asked for by name,
        // without following links. An entry that vanishes in between stays in the result as Other.
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (type == DT_REG) item.kind = FolderEntry::Kind::File;
        else if (type == DT_DIR) item.kind = FolderEntry::Kind::Folder;
        else if (type == DT_LNK) item.kind = FolderEntry::Kind::Link;
        found.push_back(std::move(item));
        // readdir returns null both at the end and on failure, and only errno tells which. It is
        // cleared before each call because the work in the loop may have set it.
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) return fail(ConfigError::io(error));
    return found;
}

ConfigResult<Descriptor> OpenFolder::create_file(std::string_view name, unsigned mode) const {
    if (!plain_name(name)) return fail(ConfigError::outside(shown(path_, name)));
    const std::string text(name);
    // O_EXCL: only a file made here and now is written, never one standing at the name, a
    // link included (O_NOFOLLOW says so once more).
    const int fd = ::openat(fd_.get(), text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return fail(ConfigError::io(errno));
    return Descriptor(fd);
}

ConfigResult<void> OpenFolder::write_atomically(std::string_view name, std::string_view bytes) const {
    auto writer = NUV_TRY(AtomicFileWriter::create(*this, name));
    // A failed write returns here, so commit is reached only when all the bytes were accepted.
    NUV_TRY(writer.write(bytes));
    return writer.commit();
}

ConfigResult<void> OpenFolder::rename(std::string_view from, const OpenFolder& target, std::string_view to,
                                      bool replace) const {
    if (!plain_name(from)) return fail(ConfigError::outside(shown(path_, from)));
    if (!plain_name(to)) return fail(ConfigError::outside(shown(target.path_, to)));
    const std::string from_text(from), to_text(to);
    if (replace) {
        // An existing file at the new name is replaced in one step. Both folders must lie on one
        // file system, else this fails with EXDEV, passed on as a plain I/O error.
        if (::renameat(fd_.get(), from_text.c_str(), target.fd(), to_text.c_str()) != 0)
            return fail(ConfigError::io(errno));
        return {};
    }
    if (::renameat2(fd_.get(), from_text.c_str(), target.fd(), to_text.c_str(), RENAME_NOREPLACE) == 0) return {};
    // Only EINVAL leads to the substitute below. EEXIST in particular goes back to the caller, who
    // learns from it that the new name is taken.
    if (errno != EINVAL) return fail(ConfigError::io(errno));
    // A file system that cannot rename without replacing: a second name made exclusively
    // (linkat fails where anything stands), then the first removed.
    if (::linkat(fd_.get(), from_text.c_str(), target.fd(), to_text.c_str(), 0) != 0) return fail(ConfigError::io(errno));
    if (::unlinkat(fd_.get(), from_text.c_str(), 0) != 0) return fail(ConfigError::io(errno));
    return {};
}

ConfigResult<void> OpenFolder::remove(std::string_view name) const {
    if (!plain_name(name)) return fail(ConfigError::outside(shown(path_, name)));
    // A name already gone counts as removed. Without AT_REMOVEDIR a folder is not removed but
    // reported as an error.
    if (::unlinkat(fd_.get(), std::string(name).c_str(), 0) != 0 && errno != ENOENT) return fail(ConfigError::io(errno));
    return {};
}

ConfigResult<void> OpenFolder::sync() const {
    auto opened = readable(fd_.get());
    if (!opened) return fail(ConfigError::io(opened.error()));
    // Flushing a folder makes its entries durable, such as a name just created or renamed;
    // flushing the file alone does not promise that.
    if (::fsync(opened->get()) != 0) return fail(ConfigError::io(errno));
    return {};
}

// Copies from the start of the source to the current write position of the target, inside the
// kernel where possible. Both ways of copying advance the same source offset and leave the
// source's own position alone, so a switch to the buffer continues where the kernel copy stopped.
ConfigResult<void> copy_file_contents(const OpenedFile& from, const Descriptor& to) {
    off_t in = 0;
    bool plain = false;  // copy_file_range refused: copied through a buffer
    for (;;) {
        ssize_t got = 0;
        if (!plain) {
            got = ::copy_file_range(from.fd(), &in, to.get(), nullptr, 1u << 30, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            char buffer[1 << 16];
            got = ::pread(from.fd(), buffer, sizeof buffer, in);
            if (got > 0) {
                std::string_view bytes(buffer, static_cast<std::size_t>(got));
                // write may take fewer bytes than offered, so the rest is offered again; the
                // source offset moves on only when the whole buffer is out.
                while (!bytes.empty()) {
                    const ssize_t written = ::write(to.get(), bytes.data(), bytes.size());
                    if (written < 0) {
                        if (errno == EINTR) continue;
                        return fail(ConfigError::io(errno));
                    }
                    bytes.remove_prefix(static_cast<std::size_t>(written));
                }
                in += got;
            }
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(ConfigError::io(errno));
        }
        if (got == 0) break;
    }
    // A source cut short during the copy must not pass as complete: noted as 1000 bytes at opening
    // and ended at 600, it gives EIO. Bytes appended meanwhile are copied along.
    if (static_cast<std::uint64_t>(in) < from.size()) return fail(ConfigError::io(EIO));
    // Flushed before success is reported, so a caller may then rely on the copy, for instance to
    // rename it into place.
    if (::fsync(to.get()) != 0) return fail(ConfigError::io(errno));
    return {};
}

// Works on the text of the paths alone and touches no disk. Beneath "/srv/share", "/srv/share/a/b"
// gives "a/b" and the root itself an empty string, while "/srv/other" becomes "../other" and is
// refused for its "..". The lookup that follows still has to refuse links.
ConfigResult<std::string> relative_beneath(const std::filesystem::path& root, const std::filesystem::path& path) {
    const std::filesystem::path relative = path.lexically_relative(root);
    const std::string text = relative.generic_string();
    if (relative.empty() || !components_of(text)) return fail(ConfigError::outside(path.string()));
    return text == "." ? std::string() : text;
}

namespace open_folder {

// The administrator's folder held open, made first when missing and `make` (as the
// administrator laid its way out: links on it followed).
ConfigResult<OpenFolder> open_administrators(const std::filesystem::path& root, bool make) {
    auto opened = OpenFolder::open_root(root);
    if (!opened && make && missing(opened.error())) {
        std::error_code ignored;
        // The error is dropped because the second opening reports whatever still stands in the
        // way.
        std::filesystem::create_directories(root, ignored);
        opened = OpenFolder::open_root(root);
    }
    return opened;
}

}  // namespace open_folder

ConfigResult<FolderAndName> parent_beneath(const std::filesystem::path& root, const std::filesystem::path& path,
                                           bool make) {
    // Checked before the root is opened or made, so a refused path leaves no new folders behind.
    // The root itself passes this step but is refused by parent_of, since an empty path has no
    // name.
    const std::string relative = NUV_TRY(relative_beneath(root, path));
    const OpenFolder opened = NUV_TRY(open_administrators(root, make));
    return opened.parent_of(relative, make);
}

ConfigResult<OpenFolder> folder_beneath(const std::filesystem::path& root, const std::filesystem::path& folder,
                                        bool make) {
    const std::string relative = NUV_TRY(relative_beneath(root, folder));
    const OpenFolder opened = NUV_TRY(open_administrators(root, make));
    // Here the root itself is a valid answer: its empty relative path gives the root folder.
    return make ? opened.make_folders(relative) : opened.folder(relative);
}

bool present_beneath(const std::filesystem::path& root, const std::filesystem::path& path) {
    const auto place = parent_beneath(root, path);
    if (!place) return false;
    const auto status = place->folder.status(place->name);
    // A link counts as absent even when its target exists, in keeping with the lookups, which
    // would refuse to open it. Errors give false as well.
    return status && *status && !S_ISLNK((*status)->st_mode);
}

ConfigResult<void> write_beneath(const std::filesystem::path& root, const std::filesystem::path& path,
                                 std::string_view bytes) {
    // Missing folders on the way, the root included, are made first and remain even if the write
    // then fails.
    const FolderAndName place = NUV_TRY(parent_beneath(root, path, true));
    return place.folder.write_atomically(place.name, bytes);
}

// "a/b.xml" gives "a" and "b.xml", "b.xml" an empty folder, and "/b.xml" the folder "/", kept so
// that an absolute path stays recognisable. "a/" and "a/.." have no usable name and give none.
std::optional<std::pair<std::string, std::string>> split_folder_and_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::string folder;
    if (slash == 0) folder = "/";
    else if (slash != std::string_view::npos) folder = std::string(path.substr(0, slash));
    return std::pair(std::move(folder), std::string(name));
}

namespace testing {
// Counted rather than set, so that with several of these alive openat2 stays withheld until the
// last is gone. The counter is shared by the whole process, so lookups on other threads take the
// walk too.
WithoutOpenat2::WithoutOpenat2() { openat2_withheld.fetch_add(1); }
WithoutOpenat2::~WithoutOpenat2() { openat2_withheld.fetch_sub(1); }
}  // namespace testing

}  // namespace nuv::config

/*
 * Gives browsers an MP3 version of a media file, converted once and then kept on disk. A copy's
 * name is a hash of the file's path, size and modification time, so a file whose size or time
 * changes gets a new name and its old copy is left to age out. make_mp3_copy drives the rest: it
 * checks the folder, looks for a finished copy, claims the key and an ffmpeg slot in MediaState,
 * converts into a .part file and renames that into place. Destructors release both claims on each
 * return path.
 */
#include "server/media_copies.hpp"

#include "engine/site/media_tools.hpp"
#include "engine/site/process_runner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace nuv::server {

namespace {

// One day, 24 * 60 * 60. The comparison in clean_copy_folder is strict, so an entry exactly this
// old stays.
constexpr std::int64_t kMaxAgeSeconds = 86'400;

// Takes the key's place in the in-progress list and always gives it back.
class CopyInProgress {
public:
    CopyInProgress(MediaState& media, std::string key) : media_(media), key_(std::move(key)) {
        began_ = media_.begin_copy(key_);
    }
    // Not copyable: two objects with one claim would end it twice, the second time perhaps while
    // another request holds the key.
    CopyInProgress(const CopyInProgress&) = delete;
    CopyInProgress& operator=(const CopyInProgress&) = delete;
    ~CopyInProgress() {
        // Only the object that entered the key removes it. A refused request that did so would end
        // the claim of the conversion still running.
        if (began_) media_.end_copy(key_);
    }
    bool began() const { return began_; }

private:
    MediaState& media_;
    std::string key_;
    bool began_ = false;
};

}  // namespace

namespace media_copies {
namespace {

std::optional<std::string> key_of(const std::string& path, const struct stat& info) {
    // A time before 1970 gets no key, since the unsigned casts below would turn it into a huge
    // number.
    if (!S_ISREG(info.st_mode) || info.st_mtim.tv_sec < 0) return std::nullopt;
    // For example 12 s and 345,678,901 ns give 12,000 + 345 = 12,345.
    const auto milliseconds = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000u;
    return path + "|" + std::to_string(static_cast<std::uint64_t>(info.st_size)) + "|" + std::to_string(milliseconds);
}

}  // namespace

}  // namespace media_copies

std::optional<std::string> media_key(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return media_copies::key_of(path, info);
}

std::optional<std::string> media_key(const std::string& path, const config::OpenedFile& file) {
    // The metadata come from the open file and not from the path, so the key describes the very
    // content that ffmpeg will read.
    auto info = file.status();
    if (!info) return std::nullopt;
    return media_copies::key_of(path, *info);
}

std::string ffmpeg_input_argument() { return engine::media::ffmpeg_file_argument("/dev/fd/0"); }

std::string fnv1a_hex(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        // The cast matters where char is signed: byte 0xE9 would otherwise be sign-extended and
        // flip the upper 56 bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Digits are filled in from the last to the first, and leading zeroes stay: 0x2f gives
    // "000000000000002f". Names thus have one fixed length.
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
        hash >>= 4;
    }
    return out;
}

std::filesystem::path copy_folder_path(const std::filesystem::path& temp_folder) {
    std::filesystem::path base = temp_folder;
    if (base.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        base = tmpdir && *tmpdir ? tmpdir : "/tmp";
    }
    return base / ("nuv-play-" + std::to_string(::geteuid()));
}

Result<void, std::string> prepare_copy_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    // mkdir sets the mode as it creates the folder, so a new one is never open to others. A name
    // already there is accepted here and judged by the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(engine::os_error_text(errno));
    struct stat info {};
    // lstat looks at the name itself; stat would follow a link and report on its target.
    if (::lstat(folder.c_str(), &info) != 0) return fail(engine::os_error_text(errno));
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fail("cartella delle copie non sicura: " + folder.string());
    // Comes after the link and owner checks because chmod follows links.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return fail(engine::os_error_text(errno));
    return {};
}

void clean_copy_folder(const std::filesystem::path& folder, std::chrono::system_clock::time_point now) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    const auto now_seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Age alone decides, whatever the name, so .part files left behind go too. Without
        // AT_REMOVEDIR a subfolder stays. A copy being served can be unlinked, as its open
        // descriptor keeps the content.
        if (now_seconds - info.st_mtim.tv_sec > kMaxAgeSeconds) ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

Result<config::OpenedFile, std::string> make_mp3_copy(MediaState& media, const std::string& ffmpeg,
                                                      const std::string& path, const config::OpenedFile& file,
                                                      const std::filesystem::path& folder) {
    const std::optional<std::string> key = media_key(path, file);
    if (!key) return fail(std::string("file non trovato"));
    const std::string name = fnv1a_hex(*key);
    const std::string copy = name + ".mp3";
    const std::filesystem::path part = folder / (name + ".part");
    // The folder is checked before anything in it is trusted, a copy found there too.
    NUV_TRY(prepare_copy_folder(folder));
    auto copies = config::OpenFolder::open_root(folder);
    if (!copies) return fail(copies.error().message());
    // Three outcomes: an error, an empty optional when there is no copy yet, or the opened copy.
    const auto open_copy = [&]() -> Result<std::optional<config::OpenedFile>, std::string> {
        auto opened = copies->open_file(copy);
        if (!opened) return fail(opened.error().message());
        return std::move(*opened);
    };
    // A finished copy is served without claiming the key or a slot, so it is available even when
    // every ffmpeg slot is taken.
    if (auto found = NUV_TRY(open_copy())) return std::move(*found);

    const CopyInProgress in_progress(media, *key);
    if (!in_progress.began()) return fail(std::string("conversione in corso, riprova tra poco"));
    clean_copy_folder(folder, std::chrono::system_clock::now());

    // Taken after the key, so a second request for the same file is turned away without using up a
    // slot.
    const FfmpegSlot slot(media);
    if (!slot) return fail(std::string(kFfmpegBusy));
    engine::ProgramOptions options;
    options.limit = media.limits().copy_time_limit;
    options.capture = false;
    options.input_fd = file.fd();
    // Output goes to the .part name, so a file under the final name is a finished one. That ending
    // tells ffmpeg no format, hence "-f mp3"; "-y" overwrites a .part left by an interrupted run,
    // and "-vn" leaves out cover pictures.
    const engine::ProgramRun ran =
        engine::run_program({ffmpeg, "-v", "error", "-nostdin", "-y", "-i", ffmpeg_input_argument(), "-vn", "-ac", "2",
                             "-ar", "44100", "-b:a", "160k", "-f", "mp3", part.string()},
                            options);
    if (!ran.started) return fail("ffmpeg: " + ran.start_error);
    if (!ran.succeeded()) {
        ::unlink(part.c_str());
        return fail(std::string("ffmpeg non converte il file"));
    }
    if (auto moved = copies->rename(name + ".part", *copies, copy, true); !moved) {
        ::unlink(part.c_str());
        return fail(moved.error().message());
    }
    // No file at this point means that the copy vanished after the rename.
    if (auto made = NUV_TRY(open_copy())) return std::move(*made);
    return fail(std::string("file non trovato"));
}

}  // namespace nuv::server

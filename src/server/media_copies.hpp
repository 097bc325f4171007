#pragma once
// MP3 copies of media files a browser cannot play, made by ffmpeg on demand and kept in a
// folder of this server's user under the temporary folder; and the media key that names
// one version of a file (its path, size and modification time) for copies and peaks.
//
// ffmpeg reads the file the engine opened for the token, never its path: the program gets
// that descriptor as its standard input and opens "/dev/fd/0", which the system resolves to
// the open file itself, so that a file or folder swapped for a link since the engine checked
// it changes nothing.

#include "config/open_folder.hpp"
#include "domain/result.hpp"
#include "server/media_state.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::server {

// "{path}|{size}|{milliseconds since 1970}"; none when the metadata cannot be read or the
// path names no regular file: a token's path may name a device, a pipe or a folder, which
// neither ffmpeg nor the media route should ever open.
std::optional<std::string> media_key(const std::string& path);
// The same for a file held open, `path` the name it was opened by.
std::optional<std::string> media_key(const std::string& path, const config::OpenedFile& file);

// The arguments by which ffmpeg reads the file given as its standard input: "/dev/fd/0"
// through its file protocol, which can seek (a pipe could not, and many formats need it).
std::string ffmpeg_input_argument();

// The 64-bit FNV-1a hash of the text in 16 lower-case hexadecimal digits.
std::string fnv1a_hex(std::string_view text);

// The folder of the copies: "nuv-play-{uid}" in the temporary folder (TMPDIR, else /tmp)
// or in `temp_folder` when given.
std::filesystem::path copy_folder_path(const std::filesystem::path& temp_folder = {});

// Creates the folder 0700 when missing; refuses one that is a symbolic link, no folder, or
// not owned by this process's user (another user could then swap the copies), and takes
// group and other permissions away from one that has them.
Result<void, std::string> prepare_copy_folder(const std::filesystem::path& folder);

// The file's MP3 copy opened for reading, made first when missing: "file non trovato",
// "conversione in corso, riprova tra poco", "ffmpeg: {}", "ffmpeg non converte il file" (also
// when it ran past its time limit; the temporary file is removed), or the system's error text.
// `path` is the name the file was opened by, which keys the copy.
Result<config::OpenedFile, std::string> make_mp3_copy(MediaState& media, const std::string& ffmpeg,
                                                      const std::string& path, const config::OpenedFile& file,
                                                      const std::filesystem::path& folder);

// Removes the files of the folder modified more than a day before `now` (entries not
// followed through symbolic links; failures ignored).
void clean_copy_folder(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

}  // namespace nuv::server

/*
 * Picks from a held result either its error as text or the file of one outcome kind. The views
 * exclude each other: an Err yields only the text, an Ok at most one of the two files, and an
 * empty optional means the result is of another kind.
 */
#include "protocol/json/described_value.hpp"
#include "protocol/replies/reply_writer.hpp"
#include "protocol/replies/result_handle.hpp"


#include <variant>

namespace nuv::protocol {

std::string debug_text(const CommandError& error) {
    std::string out;
    // Returns early because this form has no braces; the branches below leave theirs open for the
    // shared closing, so grid 3 gives "UnknownGrid { grid: 3 }".
    if (std::holds_alternative<CommandError::LoginRequired>(error.form)) return "LoginRequired";
    if (const auto* grid = std::get_if<CommandError::UnknownGrid>(&error.form)) {
        out = "UnknownGrid { grid: ";
        out += std::to_string(grid->grid);
    } else if (const auto* invalid = std::get_if<CommandError::Invalid>(&error.form)) {
        out = "Invalid { reason: ";
        out += debug_quoted(invalid->reason);
    } else if (const auto* internal = std::get_if<CommandError::Internal>(&error.form)) {
        out = "Internal { message: ";
        out += debug_quoted(internal->message);
    }
    out += " }";
    return out;
}

std::optional<std::string> held_error_debug_text(const HeldResult& result) {
    if (result.result) return std::nullopt;
    return debug_text(result.result.error());
}

std::optional<HeldPlayFile> held_play_file(const HeldResult& result) {
    if (!result.result) return std::nullopt;
    const auto* play = result.result->form.get_if<outcome::PlayFile>();
    if (!play) return std::nullopt;
    return HeldPlayFile{play->path, play->ffmpeg, play->opened};
}

std::optional<HeldFile> held_file(const HeldResult& result) {
    if (!result.result) return std::nullopt;
    const auto* file = result.result->form.get_if<outcome::File>();
    if (!file) return std::nullopt;
    // The view shares ownership of the opened file, so it stays usable after the held result is
    // destroyed.
    return HeldFile{file->path, file->opened};
}

}  // namespace nuv::protocol

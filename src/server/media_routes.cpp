#include "server/byte_range.hpp"
#include "server/media_copies.hpp"
#include "server/routes.hpp"
#include "server/waveform_peaks.hpp"

#include "config/open_folder.hpp"
#include "domain/text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace nuv::server {

namespace {

struct PlayFile {
    std::string path;
    std::string ffmpeg;  // empty: none
    // The file the engine opened for the token: what is served and given to ffmpeg. None
    // when it was not there.
    std::shared_ptr<const config::OpenedFile> opened;
};

// The file of a pre-listening token, through the engine: the route serves only what the
// engine resolved for the caller's session, never a path from the client.
void resolve_play_token(const std::shared_ptr<WebState>& state, const MediaQuery& query, Respond respond,
                        std::function<void(PlayFile)> use) {
    engine::EngineRequest request{protocol::make_play_file_command(query.token), query.session,
                                  state->take_request_id()};
    call_engine(state, std::move(request),
                [state, respond = std::move(respond), use = std::move(use)](std::optional<engine::EngineReply> reply) {
                    if (!reply) return respond(engine_stopped_answer());
                    if (auto refused = protocol::held_error_debug_text(*reply->result))
                        return respond(plain_answer(404, std::move(*refused)));
                    std::optional<protocol::HeldPlayFile> play = protocol::held_play_file(*reply->result);
                    if (!play) return respond(engine_stopped_answer());
                    // The engine's ffmpeg when it knows one, else the server's own.
                    std::string ffmpeg = play->ffmpeg.value_or(state->config.ffmpeg.value_or(""));
                    use(PlayFile{std::move(play->path), std::move(ffmpeg), std::move(play->opened)});
                });
}

// Steps of the media route that run on the blocking pool: the file's metadata, its range.
// The range is sent from the descriptor the engine checked (a second descriptor of the same
// open file, which the answer closes when sent), never from the path opened again.
void serve_range(const config::OpenedFile& file, std::string_view name, std::optional<std::string> range_header,
                 const Respond& respond) {
    auto info = file.status();
    if (!info || !S_ISREG(info->st_mode)) return respond(plain_answer(404, "file non leggibile"));
    const auto size = static_cast<std::uint64_t>(info->st_size);
    const std::string type(media_mime_type(domain::to_valid_utf8(name)));
    if (!range_header || !visible_ascii(*range_header)) range_header = "bytes=0-";
    const std::optional<ByteRange> range = parse_byte_range(*range_header, size);
    if (!range) {
        HttpAnswer answer;
        answer.status = 416;
        answer.with("Content-Range", "bytes */" + std::to_string(size));
        return respond(std::move(answer));
    }
    const std::uint64_t end = std::min(range->end, range->start + kMaxRangeBytes - 1);
    const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return respond(plain_answer(404, "file non leggibile"));
    HttpAnswer answer;
    answer.status = 206;
    answer.with("Content-Type", type)
        .with("Accept-Ranges", "bytes")
        .with("Content-Range",
              "bytes " + std::to_string(range->start) + "-" + std::to_string(end) + "/" + std::to_string(size))
        .with("Cache-Control", "private, max-age=300");
    answer.file = FileBody{std::make_shared<OpenFile>(fd), range->start, end - range->start + 1};
    respond(std::move(answer));
}

}  // namespace

void get_media(const std::shared_ptr<WebState>& state, const QueryPairs& pairs, const HttpRequest& request,
               Respond respond) {
    auto query = read_media_query(pairs);
    if (!query) return respond(bad_query(query.error()));
    std::optional<std::string> range;
    if (const auto header = request.header("Range")) range = std::string(*header);
    const bool copy = query->wants_copy();
    resolve_play_token(state, *query, respond, [state, copy, range = std::move(range), respond](PlayFile play) {
        if (copy && play.ffmpeg.empty())
            return respond(plain_answer(404, "ffmpeg non trovato: il formato non si può convertire"));
        if (!play.opened) return respond(plain_answer(404, "file non trovato"));
        state->post_blocking([state, copy, range, respond, play = std::move(play)] {
            if (!copy) return serve_range(*play.opened, play.path, range, respond);
            auto made = make_mp3_copy(state->media, play.ffmpeg, play.path, *play.opened,
                                      copy_folder_path(state->config.temp_folder));
            if (!made) return respond(plain_answer(404, std::move(made).error()));
            serve_range(*made, made->path(), range, respond);
        });
    });
}

void get_peaks(const std::shared_ptr<WebState>& state, const QueryPairs& pairs, Respond respond) {
    auto query = read_media_query(pairs);
    if (!query) return respond(bad_query(query.error()));
    resolve_play_token(state, *query, respond, [state, respond](PlayFile play) {
        if (play.ffmpeg.empty()) return respond(plain_answer(404, "ffmpeg non trovato: niente forma d'onda"));
        if (!play.opened) return respond(plain_answer(404, "file non trovato"));
        state->post_blocking([state, respond, play = std::move(play)] {
            auto peaks = compute_peaks(state->media, play.ffmpeg, play.path, *play.opened);
            if (!peaks) return respond(plain_answer(404, std::move(peaks).error()));
            HttpAnswer answer = json_answer(peaks_json(*peaks));
            answer.with("Cache-Control", "private, max-age=300");
            respond(std::move(answer));
        });
    });
}

}  // namespace nuv::server

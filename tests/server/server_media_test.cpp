// The media and peaks routes with real files, real ffmpeg and ffprobe: byte ranges of a
// 9,000,000-byte file, the pre-listening token beside the access token, MP3 copies and
// waveform peaks, and ffmpeg's time limit.

#include "server/media_copies.hpp"
#include "server_fixture.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuv::testing {
namespace server_media_test {

// A file whose bytes tell their own position.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

TEST(ServerMedia, ByteRanges) {
    RunningServer running;
    const TempFolder folder;
    const std::string big = patterned(9'000'000);
    const std::string token = running.play_token(folder.write("song.mp3", big).string());
    const std::string small_token = running.play_token(folder.write("Clip.WAV", patterned(100)).string());
    const std::string empty_token = running.play_token(folder.write("empty.ogg", "").string());

    struct Case {
        std::string token;
        std::optional<std::string> range;
        int status;
        std::string content_range;
        std::uint64_t start = 0;
        std::uint64_t length = 0;
    };
    const std::vector<Case> cases{
        {token, std::nullopt, 206, "bytes 0-4194303/9000000", 0, 4'194'304},
        {token, "bytes=4194304-", 206, "bytes 4194304-8388607/9000000", 4'194'304, 4'194'304},
        {token, "bytes=8388608-", 206, "bytes 8388608-8999999/9000000", 8'388'608, 611'392},
        {token, "bytes=100-199", 206, "bytes 100-199/9000000", 100, 100},
        {small_token, "bytes=-500", 206, "bytes 0-99/100", 0, 100},
        {small_token, "bytes=-0", 416, "bytes */100"},
        {small_token, "bytes=100-", 416, "bytes */100"},
        {small_token, "bytes=500-100", 416, "bytes */100"},
        {small_token, "bytes=0-9,20-29", 206, "bytes 0-9/100", 0, 10},
        {small_token, "Bytes=0-", 416, "bytes */100"},
        {small_token, "bytes 0-", 416, "bytes */100"},
        {small_token, "bytes=abc-", 416, "bytes */100"},
        {small_token, "bytes= 5 - 10", 206, "bytes 5-10/100", 5, 6},
        {small_token, "bytes=+5-+10", 206, "bytes 5-10/100", 5, 6},
        {empty_token, std::nullopt, 416, "bytes */0"},
        {empty_token, "bytes=0-", 416, "bytes */0"},
    };
    const std::string small = patterned(100);
    for (const Case& c : cases) {
        std::vector<std::string> arguments{running.url("/api/media?token=" + c.token)};
        if (c.range) arguments.insert(arguments.end(), {"-H", "Range: " + *c.range});
        const HttpResult result = curl(arguments);
        const std::string label = c.range.value_or("(no range)");
        EXPECT_EQ(result.status, c.status) << label;
        EXPECT_EQ(result.header("Content-Range"), c.content_range) << label;
        if (c.status != 206) {
            EXPECT_EQ(result.body, "") << label;
            continue;
        }
        EXPECT_EQ(result.header("Accept-Ranges"), "bytes");
        EXPECT_EQ(result.header("Cache-Control"), "private, max-age=300");
        const std::string& source = c.token == token ? big : small;
        EXPECT_EQ(result.header("Content-Type"), c.token == token ? "audio/mpeg" : "audio/wav");
        ASSERT_EQ(result.body.size(), c.length) << label;
        EXPECT_TRUE(result.body == source.substr(c.start, c.length)) << label;
    }

    // Bytes out of the page cache are read on the blocking pool, the same bytes.
    const int fd = ::open((folder / "song.mp3").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    const HttpResult cold = curl({running.url("/api/media?token=" + token), "-H", "Range: bytes=4194304-"});
    EXPECT_EQ(cold.status, 206);
    EXPECT_TRUE(cold.body == big.substr(4'194'304, 4'194'304));
}

// A listener that goes away in the middle of a file (a browser skipping to another song)
// costs the server that connection only, never the process.
TEST(ServerMedia, AClientThatLeavesInTheMiddleOfAFile) {
    RunningServer running;
    const TempFolder folder;
    const std::string token = running.play_token(folder.write("long.mp3", patterned(9'000'000)).string());
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(client, 0);
        const int small = 4096;
        ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(running.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET /api/media?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_EQ(::send(client, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        char some[1024];
        ASSERT_GT(::recv(client, some, sizeof some, 0), 0);
        // Closed with unread bytes: the server's next writes meet a reset.
        ::close(client);
    }
    // Each connection ends with its reset, and the server goes on serving.
    EXPECT_TRUE(eventually([&] { return running.server().stats().connections == 0; }))
        << running.server().stats().connections << " connections left";
    EXPECT_EQ(curl({running.url("/api/info")}).status, 200);
}

TEST(ServerMedia, RefusalsAndTheTwoTokens) {
    RunningServer running(ServerOptions().with_token("access"));
    const TempFolder folder;
    const std::string file_token = running.play_token(folder.write("a.mp3", "abc").string());
    const std::string folder_token = running.play_token(folder.path().string());
    const std::string session_token = running.play_token(folder.write("b.mp3", "abc").string(), "someone");
    // The media route's answer, then the peaks route's (which needs ffmpeg, absent here).
    struct Case {
        std::string query;
        int media_status;
        std::string media_body;
        int peaks_status;
        std::string peaks_body;
    };
    const std::string missing_token = "Failed to deserialize query string: missing field `token`";
    const std::string unknown = "Invalid { reason: \"file non più disponibile\" }";
    const std::string no_waveform = "ffmpeg non trovato: niente forma d'onda";
    const std::vector<Case> cases{
        // The web client's player sends both tokens under one key, in either order.
        {"token=" + file_token + "&token=access", 206, "abc", 404, no_waveform},
        {"token=access&token=" + file_token, 206, "abc", 404, no_waveform},
        {"token=" + file_token, 401, "token mancante o errato", 401, "token mancante o errato"},
        {"token=access", 400, missing_token, 400, missing_token},
        {"token=access&session=s", 400, missing_token, 400, missing_token},
        {"token=access&token=" + folder_token, 404, "file non trovato", 404, no_waveform},
        {"token=access&token=unknown", 404, unknown, 404, unknown},
        {"token=access&token=" + session_token, 404, unknown, 404, unknown},
        {"token=access&token=" + file_token + "&copy=1", 404, "ffmpeg non trovato: il formato non si può convertire",
         404, no_waveform},
        {"token=access&token=" + file_token + "&copy=yes", 206, "abc", 404, no_waveform},
        {"token=access&token=" + file_token + "&session=x", 404, "LoginRequired", 404, "LoginRequired"},
    };
    for (const Case& c : cases) {
        const HttpResult media = curl({running.url("/api/media?" + c.query)});
        EXPECT_EQ(media.status, c.media_status) << c.query;
        EXPECT_EQ(media.body, c.media_body) << c.query;
        const HttpResult peaks = curl({running.url("/api/peaks?" + c.query)});
        EXPECT_EQ(peaks.status, c.peaks_status) << c.query;
        EXPECT_EQ(peaks.body, c.peaks_body) << c.query;
    }
    running.stop_engine();
    const HttpResult stopped = curl({running.url("/api/media?token=access&token=" + file_token)});
    EXPECT_EQ(stopped.status, 503);
    EXPECT_EQ(stopped.body, "motore fermo");
}

// Runs ffmpeg to make a test file; the path of the file.
std::filesystem::path generate(const TempFolder& folder, const std::string& name, const std::string& source) {
    const auto path = folder / name;
    const auto ran = engine::run_program({find_program("ffmpeg"), "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                        source, "-ac", "1", path.string()},
                                       std::chrono::seconds(60));
    EXPECT_TRUE(ran.succeeded()) << name;
    return path;
}

// ffprobe's value of one entry of the first audio stream.
std::string probe(const std::filesystem::path& file, const std::string& entry) {
    std::string out;
    engine::run_program({find_program("ffprobe"), "-v", "error", "-select_streams", "a:0", "-show_entries",
                       "stream=" + entry, "-of", "default=nw=1:nk=1", file.string()},
                      std::chrono::seconds(30), [&](std::string_view piece) { out += piece; });
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(ServerMedia, Mp3CopiesAndPeaks) {
    const TempFolder temp;
    RunningServer running(ServerOptions().with_ffmpeg(find_program("ffmpeg")).with_temp_folder(temp.path()));
    const TempFolder folder;
    const auto three = generate(folder, "three.wav", "sine=frequency=440:duration=3");
    const auto sixty = generate(folder, "sixty.wav", "sine=frequency=220:duration=60");
    const std::string three_token = running.play_token(three.string());

    const HttpResult copy = curl({running.url("/api/media?copy=1&token=" + three_token)});
    ASSERT_EQ(copy.status, 206) << copy.body;
    EXPECT_EQ(copy.header("Content-Type"), "audio/mpeg");
    const auto downloaded = folder.write("copy.mp3", copy.body);
    EXPECT_EQ(probe(downloaded, "codec_name"), "mp3");
    EXPECT_EQ(probe(downloaded, "channels"), "2");
    EXPECT_EQ(probe(downloaded, "sample_rate"), "44100");
    EXPECT_EQ(probe(downloaded, "bit_rate"), "160000");
    // The copy lies in this user's own folder, under the hash of the file's version.
    const auto copies = server::copy_folder_path(temp.path());
    struct stat info {};
    ASSERT_EQ(::lstat(copies.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(copies / (server::fnv1a_hex(*server::media_key(three.string())) + ".mp3")));
    // Asked again, the same copy.
    EXPECT_EQ(curl({running.url("/api/media?copy=true&token=" + three_token)}).body, copy.body);

    const HttpResult peaks = curl({running.url("/api/peaks?token=" + three_token)});
    ASSERT_EQ(peaks.status, 200) << peaks.body;
    EXPECT_EQ(peaks.header("Content-Type"), "application/json");
    EXPECT_EQ(peaks.header("Cache-Control"), "private, max-age=300");
    EXPECT_EQ(peaks.body.rfind(R"({"duration":3000,"peaks":[)", 0), 0u) << peaks.body.substr(0, 60);
    EXPECT_EQ(std::count(peaks.body.begin(), peaks.body.end(), ','), 1 + 299);

    const HttpResult long_peaks = curl({running.url("/api/peaks?token=" + running.play_token(sixty.string()))});
    ASSERT_EQ(long_peaks.status, 200) << long_peaks.body;
    EXPECT_EQ(long_peaks.body.rfind(R"({"duration":60000,"peaks":[)", 0), 0u);
    EXPECT_EQ(std::count(long_peaks.body.begin(), long_peaks.body.end(), ','), 1 + 1599);

    // A file ffmpeg cannot read: no copy, no ".part" left, and a retry runs ffmpeg again.
    const std::string text_token = running.play_token(folder.write("text.wav", "not audio at all").string());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HttpResult refused = curl({running.url("/api/media?copy=1&token=" + text_token)});
        EXPECT_EQ(refused.status, 404);
        EXPECT_EQ(refused.body, "ffmpeg non converte il file");
    }
    for (const auto& entry : std::filesystem::directory_iterator(copies))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    const HttpResult no_peaks = curl({running.url("/api/peaks?token=" + text_token)});
    EXPECT_EQ(no_peaks.status, 404);
    EXPECT_EQ(no_peaks.body, "ffmpeg non legge il file");
}

TEST(ServerMedia, FfmpegPastItsTimeLimitIsKilled) {
    const TempFolder temp;
    const TempFolder folder;
    server::WebLimits limits;
    limits.media.copy_time_limit = std::chrono::milliseconds(500);
    limits.media.peaks_time_limit = std::chrono::milliseconds(500);
    // An ffmpeg that never ends, as one stuck on a file of a network share that stopped answering.
    const auto stuck = folder.write("ffmpeg", "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(stuck, std::filesystem::perms::owner_all);
    RunningServer running(ServerOptions().with_ffmpeg(stuck.string()).with_limits(limits).with_temp_folder(temp.path()));
    const std::string token = running.play_token(folder.write("stuck.wav", "audio").string());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        const HttpResult copy = curl({running.url("/api/media?copy=1&token=" + token)});
        EXPECT_EQ(copy.status, 404);
        // Not "conversione in corso": the first run's key was cleared when it was killed.
        EXPECT_EQ(copy.body, "ffmpeg non converte il file");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
    const HttpResult peaks = curl({running.url("/api/peaks?token=" + token)});
    EXPECT_EQ(peaks.status, 404);
    EXPECT_EQ(peaks.body, "ffmpeg non legge il file");
}

// A token may name whatever path a record holds: the routes open regular files only, never
// a folder, a device that never ends or a pipe that never answers, and ffmpeg gets none.
TEST(ServerMedia, OnlyRegularFiles) {
    const TempFolder temp;
    RunningServer running(ServerOptions().with_ffmpeg(find_program("ffmpeg")).with_temp_folder(temp.path()));
    const TempFolder folder;
    const auto fifo = folder / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), folder.path().string(), std::string("/dev/zero")}) {
        const std::string token = running.play_token(path);
        const auto started = std::chrono::steady_clock::now();
        for (const std::string& query : {"token=" + token, "copy=1&token=" + token}) {
            const HttpResult media = curl({running.url("/api/media?" + query)});
            EXPECT_EQ(media.status, 404) << path << " " << query;
            EXPECT_EQ(media.body, "file non trovato") << path << " " << query;
        }
        const HttpResult peaks = curl({running.url("/api/peaks?token=" + token)});
        EXPECT_EQ(peaks.status, 404) << path;
        EXPECT_EQ(peaks.body, "file non trovato") << path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << path;
    }
    // A relative name that ffmpeg would read as its concat protocol (and so play x.wav) is
    // still the file of that name, which holds no audio.
    generate(folder, "x.wav", "sine=frequency=440:duration=1");
    folder.write("concat:x.wav", "not audio");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const HttpResult copy = curl({running.url("/api/media?copy=1&token=" + running.play_token("concat:x.wav"))});
    std::filesystem::current_path(before);
    EXPECT_EQ(copy.status, 404);
    EXPECT_EQ(copy.body, "ffmpeg non converte il file");
}

}  // namespace server_media_test
}  // namespace nuv::testing

// Copying and converting a media file into its media folder, and saving its cover picture:
// with Debian's ffmpeg on media the test makes, and with small scripts standing in for ffmpeg
// where its output must be exact (the percent, a failure, a cancel). An existing destination
// is replaced only by a complete file: a failure or a cancel leaves it byte for byte.
#include "catalog/import/media_fields.hpp"
#include "engine/media/media_convert.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/process_runner.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>

namespace media_convert_test {

using namespace nuv::engine;
using namespace nuv::engine::media;
using nuv::catalog::import::MediaConversionRecord;
using nuv::testing::TempFolder;
using nuv::testing::site::write_script;
namespace fs = std::filesystem;

// The first path is ffmpeg and the second ffprobe; either may be nullopt in the tests below.
const MediaTools kDebianTools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};

// The percents a copy or conversion reported, in order.
struct Percents {
    std::mutex lock;
    std::vector<float> seen;
    ProgressSink sink() {
        return [this](float percent) {
            const std::lock_guard guard(lock);
            seen.push_back(percent);
        };
    }
};

// In the argument, %1 stands for the source and %2 for the destination.
MediaConversionRecord profile(std::string cmd, std::string argument) {
    MediaConversionRecord record;
    record.name = "test";
    record.cmd = std::move(cmd);
    record.argument = std::move(argument);
    record.enable = true;
    return record;
}

// Makes a media file with ffmpeg: `seconds` of a tone, as the extension says.
void make_tone(const fs::path& file, int seconds) {
    fs::create_directories(file.parent_path());
    const ProgramRun run = run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:duration=" + std::to_string(seconds),
                                        "file:" + file.string()});
    // A failed ASSERT in a helper only leaves the helper: the test records the failure and goes
    // on.
    ASSERT_TRUE(run.succeeded()) << run.err;
}

// Makes an MP3 with an attached cover picture.
void make_tone_with_cover(const TempFolder& folder, const fs::path& file) {
    fs::create_directories(file.parent_path());
    const fs::path picture = folder / "cover-source.png";
    ASSERT_TRUE(run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=1",
                             "-frames:v", "1", "file:" + picture.string()})
                    .succeeded());
    // The first -map takes the tone and the second the picture, which attached_pic marks as a
    // cover instead of an ordinary video stream.
    const ProgramRun run = run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:duration=3", "-i", "file:" + picture.string(), "-map",
                                        "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v",
                                        "attached_pic", "-id3v2_version", "3", "file:" + file.string()});
    ASSERT_TRUE(run.succeeded()) << run.err;
}

// Copies or converts as the import and the send do: the source opened, the destination's
// folder made and held open, the destination one name of it.
std::optional<std::string> convert(const fs::path& source, const fs::path& destination,
                                   const MediaConversionRecord* profile, const MediaTools& tools,
                                   const ProgressSink& progress, const std::atomic<bool>& cancel) {
    // The texts returned for a folder or file that cannot be opened differ from those the tests
    // expect, so a broken setup is not mistaken for an expected refusal.
    auto from = nuv::config::OpenFolder::open_root(source.parent_path());
    if (!from) return "source not opened";
    auto file = from->open_file(source.filename().string());
    // There are two things to test: the opening itself may fail, or it may succeed and hold no
    // file.
    if (!file || !*file) return "source not opened";
    // Made only once the source is open, so a missing source leaves no new folder behind.
    fs::create_directories(destination.parent_path());
    auto to = nuv::config::OpenFolder::open_root(destination.parent_path());
    if (!to) return "destination not opened";
    return convert_media_file(**file, *to, destination.filename().string(), profile, tools, progress, cancel);
}

// The file opened as the import opens it.
nuv::config::OpenedFile opened(const fs::path& file) {
    auto folder = nuv::config::OpenFolder::open_root(file.parent_path());
    EXPECT_TRUE(folder);
    auto found = folder->open_file(file.filename().string());
    EXPECT_TRUE(found && *found);
    return std::move(**found);
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MediaConvert, CopyWritesTheDestinationWholeAndReplacesAnOldOneOnlyWhenDone) {
    const TempFolder folder;
    // Three full blocks of 1 MiB and a last one of 5 bytes, so four percents are expected, the
    // last of them 100.
    const std::string content(3 * 1048576 + 5, 'x');
    const fs::path source = folder.write("in/song.mp3", content);
    const fs::path destination = folder / "media/a/b/song.mp3";
    const std::atomic<bool> cancel{false};

    Percents percents;
    // A null profile means a plain copy, which needs no program: the tools are left empty.
    EXPECT_EQ(convert(source, destination, nullptr, {}, percents.sink(), cancel), std::nullopt);
    EXPECT_EQ(TempFolder::read(destination), content);
    ASSERT_EQ(percents.seen.size(), 4u);  // one per block of 1 MiB
    EXPECT_FLOAT_EQ(percents.seen.back(), 100.0F);

    // Over an existing destination, with a profile whose command is blank: a copy.
    folder.write("in/other.mp3", "new");
    // The blank command decides, although the argument is filled in and the tools are there. An
    // empty progress sink is accepted too.
    const MediaConversionRecord blank = profile("  ", "-i %1 %2");
    EXPECT_EQ(convert(folder / "in/other.mp3", destination, &blank, kDebianTools, {}, cancel),
              std::nullopt);
    EXPECT_EQ(TempFolder::read(destination), "new");

    // An empty source: nothing read, no percent, an empty destination.
    Percents none;
    const fs::path empty = folder.write("in/empty.mp3", "");
    EXPECT_EQ(convert(empty, folder / "media/empty.mp3", nullptr, {}, none.sink(), cancel), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "media/empty.mp3"));
    EXPECT_TRUE(none.seen.empty());
    // The destination was written twice, and only its final name remains.
    EXPECT_EQ(names_in(folder / "media/a/b"), std::vector<std::string>{"song.mp3"});
}

TEST(MediaConvert, AFailedOrCancelledCopyLeavesTheDestinationAsItWas) {
    const TempFolder folder;
    // Two blocks, so that a cancel raised by the first percent still finds a block to be copied.
    const fs::path source = folder.write("in/song.mp3", std::string(2 * 1048576, 'n'));
    const fs::path destination = folder.write("media/song.mp3", "the element's media");

    std::atomic<bool> cancel{false};
    // Cancelled during the copy, after its first block.
    const ProgressSink cancel_now = [&cancel](float) { cancel = true; };
    EXPECT_EQ(convert(source, destination, nullptr, {}, cancel_now, cancel),
              source.string() + " : File not copied : annullato");
    // Cancelled before it started.
    EXPECT_EQ(convert(source, destination, nullptr, {}, {}, cancel),
              source.string() + " : File not copied : annullato");
    EXPECT_EQ(TempFolder::read(destination), "the element's media");
    EXPECT_EQ(names_in(folder / "media"), std::vector<std::string>{"song.mp3"});
}

TEST(MediaConvert, ConversionByDebianFfmpegTakesAPathWithBlanksAndQuotesAsOneArgument) {
    const TempFolder folder;
    // The blank and the quote in the source's name would split the argument if the path were put
    // into the profile's text before that text is cut into arguments. The destination's leading
    // dash would read as an option if passed bare.
    const fs::path source = folder / "in/a b \"c.wav";
    make_tone(source, 2);
    const fs::path destination = folder / "media/x/-y.mp3";
    const fs::path old = folder.write("media/x/-y.mp3", "old media");
    // The command ffmpeg.exe is not looked up as written: the configured ffmpeg runs in its place.
    // The quotes around %1 and %2 belong to the profile's text and do not reach the program.
    const MediaConversionRecord mp3 = profile("ffmpeg.exe", "-v error -y -i \"%1\" -c:a libmp3lame -b:a 64k \"%2\"");
    const std::atomic<bool> cancel{false};

    EXPECT_EQ(convert(source, destination, &mp3, kDebianTools, {}, cancel), std::nullopt);
    const auto probe = probe_media(kDebianTools, destination.string());
    ASSERT_TRUE(probe);
    // MP3 holds whole frames, about 26 ms each at 44.1 kHz, and the encoder pads the ends, so the
    // length cannot be exactly 2000 ms.
    EXPECT_NEAR(static_cast<double>(probe->duration_ms), 2000.0, 60.0);
    EXPECT_EQ(names_in(folder / "media/x"), std::vector<std::string>{"-y.mp3"});
    EXPECT_EQ(names_in(folder / "in"), std::vector<std::string>{"a b \"c.wav"});
}

TEST(MediaConvert, ConversionFailuresNameTheProgramItsExitAndItsLastLine) {
    const TempFolder folder;
    const fs::path source = folder.write("in/song.wav", "wave");
    const fs::path destination = folder.write("media/song.mp3", "kept");
    const std::atomic<bool> cancel{false};
    // Writes two error lines, of which only the last may appear in the message, after the exit
    // status.
    const fs::path failing = write_script(folder, "bin/failing", "echo 'Input #0' >&2\necho 'Conversion failed!' >&2\nexit 1\n");
    // Succeeds without writing anything. A zero exit is not enough: with no output file the
    // conversion still counts as failed, and the message has no reason to add.
    const fs::path silent = write_script(folder, "bin/silent", "exit 0\n");
    // The empty loop leaves the last argument, the output path, in "last"; the file: prefix is
    // then cut off because the shell needs a plain path.
    const fs::path writer =
        write_script(folder, "bin/writer", "for last; do :; done\nprintf converted > \"${last#file:}\"\n");

    const MediaConversionRecord run = profile("FFMPEG.EXE", "-i %1 %2");
    EXPECT_EQ(convert(source, destination, &run, {failing.string(), std::nullopt}, {}, cancel),
              "File not converted " + source.string() + " : " + failing.string() +
                  ": exit status: 1 Conversion failed!");
    EXPECT_EQ(convert(source, destination, &run, {silent.string(), std::nullopt}, {}, cancel),
              "File not converted " + source.string());
    // A command other than ffmpeg runs from its own path, so no tools are given. The quotes around
    // it are removed, as the message shows.
    const MediaConversionRecord missing = profile("\"/nonexistent/tool\"", "%1 %2");
    EXPECT_EQ(convert(source, destination, &missing, {}, {}, cancel),
              "File not converted " + source.string() + " : /nonexistent/tool: " + os_error_text(ENOENT));
    // Checked after all three failures: a non-zero exit, a missing output and a program that
    // cannot start.
    EXPECT_EQ(TempFolder::read(destination), "kept");
    EXPECT_EQ(names_in(folder / "media"), std::vector<std::string>{"song.mp3"});

    // A destination without extension: the temporary name has none either.
    EXPECT_EQ(convert(source, folder / "media/plain", &run, {writer.string(), std::nullopt}, {}, cancel),
              std::nullopt);
    EXPECT_EQ(TempFolder::read(folder / "media/plain"), "converted");
    EXPECT_EQ(names_in(folder / "media"), (std::vector<std::string>{"plain", "song.mp3"}));
}

TEST(MediaConvert, PercentFromFfmpegsOutputAndACancelThatKeepsTheDestination) {
    const TempFolder folder;
    const fs::path source = folder.write("in/song.wav", "wave");
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once. It counts 3 control bytes and 10 characters.
    const fs::path destination = folder.write("media/song.mp3", std::string("\0\1\2 old bytes", 13));
    // Announces one minute, then a position of 30 s, which makes 50 percent. The position line
    // ends in a carriage return, as ffmpeg's do, so a reader waiting for a line feed would not see
    // it in time. Some output is written before the wait, giving the cancel a partial file to
    // clear away. With exec the sleep takes the shell's place, so stopping the script stops the
    // sleep as well.
    const fs::path slow = write_script(folder, "bin/slow",
                                       "printf '  Duration: 00:01:00.00, start: 0.000000\\n' >&2\n"
                                       "printf 'size=    1024kB time=00:00:30.00 bitrate= 279.6kbits/s\\r' >&2\n"
                                       "for last; do :; done\nprintf partial > \"${last#file:}\"\n"
                                       "exec sleep 30\n");
    std::atomic<bool> cancel{false};
    Percents percents;
    // Cancels from inside the first report, when the program is known to be running.
    const ProgressSink sink = [&](float percent) {
        percents.sink()(percent);
        cancel = true;
    };
    const MediaConversionRecord run = profile("FFMPEG.EXE", "-i %1 %2");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(convert(source, destination, &run, {slow.string(), std::nullopt}, sink, cancel),
              "File not converted " + source.string() + " : annullato");
    // The script would sleep for 30 s, so ending within 10 shows that it was stopped and not
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(percents.seen, std::vector<float>{50.0F});
    // The partial output never reached the destination, and the next check finds no trace of it in
    // the folder.
    EXPECT_EQ(TempFolder::read(destination), std::string("\0\1\2 old bytes", 13));
    EXPECT_EQ(names_in(folder / "media"), std::vector<std::string>{"song.mp3"});
}

TEST(MediaConvert, ProgressLinesCountOnlyAfterADuration) {
    // The two lists run in parallel: each line has the percent it must give, or nullopt for none.
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::optional<float>> percents;
    };
    // With a duration of 60 s, a time of 30 s gives 50. A time of 20 s against a duration of 10 s
    // would be 200 and is held at 100. An unknown duration, "duration" in small letters, or a line
    // that begins with time= instead of having it after the size gives no percent.
    const std::vector<Case> cases = {
        {{"size= 1024kB time=00:00:30.00 bitrate= 279.6kbits/s"}, {std::nullopt}},
        {{"Duration: 00:01:00.00, start: 0.000000", "size= 1024kB time=00:00:30.00 bitrate= 279.6kbits/s"},
         {std::nullopt, 50.0F}},
        {{"  Duration: 00:00:10.00, start", "frame=1 fps=0 q=0 Lsize= 5kB time=00:00:20.00 x"},
         {std::nullopt, 100.0F}},
        {{"Duration: N/A, bitrate", "size= 1kB time=00:00:01.00"}, {std::nullopt, std::nullopt}},
        {{"duration: 00:01:00.00", "size= 1kB time=00:00:01.00"}, {std::nullopt, std::nullopt}},
        {{"Duration: 00:01:00.00", "time=00:00:30.00 size= 1kB"}, {std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, since it remembers the duration from line to line.
        ConversionProgress progress;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(progress.line(c.lines[i]), c.percents[i]) << c.lines[i];
    }
    ConversionProgress progress;
    progress.line("Conversion failed!  ");
    // A blank line does not replace the last line kept for the failure message, and the kept line
    // retains its trailing blanks.
    progress.line("   ");
    EXPECT_EQ(progress.last_line(), "Conversion failed!  ");
}

TEST(MediaConvert, TemporaryNamesStandBesideTheDestination) {
    // The random part goes before the extension, from which ffmpeg chooses the output format. It
    // is 32 hexadecimal digits, that is 128 bits.
    const std::regex with_extension(R"(/m/a\.b/song_[0-9A-F]{32}\.mp3)");
    EXPECT_TRUE(std::regex_match(temporary_destination("/m/a.b/song.mp3"), with_extension));
    // The dot in the folder a.b must not be taken for the start of an extension.
    const std::regex without(R"(/m/a\.b/song_[0-9A-F]{32})");
    EXPECT_TRUE(std::regex_match(temporary_destination("/m/a.b/song"), without));
    // Two calls for one destination give different names, so two conversions at once do not write
    // to the same temporary file.
    EXPECT_NE(temporary_destination("/m/song.mp3"), temporary_destination("/m/song.mp3"));
}

TEST(MediaConvert, PathsGoToFfmpegAsFilesNeverAsOptionsOrProtocols) {
    EXPECT_EQ(ffmpeg_file_argument("/srv/media/-y.mp3"), "file:/srv/media/-y.mp3");
    // A relative path is made absolute first. Without the prefix, ffmpeg would take "concat:" for
    // its own protocol and try to join two files.
    EXPECT_EQ(ffmpeg_file_argument("concat:a|b.mp3"), "file:" + (fs::current_path() / "concat:a|b.mp3").string());

    // The built probe reads a file whose name is an option and a protocol.
    const TempFolder folder;
    const fs::path odd = folder / "concat:-y.mp3";
    make_tone(odd, 1);
    const auto probe = probe_media(kDebianTools, odd.string());
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->has_audio);
    // With no ffprobe, the probe has only ffmpeg to ask, and must still find the audio.
    const auto banner = probe_media({"/usr/bin/ffmpeg", std::nullopt}, odd.string());
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->has_audio);
}

TEST(MediaConvert, CoverPictureSavedAsJpeg) {
    const TempFolder folder;
    const fs::path song = folder / "media/song.mp3";
    make_tone_with_cover(folder, song);
    const auto probe = probe_media(kDebianTools, song.string());
    ASSERT_TRUE(probe && probe->cover_stream);

    // The folder is made first because the picture is saved through an open folder and a name in
    // it, not through a path.
    fs::create_directories(folder / "media/Metadata");
    const auto metadata = nuv::config::OpenFolder::open_root(folder / "media/Metadata");
    ASSERT_TRUE(metadata);
    const nuv::config::OpenedFile file = opened(song);
    const fs::path target = folder / "media/Metadata/cover.jpg";
    EXPECT_EQ(extract_cover(kDebianTools, file, *probe->cover_stream, *metadata, "cover.jpg"), std::nullopt);
    const std::string jpeg = TempFolder::read(target);
    ASSERT_GE(jpeg.size(), 3u);
    // A JPEG file begins with these three bytes. The cover was made from a PNG and embedded as
    // MJPEG.
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");

    // Having ffprobe does not help: saving the picture needs ffmpeg, and its absence is reported
    // before anything is written.
    EXPECT_EQ(extract_cover({std::nullopt, "/usr/bin/ffprobe"}, file, 1, *metadata, "cover.jpg"), "ffmpeg non trovato");
    // Exits with success but writes no picture, which counts as a failure. Its error text becomes
    // the answer, without the blanks around it.
    const fs::path quiet = write_script(folder, "bin/quiet", "echo '  no picture here  ' >&2\nexit 0\n");
    EXPECT_EQ(extract_cover({quiet.string(), std::nullopt}, file, 1, *metadata, "none.jpg"), "no picture here");
    EXPECT_EQ(extract_cover({"/nonexistent/ffmpeg", std::nullopt}, file, 1, *metadata, "none.jpg"),
              "/nonexistent/ffmpeg: " + os_error_text(ENOENT));
    // Neither failed attempt left a none.jpg or a temporary file, and the cover saved first is
    // still there.
    EXPECT_EQ(names_in(folder / "media/Metadata"), std::vector<std::string>{"cover.jpg"});
}

}  // namespace media_convert_test

// Finding ffmpeg and ffprobe and probing media files: the readers of both programs' outputs
// on their edge cases, then real files made with Debian's ffmpeg and read with the real
// ffprobe (and with ffmpeg alone).

#include "engine/schedule/commercial_source.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/media_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "protocol/json/json_reader.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace nuv::engine::media {
namespace {

// Checks that ffprobe's JSON and the text ffmpeg prints about a file lead to a MediaProbe with the
// same meaning. The parser tests feed literal text, so they need no program. The real-file test
// builds its inputs through make() and then runs the same expectations twice, once per set of
// tools. ScopedVariable keeps the search for the programs independent of the machine's own
// environment. The last test checks the process runner with the system's small commands: time
// limit, output bound, exit code and separate streams.
MediaProbe from_json(std::string_view text) {
    auto document = protocol::parse_json(text);
    EXPECT_TRUE(document) << text;
    return document ? parse_ffprobe_json(*document) : MediaProbe{};
}

// Fixes which malformed texts count as no value instead of as zero. A ratio needs two positive
// numbers, so a zero on either side, a minus sign or a missing half gives nullopt.
TEST(MediaProbe, RatiosAndDurations) {
    const std::vector<std::pair<std::string, std::optional<double>>> ratios = {
        {"16:9", 16.0 / 9.0}, {"30000/1001", 30000.0 / 1001.0}, {" 4 : 3 ", 4.0 / 3.0}, {"25/1", 25.0},
        {"0/0", std::nullopt}, {"0:1", std::nullopt}, {"16", std::nullopt}, {"a:b", std::nullopt}, {"-4:3", std::nullopt}};
    // The doubles are compared exactly, so the parser must give the plain quotient: 30000/1001
    // stays unrounded here and becomes 29.97 only in a VideoInfo.
    for (const auto& [text, expected] : ratios) EXPECT_EQ(parse_ratio(text), expected) << text;

    // Milliseconds, rounded to the nearest: 00:03:25.47 is 3 * 60 + 25.47 = 205.47 s, so 205470,
    // and 0.0005 s is half a millisecond, so 1. A fourth field adds nothing: 01:02:03:04 is 3600 +
    // 120 + 3 = 3723 s.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> durations = {
        {"00:03:25.47", 205'470}, {"01:02:03:04", 3'723'000}, {" 00:00:00.0005 ", 1}, {"N/A", std::nullopt},
        {"00:03", std::nullopt},   {"00:x:01", std::nullopt}};
    for (const auto& [text, expected] : durations) EXPECT_EQ(parse_duration_text(text), expected) << text;
}

TEST(MediaProbe, FfprobeJson) {
    // Tag names are compared without regard to case and stored in lower case. Of the three titles,
    // the container's TITLE wins over its own title and over the stream's Title; the stream still
    // supplies the artist that the container lacks, and the number under n is dropped because it
    // is no text.
    const MediaProbe tagged = from_json(R"({"format":{"format_name":"mp3","duration":"2.0005",
        "tags":{"title":"B","TITLE":"A","n":5}},
        "streams":[{"index":0,"codec_type":"audio","tags":{"Title":"C","artist":"X"}},
                   {"index":1,"codec_type":"video","disposition":{"attached_pic":1},"width":64,"height":64},
                   {"index":2,"codec_type":"video","disposition":{"attached_pic":1}}]})");
    // 2.0005 s is 2000.5 ms, and the half rounds up.
    EXPECT_EQ(tagged.duration_ms, 2001);
    EXPECT_TRUE(tagged.has_audio);
    EXPECT_EQ(tagged.tags, (Tags{{"title", "A"}, {"artist", "X"}}));
    // Two streams are attached pictures and the first is kept. Its width and height do not make it
    // a video, as the last expectation of this block shows.
    EXPECT_EQ(tagged.cover_stream, 1u);
    EXPECT_TRUE(tagged.has_cover);
    EXPECT_FALSE(tagged.video);

    const MediaProbe video = from_json(R"({"format":{"format_name":"mpeg","duration":12},
        "streams":[{"index":0,"codec_type":"video","width":720,"height":576,"display_aspect_ratio":"0:1",
                    "sample_aspect_ratio":"1:1","avg_frame_rate":"0/0","r_frame_rate":"25/1","field_order":"tb"}]})");
    EXPECT_EQ(video.duration_ms, 0);  // a duration that is no text
    ASSERT_TRUE(video.video);
    // Both first choices are unusable here. The display ratio 0:1 gives way to the frame size with
    // square pixels, 720:576 divided by 144, which is 5:4; the average rate 0/0 gives way to
    // r_frame_rate. The field order tb is stored as 2.
    EXPECT_EQ(*video.video, (VideoInfo{720, 576, "5:4", 25.0, 2}));

    const MediaProbe ntsc = from_json(R"({"streams":[{"codec_type":"video","width":1920,"height":1080,
        "display_aspect_ratio":"16:9","avg_frame_rate":"30000/1001"}]})");
    ASSERT_TRUE(ntsc.video);
    // 30000/1001 is 29.97003 and is kept to two decimals. Without a field_order the last member
    // stays empty instead of taking a default.
    EXPECT_EQ(*ntsc.video, (VideoInfo{1920, 1080, "16:9", 29.97, std::nullopt}));

    const MediaProbe still = from_json(R"({"format":{"format_name":"png_pipe"},
        "streams":[{"codec_type":"video","width":10,"height":10}]})");
    // A picture file has a video stream too, yet it must not be reported as video.
    EXPECT_FALSE(still.video);
    EXPECT_EQ(still.duration_ms, 0);
    // Valid JSON that is no object gives the empty probe and no failure.
    EXPECT_EQ(from_json("[]"), MediaProbe{});
}

TEST(MediaProbe, FfmpegBanner) {
    // The input mixes line ends on purpose: the first line closes with CR LF, the others with LF
    // alone.
    const MediaProbe probe = parse_ffmpeg_banner(
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':\r\n"
        "  Metadata:\n"
        "    major_brand     : isom\n"
        "    Title           : Uno: due\n"
        "    title           : later\n"
        "  Duration: 00:00:03.04, start: 0.000000, bitrate: 98 kb/s\n"
        "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 320x240 "
        "[SAR 1:1 DAR 4:3], 25 fps, 25 tbr, 12800 tbn (default)\n"
        "    Metadata:\n"
        "      handler_name    : VideoHandler\n"
        "  Stream #0:1[0x2](und): Audio: aac (LC), 44100 Hz, mono, fltp, 69 kb/s (default)\n"
        "  Stream #0:2: Video: png, rgb24(pc), 64x64, 90k tbr (attached pic)\n");
    EXPECT_EQ(probe.duration_ms, 3040);
    EXPECT_TRUE(probe.has_audio);
    // A tag is split at its first separating colon, so the value keeps its own: "Uno: due". Of two
    // titles the first stays, and handler_name is left out because it stands below a stream and
    // not below the input.
    EXPECT_EQ(probe.tags, (Tags{{"major_brand", "isom"}, {"title", "Uno: due"}}));
    // The number is the one after the colon in #0:2, the stream's place in the file, and not a
    // count of pictures.
    EXPECT_EQ(probe.cover_stream, 2u);
    ASSERT_TRUE(probe.video);
    // The size, the DAR and the fps all come from the one stream line; progressive is stored as 3,
    // where tb in the JSON test gave 2.
    EXPECT_EQ(*probe.video, (VideoInfo{320, 240, "4:3", 25.0, 3}));

    // An unknown length is 0, the same value as for a still.
    EXPECT_EQ(parse_ffmpeg_banner("  Duration: N/A, bitrate: N/A\n").duration_ms, 0);
    const MediaProbe still = parse_ffmpeg_banner("Input #0, png_pipe, from 'a.png':\n"
                                                 "  Stream #0:0: Video: png, rgb24(pc), 16x16, 25 tbr\n");
    // The 25 tbr on the line of a still is not taken as a sign of moving pictures.
    EXPECT_FALSE(still.video);
}

// A program that must be there for the real-file tests (the test packages install it).
std::string program(const char* name) {
    // Only the exit status matters here, so the version text is not collected.
    ProgramOptions quiet;
    quiet.capture = false;
    const ProgramRun run = run_program({name, "-version"}, quiet);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. The name is returned even after a failure.
    EXPECT_TRUE(run.succeeded()) << name << " is missing";
    return name;
}

// Runs ffmpeg to build one test file, overwriting without a question and printing errors only. The
// ASSERT ends just this function, so after a failure the calling test goes on and fails again at
// its probes.
void make(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{program("ffmpeg"), "-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramRun run = run_program(all);
    ASSERT_TRUE(run.succeeded()) << run.err;
}

TEST(MediaProbe, RealFilesWithFfprobeAndWithFfmpegAlone) {
    const testing::TempFolder folder;
    const std::string wav = (folder / "tone.wav").string();
    const std::string mp3 = (folder / "cover.mp3").string();
    const std::string mp4 = (folder / "clip.mp4").string();
    const std::string png = (folder / "picture.png").string();
    // The title written here is the tag looked for in the probe below.
    make({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-metadata", "title=Prova", wav});
    // The picture must exist before the mp3 is made, since it is the second input there. With the
    // maps in that order the sound becomes stream 0 and the cover stream 1.
    make({"-f", "lavfi", "-i", "color=c=red:s=64x64:d=1", "-frames:v", "1", png});
    make({"-f", "lavfi", "-i", "sine=duration=2", "-i", png, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v",
          "png", "-disposition:v", "attached_pic", "-id3v2_version", "3", mp3});
    make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-pix_fmt", "yuv420p", mp4});

    const MediaTools both{"ffmpeg", "ffprobe"};
    // Without an ffprobe the probe has to read what ffmpeg prints, and the expectations stay the
    // same for both.
    const MediaTools ffmpeg_only{"ffmpeg", std::nullopt};
    for (const MediaTools& tools : {both, ffmpeg_only}) {
        SCOPED_TRACE(tools.ffprobe ? "ffprobe" : "ffmpeg -i");
        const auto tone = probe_media(tools, wav);
        ASSERT_TRUE(tone);
        EXPECT_EQ(tone->duration_ms, 3000);
        EXPECT_TRUE(tone->has_audio);
        EXPECT_FALSE(tone->video);
        const std::pair<std::string, std::string> title{"title", "Prova"};
        // Searched for and not compared as a whole list, since ffmpeg can add tags of its own to a
        // file.
        EXPECT_NE(std::find(tone->tags.begin(), tone->tags.end(), title), tone->tags.end());

        const auto cover = probe_media(tools, mp3);
        ASSERT_TRUE(cover);
        EXPECT_TRUE(cover->has_audio);
        EXPECT_EQ(cover->cover_stream, 1u);
        EXPECT_FALSE(cover->video);

        const auto clip = probe_media(tools, mp4);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->duration_ms, 2000);
        EXPECT_FALSE(clip->has_audio);
        ASSERT_TRUE(clip->video);
        EXPECT_EQ(clip->video->width, 320);
        EXPECT_EQ(clip->video->height, 240);
        EXPECT_EQ(clip->video->aspect, "4:3");
        EXPECT_EQ(clip->video->fps, 25.0);

        const auto picture = probe_media(tools, png);
        // The probe of a still succeeds with length 0; an unreadable file gives no probe at all.
        // The length probe further down turns both into no length.
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->video);
        EXPECT_EQ(picture->duration_ms, 0);
    }
    // The commercials' length probe: sound or moving pictures have a length, stills and
    // unreadable files none; a link to a file, or a folder that is a link, is never measured.
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_symlink(wav, folder / "sub" / "link.wav");
    // Points at the test's own folder, so linked/tone.wav would lead to a good file. Only the link
    // in the path can be the reason for having no length.
    std::filesystem::create_symlink(folder.path(), folder / "linked");
    const std::string root = folder.path().string();
    for (const MediaTools& tools : {both, ffmpeg_only}) {
        // The probe takes a folder and a path below it, apart from each other, and the folder
        // itself is checked for being a link as well.
        const MediaLengthProbe length = media_length_probe(tools);
        EXPECT_EQ(length({root, "tone.wav"}), 3000);
        EXPECT_EQ(length({root, "clip.mp4"}), 2000);
        EXPECT_EQ(length({root, "picture.png"}), std::nullopt);
        EXPECT_EQ(length({root, "missing.wav"}), std::nullopt);
        EXPECT_EQ(length({root, "sub/link.wav"}), std::nullopt);
        EXPECT_EQ(length({(folder / "linked").string(), "tone.wav"}), std::nullopt);
    }
    // ffprobe failing on a file gives nothing, and ffmpeg is not tried instead.
    EXPECT_FALSE(probe_media(both, (folder / "missing.wav").string()));
    // With neither program there is no probe, even for a file that was read before.
    EXPECT_FALSE(probe_media(MediaTools{}, wav));
    // A path that is one argument as it stands, whatever it holds.
    const std::string odd = (folder / "a; rm -rf x $(y).wav").string();
    std::filesystem::copy_file(wav, odd);
    EXPECT_TRUE(probe_media(both, odd));
}

// Sets or clears an environment variable for one test.
class ScopedVariable {
public:
    // The old value is copied into old_ before the change, because setenv may invalidate the
    // pointer that getenv returned.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        // An absent variable is removed again and not left behind as an empty one.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Not copied, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(MediaTools, FindingThePrograms) {
    const testing::TempFolder folder;
    // Both are cleared first, or a program folder named by the machine's environment could change
    // the results below.
    const ScopedVariable common("CommonProgramFiles", std::nullopt);
    const ScopedVariable common_x86("CommonProgramFiles(x86)", std::nullopt);

    // Debian's programs on the search path.
    EXPECT_EQ(find_ffmpeg_tools(std::nullopt, std::nullopt), (MediaTools{"ffmpeg", "ffprobe"}));
    // A folder without ffmpeg: none, even though ffmpeg is on the search path; ffprobe is.
    std::filesystem::create_directories(folder / "empty");
    // The two programs are looked for separately: a wrong folder loses ffmpeg but leaves the
    // ffprobe of the search path.
    EXPECT_EQ(find_ffmpeg_tools((folder / "empty").string(), std::nullopt), (MediaTools{std::nullopt, "ffprobe"}));
    EXPECT_EQ(find_ffmpeg_tools((folder / "nothing" / "ffmpeg").string(), std::nullopt),
              (MediaTools{std::nullopt, "ffprobe"}));
    // Files named ffmpeg and ffprobe side by side are taken without being run.
    const std::string vb = (folder / "vb").string();
    folder.write("vb/ffmpeg/ffmpeg", "not a program");
    folder.write("vb/ffmpeg/ffprobe", "not a program");
    const MediaTools beside{vb + "/ffmpeg/ffmpeg", vb + "/ffmpeg/ffprobe"};
    EXPECT_EQ(find_ffmpeg_tools(vb + "/ffmpeg", std::nullopt), beside);
    // The folder and the file inside it are both accepted as the setting and give the same pair.
    EXPECT_EQ(find_ffmpeg_tools(vb + "/ffmpeg/ffmpeg", std::nullopt), beside);
    // A path with a control character is no program's: passed over, though a file is there
    // (the system would take the one before a NUL).
    folder.write("odd\n/ffmpeg", "not a program");
    // The NUL is added as a string of its own, because inside a literal it would end the text and
    // the rest would be lost.
    for (const std::string& odd : {(folder / "odd\n" / "ffmpeg").string(), vb + "/ffmpeg/ffmpeg" + std::string(1, '\0') + "/x"})
        EXPECT_EQ(find_ffmpeg_tools(odd, std::nullopt), (MediaTools{std::nullopt, "ffprobe"})) << odd;
    // The desktop program's folder {vb}/ffmpeg is a folder here, not a file: the search
    // path serves.
    EXPECT_EQ(find_ffmpeg_tools(std::nullopt, vb), (MediaTools{"ffmpeg", "ffprobe"}));
    // The shared program folder of the installation comes first.
    folder.write("common/CorVessaShared/ffmpeg", "x");
    // Nested over the first guard on the same variable. It is destroyed earlier, so it unsets the
    // variable and the first guard then restores the original value.
    const ScopedVariable installed("CommonProgramFiles", (folder / "common").string());
    // Only ffmpeg was written to that folder, so the pair comes from two places.
    EXPECT_EQ(find_ffmpeg_tools(std::nullopt, vb),
              (MediaTools{(folder / "common" / "CorVessaShared" / "ffmpeg").string(), "ffprobe"}));

    // A slash is added only where one is lacking, and an absolute second part replaces the first.
    EXPECT_EQ(join_path("/a", "b"), "/a/b");
    EXPECT_EQ(join_path("/a/", "b"), "/a/b");
    EXPECT_EQ(join_path("/a", "/b"), "/b");
}

TEST(ProgramRun, TimeLimitAndOutputBound) {
    const auto started = std::chrono::steady_clock::now();
    ProgramOptions short_limit;
    short_limit.limit = std::chrono::milliseconds(200);
    const ProgramRun slow = run_program({"sleep", "30"}, short_limit);
    EXPECT_TRUE(slow.timed_out);
    EXPECT_FALSE(slow.succeeded());
    // Far below the 30 s of the sleep, which proves the program was not waited for, with room for
    // a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    ProgramOptions bounded;
    bounded.max_output = 1000;
    // yes writes without end, so something other than its own exit has to stop it.
    const ProgramRun chatty = run_program({"yes"}, bounded);
    EXPECT_TRUE(chatty.too_much);

    // A program that cannot be launched is told apart from one that ran and failed, which has
    // started and exited with a code.
    EXPECT_FALSE(run_program({"/nonexistent/program"}).started);
    const ProgramRun failing = run_program({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_TRUE(failing.exited);
    EXPECT_EQ(failing.exit_code, 3);
    EXPECT_EQ(failing.out, "out\n");
    EXPECT_EQ(failing.err, "err\n");
}

}  // namespace
}  // namespace nuv::engine::media

// The media editors' exchange document: what is written for an element and its segments,
// what comes back after the editor has changed it, and the names and checks around it.

#include "catalog/mediaedit/editor_document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Named after the file: the suites of this folder group compile as one unit.
namespace editor_document_test {
namespace {

using namespace nuv::catalog::mediaedit;
using nuv::catalog::FieldValue;
using nuv::config::SettingsDoc;
using nuv::domain::DateTime;
using nuv::domain::Value;

// Passed as the default of get, so that a key that is absent can be told from a key that is there
// with an empty value.
constexpr std::string_view kMissing = "<missing>";

// Fills the head with fixed values and leaves open what changes the output in these tests: the
// media folder, whether the table keeps segments, and the number of the segment, which counts from
// 1. An empty folder stands for an element without a media source.
EditorDocumentHead head_for(std::string folder, bool has_segments = false, std::int64_t segment = 1) {
    EditorDocumentHead head;
    head.table = "zn_songs";
    head.language = "Italiano";
    head.language_file = "C:\\Velmo\\Language\\Italiano.xml";
    head.user_language_file = "\\\\srv\\shared\\Config\\Language\\Velmo.xml";
    head.shared_folder = "\\\\srv\\shared";
    head.channel = "RDT";
    head.media_folder = std::move(folder);
    head.segment = segment;
    head.has_segments = has_segments;
    return head;
}

// Keeps the order of the document, because the reading side pairs segment sections with segments
// by position.
std::vector<std::string> section_names(const SettingsDoc& document) {
    std::vector<std::string> names;
    for (const auto& section : document.sections()) names.push_back(section.name());
    return names;
}

// Returns the keys in their written order and spelling. The section has to exist, as the result of
// find_section is dereferenced directly.
std::vector<std::string> keys_of(const SettingsDoc& document, std::string_view section) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.find_section(section)->pairs()) keys.push_back(key);
    return keys;
}

// The document as the editor finds it on disk and as it is read back from there.
SettingsDoc through_file(const SettingsDoc& document) {
    // Going through XML matters for the tests: empty values are not written to the file, so after
    // this step an empty key and an absent one look the same to the reader.
    auto read = SettingsDoc::from_xml(document.to_xml());
    EXPECT_TRUE(read.has_value());
    // After a failed read an empty document is returned, so the test carries on and reports its
    // own checks too.
    return read.has_value() ? *read : SettingsDoc();
}

// Looks for the exact spelling of the change's name. A null pointer means that the field was not
// reported at all, which differs from a change to an empty text. The pointer leads into back,
// which has to outlive it.
const Value* change_of(const EditorReadBack& back, std::string_view name) {
    for (const FieldValue& change : back.changes)
        if (change.name == name) return &change.value;
    return nullptr;
}

// Keeps the order in which the changes were reported, so comparing the result also pins that
// order.
std::vector<std::string> change_names(const EditorReadBack& back) {
    std::vector<std::string> names;
    for (const FieldValue& change : back.changes) names.push_back(change.name);
    return names;
}

// Uses one integer field, the mark-in, to go through each type of value an element can hold and
// the limits of the written number.
TEST(EditorDocument, IntegersAreRoundedHalfAwayFromZeroAndSaturated) {
    struct Case {
        Value mark_in;
        std::string written;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves move away from zero, so 1500.5 becomes 1501 and -2.5 becomes -3, while 2.4999 becomes
    // 2. Values that are no number, such as other text, null, dates and NaN, are written as 0.
    // Numbers beyond the signed 64-bit range stop at its nearest end.
    const std::vector<Case> cases = {
        {Value::text("1500,7"), "1500"},  // a comma ends the number
        {Value::real(1500.5), "1501"},
        {Value::real(-2.5), "-3"},
        {Value::real(2.4999), "2"},
        {Value::boolean(true), "1"},
        {Value::boolean(false), "0"},
        {Value::integer(-42), "-42"},
        {Value::text("abc"), "0"},
        {Value::null(), "0"},
        {Value::date_time(DateTime{2024, 1, 5, 10, 0, 0, 0}), "0"},
        {Value::real(1e30), "9223372036854775807"},
        {Value::real(-1e30), "-9223372036854775808"},
        {Value::real(nan), "0"},
        {Value::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        // Element fields are keyed in lower case, while the document has its own spelling, here
        // MarkIn.
        const SettingsDoc document = fill_editor_document(head_for(""), {{"markin", c.mark_in}}, {});
        EXPECT_EQ(document.get("root", "MarkIn", kMissing), c.written) << c.mark_in.to_text();
    }
    // A field the element lacks is 0, and frames per second are written in thousandths.
    const SettingsDoc document = fill_editor_document(head_for(""), {{"videofps", Value::real(29.97)}}, {});
    EXPECT_EQ(document.get("root", "MarkOut", kMissing), "0");
    // 29.97 times 1000 is 29970, so the fraction survives in a document that holds integers. The
    // integer 25 below goes through the same step and becomes 25000.
    EXPECT_EQ(document.get("root", "VideoFPS", kMissing), "29970");
    EXPECT_EQ(fill_editor_document(head_for(""), {{"videofps", Value::integer(25)}}, {}).get("root", "VideoFPS", ""),
              "25000");
}

// A relative name is joined to the media folder. A name counts as absolute, and is left alone,
// when it starts with two backslashes or a slash, or when its second character is a colon.
TEST(EditorDocument, FileNamesAreWrittenUnderTheMediaFolder) {
    struct Case {
        std::string folder;
        std::string file_name;
        std::string element_written;  // the root's Filename
        std::string segment_written;  // a segment section's Filename
    };
    // One trailing backslash of the folder is not doubled, but a leading backslash of the name is
    // kept, which gives the two in a row below. An empty name with a folder is written as the
    // folder with a backslash after it.
    const std::vector<Case> cases = {
        {"M:\\Media", "Song.mp3", "M:\\Media\\Song.mp3", "M:\\Media\\Song.mp3"},
        {"M:\\Media\\", "Song.mp3", "M:\\Media\\Song.mp3", "M:\\Media\\Song.mp3"},
        {"M:\\Media", "\\\\srv\\x.mp3", "\\\\srv\\x.mp3", "\\\\srv\\x.mp3"},
        {"M:\\Media", "D:\\x.mp3", "D:\\x.mp3", "D:\\x.mp3"},
        {"M:\\Media", "/x.mp3", "/x.mp3", "/x.mp3"},
        {"M:\\Media", "é:\\x.mp3", "é:\\x.mp3", "é:\\x.mp3"},  // the drive is one character, not one byte
        {"M:\\Media", "\\x.mp3", "M:\\Media\\\\x.mp3", "M:\\Media\\\\x.mp3"},  // one backslash is no network path
        // Only the element's own name is taken as already under the folder.
        {"Media", "media\\Song.mp3", "media\\Song.mp3", "Media\\media\\Song.mp3"},
        {"M:\\Media", "m:\\media\\Song.mp3", "m:\\media\\Song.mp3", "m:\\media\\Song.mp3"},
        {"M:\\Media", "", "M:\\Media\\", "M:\\Media\\"},
        // Without a media source nothing is joined.
        {"", "Song.mp3", "Song.mp3", "Song.mp3"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const FieldValues values = {{"filename", Value::text(c.file_name)}};
        // The same values serve as the element and as its single segment, so a difference between
        // the two results comes from the joining rules and not from the input. The folder "Media"
        // with "media\Song.mp3" is the row where they differ.
        const SettingsDoc document = fill_editor_document(head_for(c.folder, true), values, {values});
        EXPECT_EQ(document.get("root", "Filename", kMissing), c.element_written) << c.folder << " " << c.file_name;
        EXPECT_EQ(document.get("segment0", "Filename", kMissing), c.segment_written)
            << c.folder << " " << c.file_name;
    }
}

// Three kinds of file keys are compared in one element whose own file lies outside the media
// folder, since the audio files and the image react differently to that.
TEST(EditorDocument, AudioFilesAndImagesAreJoinedByTheirOwnRules) {
    const FieldValues values = {
        {"filename", Value::text("D:\\Elsewhere\\clip.mxf")},
        {"fileaudio", Value::text("audio\\clip.wav")},
        {"radiofileaudio", Value::text("m:\\media\\radio\\clip.mp3")},
        {"image", Value::text("Metadata\\cover.jpg")},
    };
    const SettingsDoc document = fill_editor_document(head_for("M:\\Media"), values, {});
    // The audio files take the folder even when the element's file is absolute...
    EXPECT_EQ(document.get("root", "Fileaudio", kMissing), "M:\\Media\\audio\\clip.wav");
    // This name carries its own drive and is written as it stands, with its lower-case letters.
    EXPECT_EQ(document.get("root", "RadioFileaudio", kMissing), "m:\\media\\radio\\clip.mp3");
    // ...while the image follows the element's file: an absolute file means no prefix.
    EXPECT_EQ(document.get("root", "Image", kMissing), "Metadata\\cover.jpg");

    struct Case {
        std::string image;
        std::string written;
    };
    // An image gets the folder in front when it is relative and has a metadata directory in its
    // path, in any case and at any depth. The directory has to end in a backslash, which is why
    // the last row with a forward slash is not joined.
    const std::vector<Case> images = {
        {"Metadata\\cover.jpg", "M:\\Media\\Metadata\\cover.jpg"},
        {"sub\\METADATA\\cover.jpg", "M:\\Media\\sub\\METADATA\\cover.jpg"},
        {"C:\\Pictures\\x.jpg", "C:\\Pictures\\x.jpg"},
        {"C:\\Media\\Metadata\\x.jpg", "C:\\Media\\Metadata\\x.jpg"},
        {"cover.jpg", "cover.jpg"},  // only metadata pictures live in the media folder
        {"Metadata/cover.jpg", "Metadata/cover.jpg"},
    };
    for (const auto& c : images) {
        // The element's file is relative here, which is the condition for an image to be prefixed
        // at all.
        const FieldValues element = {{"filename", Value::text("Song.mp3")}, {"image", Value::text(c.image)}};
        EXPECT_EQ(fill_editor_document(head_for("M:\\Media"), element, {}).get("root", "Image", kMissing), c.written)
            << c.image;
    }
}

// Empty audio names have to be left out before joining. Treated like an empty Filename they would
// come out as the bare media folder and look like a real path.
TEST(EditorDocument, EmptyAudioFilesWriteNoKey) {
    const SettingsDoc document =
        fill_editor_document(head_for("M:\\Media", true), {{"fileaudio", Value::text("")}},
                             {{{"filename", Value::text("a.mxf")}, {"radiofileaudio", Value::text("")}}});
    // Each of the four checks covers one place: one audio field is given as empty text and the
    // other is not given, and in the segment the roles are swapped. All must end without a key.
    EXPECT_EQ(document.get("root", "Fileaudio", kMissing), kMissing);
    EXPECT_EQ(document.get("root", "RadioFileaudio", kMissing), kMissing);
    EXPECT_EQ(document.get("segment0", "Fileaudio", kMissing), kMissing);
    EXPECT_EQ(document.get("segment0", "RadioFileaudio", kMissing), kMissing);
    // The read-back still reports the element's audio file, as empty.
    EditorReadContext context;
    context.media_folder = "M:\\Media";
    const EditorReadBack back = read_editor_document(
        through_file(fill_editor_document(head_for("M:\\Media"), {{"filename", Value::text("a.mp3")}}, {})), context,
        [](const std::string&) { return true; });
    // Stops the test if the change is missing, because the next line dereferences it.
    ASSERT_NE(change_of(back, "Fileaudio"), nullptr);
    EXPECT_EQ(*change_of(back, "Fileaudio"), Value::text(""));
}

// Checks the layout of the whole document: which sections there are, in which order, and which
// keys open them.
TEST(EditorDocument, SectionsAndTheirHeadKeys) {
    const FieldValues element = {{"title", Value::text("Album")}, {"audioprofile", Value::text("stereo")}};
    const std::vector<FieldValues> segments = {
        {{"filename", Value::text("one.mxf")}, {"audioprofile", Value::text("5.1")}, {"copyr3", Value::text("x")}},
        {{"filename", Value::text("two.mxf")}}};

    const SettingsDoc with = fill_editor_document(head_for("M:\\Media", true, 2), element, segments);
    EXPECT_EQ(with.root, "Settings");
    // Section names count from 0, while the Segment key in general counts from 1: segment 2 is the
    // section segment1.
    EXPECT_EQ(section_names(with), (std::vector<std::string>{"language", "general", "root", "segment0", "segment1"}));
    EXPECT_EQ(keys_of(with, "language"), (std::vector<std::string>{"Lang", "Filename", "FilenameUser"}));
    EXPECT_EQ(keys_of(with, "general"), (std::vector<std::string>{"SharedFolder", "Channel", "Table", "Segment"}));
    EXPECT_EQ(with.get("general", "Segment", kMissing), "2");
    EXPECT_EQ(with.get("general", "Table", kMissing), "zn_songs");
    EXPECT_EQ(with.get("language", "FilenameUser", kMissing), "\\\\srv\\shared\\Config\\Language\\Velmo.xml");
    // The root spells the profile key with a small p, the segments with a capital P.
    EXPECT_EQ(with.get("root", "Audioprofile", kMissing), "stereo");
    // The list is searched with an exact comparison, so this pins the spelling of the key itself,
    // independently of how get matches names.
    const auto root_keys = keys_of(with, "root");
    EXPECT_TRUE(std::find(root_keys.begin(), root_keys.end(), "Audioprofile") != root_keys.end());
    const auto segment_keys = keys_of(with, "segment0");
    EXPECT_TRUE(std::find(segment_keys.begin(), segment_keys.end(), "AudioProfile") != segment_keys.end());
    EXPECT_EQ(with.get("segment0", "AudioProfile", kMissing), "5.1");
    // Every copyright line is there, empty ones too (the file leaves out empty values).
    EXPECT_EQ(with.get("segment0", "CopyR3", kMissing), "x");
    EXPECT_NE(with.find_section("segment1")->find("CopyR10"), nullptr);

    // Segments are written only for a table that keeps them.
    const SettingsDoc without = fill_editor_document(head_for("M:\\Media", false), element, segments);
    // The segments passed in are ignored without the flag, and the Segment key of general goes
    // with them.
    EXPECT_EQ(section_names(without), (std::vector<std::string>{"language", "general", "root"}));
    EXPECT_EQ(without.get("general", "Segment", kMissing), kMissing);
    // The other way round, the flag with an empty list adds no segment section.
    const SettingsDoc none = fill_editor_document(head_for("M:\\Media", true), element, {});
    EXPECT_EQ(section_names(none), (std::vector<std::string>{"language", "general", "root"}));
}

TEST(EditorDocument, MediaExistIsAFlag) {
    struct Case {
        Value value;
        std::string written;
    };
    const std::vector<Case> cases = {
        {Value::boolean(true), "1"}, {Value::boolean(false), "0"}, {Value::integer(-1), "1"},
        {Value::text("0"), "0"},     {Value::null(), "0"},          {Value::real(0.2), "1"},
    };
    for (const auto& c : cases) {
        const FieldValues values = {{"mediaexist", c.value}};
        const SettingsDoc document = fill_editor_document(head_for("", true), values, {values});
        EXPECT_EQ(document.get("root", "MediaExist", kMissing), c.written) << c.value.to_text();
        EXPECT_EQ(document.get("segment0", "MediaExist", kMissing), c.written) << c.value.to_text();
    }
}

// An element without segments, written, edited by the video editor and read back.
TEST(EditorDocument, ElementChangesComeBackRelativeToTheMediaFolder) {
    // Only some of the fields are set, and the year and the frame rate are among them to show that
    // they are written but do not come back as changes.
    const FieldValues element = {
        {"title", Value::text("Old")},       {"artist", Value::text("A")},
        {"filename", Value::text("Song.mp3")}, {"ignoremark", Value::integer(2)},
        {"year", Value::integer(1999)},      {"videofps", Value::integer(25)},
    };
    SettingsDoc document = fill_editor_document(head_for("M:\\Media"), element, {});
    // The edits below are made directly in the root section, as the editor leaves them, with paths
    // in other letter case and numbers in forms the writing side would not produce.
    auto& root = document.section_or_add("root");
    root.set("Title", "New");
    root.set("Filename", "M:\\MEDIA\\Edited\\Song.wav");
    root.set("Fileaudio", "D:\\Other\\a.wav");
    root.set("Image", "M:\\Media\\Metadata\\c.jpg");
    root.set("MarkIn", "1500.9");
    root.set("MarkOut", "-7.5");
    root.set("Duration", "1e30");
    root.set("IgnoreMark", "7");
    root.set("Bpm", "120,5");
    root.set("Year", "2001");
    root.set("Content", "news");

    EditorReadContext context;
    context.media_folder = "M:\\Media";
    std::vector<std::string> tested;
    // The callback answers whether a file exists. It records each name it is asked about, so the
    // test can check both the form of the name and how often it is asked.
    const EditorReadBack back = read_editor_document(through_file(document), context, [&](const std::string& name) {
        tested.push_back(name);
        return true;
    });
    // The reader reports its whole fixed list of fields, not just the edited ones: Artist comes
    // back although nobody touched it. Year is not in the list, so its edit to 2001 has no effect
    // on the element.
    EXPECT_EQ(change_names(back),
              (std::vector<std::string>{
                  "Artist", "Composer", "Title", "Filename", "Fileaudio", "RadioFileaudio", "Image", "MarkIn",
                  "MarkOut", "Intro", "Outtro", "RefrainIn", "RefrainOut", "ShortMarkIn", "ShortMarkOut", "Duration",
                  "MixIn", "MixOut", "FadeInOffset", "FadeOutOffset", "ShortMarkMixIn", "ShortMarkMixOut",
                  "ShortMarkFadeInOffset", "ShortMarkFadeOutOffset", "RefrainMixIn", "RefrainMixOut",
                  "RefrainFadeInOffset", "RefrainFadeOutOffset", "Bpm", "Volume", "CropL", "CropR", "CropT", "CropB",
                  "ForceField", "KeepAspect", "IgnoreMark", "MediaExist", "Content", "AudioChannel"}));
    EXPECT_EQ(*change_of(back, "Title"), Value::text("New"));
    EXPECT_EQ(*change_of(back, "Artist"), Value::text("A"));
    // The empty Composer was dropped from the file, and the missing key is read as empty text.
    EXPECT_EQ(*change_of(back, "Composer"), Value::text(""));
    // The folder is removed without regard to letter case and the rest keeps its spelling.
    EXPECT_EQ(*change_of(back, "Filename"), Value::text("Edited\\Song.wav"));
    // A file outside the media folder keeps its full path.
    EXPECT_EQ(*change_of(back, "Fileaudio"), Value::text("D:\\Other\\a.wav"));
    EXPECT_EQ(*change_of(back, "Image"), Value::text("Metadata\\c.jpg"));
    // The reading side differs from the writing side here: 1500.9 becomes 1500, where the writer
    // would have rounded it to 1501. For the same reason -7.5 becomes -7.
    EXPECT_EQ(*change_of(back, "MarkIn"), Value::integer(1500));  // truncated, not rounded
    EXPECT_EQ(*change_of(back, "MarkOut"), Value::integer(-7));
    // A number beyond the 64-bit range stops at the largest value, as it does when writing.
    EXPECT_EQ(*change_of(back, "Duration"), Value::integer(std::numeric_limits<std::int64_t>::max()));
    // The edited value 7 is limited to 3.
    EXPECT_EQ(*change_of(back, "IgnoreMark"), Value::integer(3));
    // The number ends at the comma, so "120,5" gives 120.
    EXPECT_EQ(*change_of(back, "Bpm"), Value::integer(120));
    // The flag comes from the callback and not from the document, where it was written as 0
    // because the element had no such field.
    EXPECT_EQ(*change_of(back, "MediaExist"), Value::boolean(true));
    EXPECT_EQ(*change_of(back, "Content"), Value::text("news"));
    // The file is looked for once, and by its name relative to the media folder, so the callback
    // has to know that folder itself.
    EXPECT_EQ(tested, (std::vector<std::string>{"Edited\\Song.wav"}));
    // For a table without segments the list is not set at all. An empty list has another meaning:
    // the element lost its segments.
    EXPECT_FALSE(back.segments.has_value());
}

// With no folder in the context there is nothing to strip, so the absolute name comes back whole.
// The answer of the callback is still taken over, here as false.
TEST(EditorDocument, ElementWithoutMediaFolderIsReadAsWritten) {
    const SettingsDoc document =
        fill_editor_document(head_for(""), {{"filename", Value::text("M:\\Media\\Song.mp3")}}, {});
    const EditorReadBack back =
        read_editor_document(through_file(document), EditorReadContext{}, [](const std::string&) { return false; });
    EXPECT_EQ(*change_of(back, "Filename"), Value::text("M:\\Media\\Song.mp3"));
    EXPECT_EQ(*change_of(back, "MediaExist"), Value::boolean(false));
}

TEST(EditorDocument, AudioEditOfAnElement) {
    // The audio editor opened the element's audio file: its Filename comes back as the
    // element's Fileaudio, the element's own file and its test stay alone, and the editor's
    // empty Artist and Composer are not edits.
    const FieldValues element = {{"filename", Value::text("clip.mxf")}, {"fileaudio", Value::text("clip.wav")},
                                 {"artist", Value::text("A")}};
    // Puts clip.wav in the place of the element's filename, because the audio editor opens what
    // stands under Filename. The two flags say that it is an audio edit and that the table keeps
    // no segments.
    const FieldValues written = read_editor_audio_file(element, {}, 1, true, false);
    SettingsDoc document = fill_editor_document(head_for("M:\\Media"), written, {});
    EXPECT_EQ(document.get("root", "Filename", kMissing), "M:\\Media\\clip.wav");
    document.section_or_add("root").set("Filename", "M:\\Media\\clip 2.wav");
    document.section_or_add("root").set("Artist", "");

    // The context has to repeat what was decided when writing: audio says which editor ran, and
    // audio_file_origin says that the Filename it got was really the element's audio file. The
    // document itself carries neither.
    EditorReadContext context;
    context.media_folder = "M:\\Media";
    context.audio = true;
    context.audio_file_origin = true;
    bool tested = false;
    const EditorReadBack back = read_editor_document(through_file(document), context, [&](const std::string&) {
        tested = true;
        return true;
    });
    EXPECT_EQ(change_of(back, "Artist"), nullptr);
    EXPECT_EQ(change_of(back, "Composer"), nullptr);
    EXPECT_EQ(change_of(back, "Filename"), nullptr);
    EXPECT_EQ(change_of(back, "MediaExist"), nullptr);
    // The element's own file was not edited, so its existence must not be looked up either.
    EXPECT_FALSE(tested);
    // The edited Filename "M:\Media\clip 2.wav" loses the folder and is reported under the other
    // name, Fileaudio.
    EXPECT_EQ(*change_of(back, "Fileaudio"), Value::text("clip 2.wav"));

    // Without an audio file of its own the editor worked on the element's file.
    context.audio_file_origin = false;
    // The same document is read again with just the origin flag changed. Now Filename stands for
    // the element's own file and is tested, while Fileaudio is taken from its own key, which still
    // holds the untouched clip.wav.
    const EditorReadBack on_file =
        read_editor_document(through_file(document), context, [](const std::string&) { return true; });
    EXPECT_EQ(*change_of(on_file, "Filename"), Value::text("clip 2.wav"));
    EXPECT_EQ(*change_of(on_file, "Fileaudio"), Value::text("clip.wav"));
    EXPECT_EQ(*change_of(on_file, "MediaExist"), Value::boolean(true));
    // Artist stays unreported in both cases, since that depends on the audio editor and not on the
    // origin of the file.
    EXPECT_EQ(change_of(on_file, "Artist"), nullptr);
}

// Rebuilds the document with its segment sections in another order, in mixed letter case and with
// a stranger among them, to show that position decides which segment a section belongs to.
TEST(EditorDocument, VideoEditOfSegmentsFollowsTheSectionsInDocumentOrder) {
    const std::vector<FieldValues> segments = {
        {{"id", Value::integer(11)}, {"filename", Value::text("one.mxf")}, {"id_element", Value::integer(5)}},
        {{"id", Value::integer(12)},
         {"filename", Value::text("two.mxf")},
         {"copyr2", Value::text("(c)")},
         {"audioprofile", Value::text("5.1")}},
    };
    const FieldValues element = {{"artist", Value::text("A")}, {"composer", Value::text("C")}};
    SettingsDoc written = fill_editor_document(head_for("M:\\Media", true), element, segments);
    // The editor swapped the two segments and added a third.
    SettingsDoc edited;
    // Copies the other sections first, so that the segment sections can then be added in the
    // wanted order.
    for (const auto& section : written.sections())
        if (section.name() != "segment0" && section.name() != "segment1") edited.add_section(section);
    // Works on a copy of the section, which leaves the written document unchanged for the steps
    // below.
    auto second = *written.find_section("segment1");
    second.set("Title", "Second first");
    second.set("VideoFPS", "29970");
    edited.add_section(nuv::config::SettingsSection("segment1", second.pairs()));
    // Segment sections are recognised in any letter case, here and for SEGMENT2.
    edited.add_section(nuv::config::SettingsSection("Segment0", written.find_section("segment0")->pairs()));
    // This section holds two keys only, so the other fields of the third segment have to come from
    // the reader's defaults.
    edited.add_section(nuv::config::SettingsSection("SEGMENT2", {{"Filename", "M:\\Media\\three.mxf"},
                                                                  {"Duration", "4000"}}));
    // The name has to begin with the word segment. A section that merely ends in it must not
    // become a fourth record.
    edited.add_section(nuv::config::SettingsSection("notasegment", {{"Filename", "x"}}));

    EditorReadContext context;
    // The trailing backslash makes no difference: the names below come back relative just as with
    // the folder written without it.
    context.media_folder = "M:\\Media\\";
    context.segments = segments;
    context.has_segments = true;
    const EditorReadBack back =
        read_editor_document(through_file(edited), context, [](const std::string& name) { return name != "three.mxf"; });
    // In a video edit of a table with segments the element itself gets back just these two fields,
    // and the rest of the changes go to the segments.
    EXPECT_EQ(change_names(back), (std::vector<std::string>{"Artist", "Composer"}));
    EXPECT_EQ(*change_of(back, "Composer"), Value::text("C"));
    ASSERT_TRUE(back.segments.has_value());
    const auto& out = *back.segments;
    // Stops the test on a wrong count, because the records are read by index below.
    ASSERT_EQ(out.size(), 3U);
    // The first section stands over the first segment, whatever its number: that record
    // keeps the first segment's other entries but loses its id, so it is saved as new.
    EXPECT_EQ(out[0].count("id"), 0U);
    EXPECT_EQ(out[0].at("id_element"), Value::integer(5));
    EXPECT_EQ(out[0].at("filename"), Value::text("two.mxf"));
    EXPECT_EQ(out[0].at("title"), Value::text("Second first"));
    // The thousandths of the document are divided back, so 29970 becomes 29.97 as a real number.
    EXPECT_EQ(out[0].at("videofps"), Value::real(29.97));
    EXPECT_EQ(out[0].at("copyr2"), Value::text("(c)"));
    EXPECT_EQ(out[0].at("audioprofile"), Value::text("5.1"));  // a name, not a number
    // The number is given anew from the position, starting at 1, and does not follow the digit in
    // the section name, which is 1 for this first section and 0 for the next.
    EXPECT_EQ(out[0].at("segment"), Value::integer(1));
    EXPECT_EQ(out[1].at("filename"), Value::text("one.mxf"));
    EXPECT_EQ(out[1].at("copyr2"), Value::text(""));  // read back as the section holds it
    EXPECT_EQ(out[1].at("segment"), Value::integer(2));
    // A section beyond the list starts empty and is read whole.
    EXPECT_EQ(out[2].count("id_element"), 0U);
    EXPECT_EQ(out[2].at("filename"), Value::text("three.mxf"));
    EXPECT_EQ(out[2].at("duration"), Value::integer(4000));
    // The callback is asked for each segment's own file and says no to this one.
    EXPECT_EQ(out[2].at("mediaexist"), Value::boolean(false));
    // A numeric key that is missing from the section is read as 0.
    EXPECT_EQ(out[2].at("markin"), Value::integer(0));
    EXPECT_EQ(out[2].at("segment"), Value::integer(3));

    // No segment section: the element has no segments left.
    SettingsDoc bare;
    // The context still lists two segments, yet the result must follow the document. A caller can
    // tell this from a table without segments because the list is set but empty.
    bare.section_or_add("root").set("Artist", "B");
    const EditorReadBack emptied = read_editor_document(bare, context, [](const std::string&) { return true; });
    ASSERT_TRUE(emptied.segments.has_value());
    EXPECT_TRUE(emptied.segments->empty());
}

// Each section has to be read from its own pairs. Looking it up again by name would find the first
// segment0 twice and lose the title of the second.
TEST(EditorDocument, RepeatedSegmentSectionsEachGiveTheirOwnValues) {
    SettingsDoc document;
    document.add_section(nuv::config::SettingsSection("segment0", {{"Title", "first"}}));
    document.add_section(nuv::config::SettingsSection("segment0", {{"Title", "second"}}));
    EditorReadContext context;
    context.has_segments = true;
    const EditorReadBack back = read_editor_document(document, context, [](const std::string&) { return true; });
    ASSERT_EQ(back.segments->size(), 2U);
    EXPECT_EQ((*back.segments)[1].at("title"), Value::text("second"));
}

// Follows an audio edit of the second segment from choosing the file to reading it back, and
// checks that the element and the first segment are left alone.
TEST(EditorDocument, AudioEditOfOneSegment) {
    // The second segment has an audio file, an id and a source of its own, which makes it visible
    // below whose value wins. The first one has no segment number yet.
    const std::vector<FieldValues> segments = {
        {{"id", Value::integer(11)}, {"filename", Value::text("one.mxf")}, {"copyr1", Value::text("keep")}},
        {{"id", Value::integer(12)},
         {"filename", Value::text("two.mxf")},
         {"fileaudio", Value::text("two.wav")},
         {"mediaexist", Value::boolean(true)},
         {"source", Value::integer(3)},
         {"segment", Value::integer(2)},
         {"title", Value::text("Part two")}},
    };
    const FieldValues element = {{"id", Value::integer(5)}, {"title", Value::text("Show")},
                                 {"filename", Value::text("show.mxf")}, {"source", Value::integer(1)},
                                 {"audioprofile", Value::text("stereo")}};
    // The chosen segment takes the element's place, all but its keys.
    const FieldValues written = read_editor_audio_file(element, segments, 2, true, true);
    // The id stays 5 and the source stays 1, although the segment has 12 and 3. The title comes
    // from the segment, and so does the file, for which the segment's audio file is taken.
    EXPECT_EQ(written.at("id"), Value::integer(5));
    EXPECT_EQ(written.at("source"), Value::integer(1));
    EXPECT_EQ(written.at("title"), Value::text("Part two"));
    EXPECT_EQ(written.at("filename"), Value::text("two.wav"));

    // No segments are passed, so there are no segment sections and the chosen segment travels in
    // the root. Its number is still written, because that depends on the flag of the head.
    SettingsDoc document = fill_editor_document(head_for("M:\\Media", true, 2), written, {});
    EXPECT_EQ(document.get("general", "Segment", kMissing), "2");
    EXPECT_EQ(section_names(document), (std::vector<std::string>{"language", "general", "root"}));
    auto& root = document.section_or_add("root");
    root.set("Filename", "M:\\Media\\two edited.wav");
    root.set("MarkIn", "250");

    EditorReadContext context;
    context.media_folder = "M:\\Media";
    context.segments = segments;
    // Has to be the number used when writing, as it alone decides which record the root section is
    // read into.
    context.segment = 2;
    context.has_segments = true;
    context.audio = true;
    context.audio_file_origin = true;
    // The callback says that no file exists. This would show up in the segment if the reader asked
    // it about a file that was not edited.
    const EditorReadBack back = read_editor_document(through_file(document), context, [](const std::string&) {
        return false;
    });
    // The root held the segment, so none of its values may reach the element.
    EXPECT_TRUE(back.changes.empty());
    ASSERT_TRUE(back.segments.has_value());
    ASSERT_EQ(back.segments->size(), 2U);
    const FieldValues& first = (*back.segments)[0];
    // The first segment keeps its entries and gains just the number of its position.
    EXPECT_EQ(first.at("id"), Value::integer(11));
    EXPECT_EQ(first.at("filename"), Value::text("one.mxf"));
    EXPECT_EQ(first.at("segment"), Value::integer(1));
    const FieldValues& edited = (*back.segments)[1];
    // The edited record keeps its id, unlike a record in a video edit, so it stays the same
    // segment.
    EXPECT_EQ(edited.at("id"), Value::integer(12));
    EXPECT_EQ(edited.at("title"), Value::text("Part two"));
    EXPECT_EQ(edited.at("markin"), Value::integer(250));
    // The editor's file is the segment's audio file; the segment's own file stays.
    EXPECT_EQ(edited.at("fileaudio"), Value::text("two edited.wav"));
    EXPECT_EQ(edited.at("filename"), Value::text("two.mxf"));
    // Stays true although the callback answers false, since the segment's own file was not what
    // the editor worked on.
    EXPECT_EQ(edited.at("mediaexist"), Value::boolean(true));
    EXPECT_EQ(edited.count("copyr1"), 0U);  // the audio editor has no copyright lines
    // The segment had no profile, so the element's value remained in the written record. It went
    // out with the root section and comes back into the segment.
    EXPECT_EQ(edited.at("audioprofile"), Value::text("stereo"));
    EXPECT_EQ(edited.at("segment"), Value::integer(2));

    // Without an audio file of its own the editor worked on the segment's file.
    context.audio_file_origin = false;
    // The same document without the origin flag: the edited Filename now replaces the segment's
    // own file, and the existence flag is taken from the callback.
    const EditorReadBack on_file = read_editor_document(through_file(document), context, [](const std::string&) {
        return true;
    });
    EXPECT_EQ((*on_file.segments)[1].at("filename"), Value::text("two edited.wav"));
    EXPECT_EQ((*on_file.segments)[1].at("mediaexist"), Value::boolean(true));

    // A segment number outside the list changes nothing but the numbering.
    context.segment = 3;
    const EditorReadBack outside = read_editor_document(through_file(document), context, [](const std::string&) {
        return true;
    });
    EXPECT_EQ((*outside.segments)[1].at("filename"), Value::text("two.mxf"));
    EXPECT_EQ((*outside.segments)[1].count("markin"), 0U);
}

TEST(EditorDocument, AudioFileTakesThePlaceOfTheFile) {
    struct Case {
        FieldValues values;
        bool audio;
        Value filename;
    };
    // Blanks count for the decision but not for the result: a name made of blanks is treated as no
    // audio file, while " a.wav " is used with its blanks. Without the audio flag the audio file
    // is ignored.
    const std::vector<Case> cases = {
        {{{"filename", Value::text("a.mxf")}, {"fileaudio", Value::text(" a.wav ")}}, true, Value::text(" a.wav ")},
        {{{"filename", Value::text("a.mxf")}, {"fileaudio", Value::text("  ")}}, true, Value::text("a.mxf")},
        {{{"filename", Value::text("a.mxf")}}, true, Value::text("a.mxf")},
        {{{"filename", Value::text("a.mxf")}, {"fileaudio", Value::text("a.wav")}}, false, Value::text("a.mxf")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_editor_audio_file(c.values, {}, 1, c.audio, false).at("filename"), c.filename)
            << c.values.at("filename").to_text() << " " << c.audio;
    // The segment is taken only when the table keeps segments and the number is in the list.
    const std::vector<FieldValues> segments = {{{"title", Value::text("seg")}}};
    const FieldValues element = {{"title", Value::text("el")}};
    // Each of these four calls fails one condition: the table keeps no segments, the number is 0,
    // the number is past the end, or the edit is not an audio edit. The last call meets them all
    // and takes the segment.
    EXPECT_EQ(read_editor_audio_file(element, segments, 1, true, false).at("title"), Value::text("el"));
    EXPECT_EQ(read_editor_audio_file(element, segments, 0, true, true).at("title"), Value::text("el"));
    EXPECT_EQ(read_editor_audio_file(element, segments, 2, true, true).at("title"), Value::text("el"));
    EXPECT_EQ(read_editor_audio_file(element, segments, 1, false, true).at("title"), Value::text("el"));
    EXPECT_EQ(read_editor_audio_file(element, segments, 1, true, true).at("title"), Value::text("seg"));
}

// The folder is removed only as a whole directory at the start of the path, in any letter case and
// with or without a trailing backslash in the folder's own spelling.
TEST(EditorDocument, StrippingTheMediaFolder) {
    struct Case {
        std::string path;
        std::string folder;
        std::string stripped;
    };
    // The backslash after the folder decides. "M:\MediaOld" goes on with other letters and stays,
    // "M:\Media" has nothing after it and stays, and "M:\Media\" is cut down to an empty name. An
    // empty folder strips nothing.
    const std::vector<Case> cases = {
        {"M:\\Media\\a.wav", "M:\\Media", "a.wav"},
        {"m:\\MEDIA\\sub\\a.wav", "M:\\Media\\", "sub\\a.wav"},
        {"M:\\MediaOld\\a.wav", "M:\\Media", "M:\\MediaOld\\a.wav"},  // another folder
        {"M:\\Media", "M:\\Media", "M:\\Media"},
        {"M:\\Media\\", "M:\\Media", ""},
        {"M:\\Media\\a.wav", "", "M:\\Media\\a.wav"},
        {"", "M:\\Media", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_media_folder(c.path, c.folder), c.stripped) << c.path << " in " << c.folder;
}

TEST(EditorDocument, NewAudioFileNames) {
    // The single-digit month, hour and second show the padding with zeros, and the 500
    // milliseconds show that the name ends at whole seconds.
    const DateTime time{2024, 3, 7, 9, 5, 2, 500};
    struct Case {
        std::string title;
        std::string extension;
        bool taken;
        std::string name;
    };
    // The title gets the time appended when its plain name is taken, and an empty title becomes
    // "Undefined" with the time even if nothing is taken. Characters that Windows does not allow
    // in file names and control characters turn into one blank each, so the blanks add up. A
    // missing extension becomes .wav.
    const std::vector<Case> cases = {
        {"My Song", ".mp3", false, "My Song.mp3"},
        {"My Song", "", false, "My Song.wav"},
        {"My Song", ".mp3", true, "My Song 2024-03-07 09.05.02.mp3"},
        {"", ".mp3", false, "Undefined 2024-03-07 09.05.02.mp3"},
        {"", "", true, "Undefined 2024-03-07 09.05.02.wav"},
        {"AC/DC: \"Live\" <1|2> *?\\", ".wav", false, "AC DC   Live   1 2     .wav"},
        {"Tab\there\nand\x1f", ".wav", false, "Tab here and .wav"},
        {" Perché ", ".wav", false, " Perché .wav"},  // no trimming, letters outside ASCII stay
    };
    for (const auto& c : cases) {
        // The answer is the same for any candidate, so with taken set the name with the time has
        // to be returned even though it would count as taken too.
        const std::string name =
            safe_file_name(c.title, time, c.extension, [&](const std::string&) { return c.taken; });
        EXPECT_EQ(name, c.name) << c.title;
    }
    // The candidate the test is asked about is the name without the time.
    std::string asked;
    (void)safe_file_name("a/b", time, ".mp3", [&](const std::string& candidate) {
        // Records the candidate. It already has its blanks for forbidden characters and its
        // extension, so the callback can compare it with real file names directly.
        asked = candidate;
        return false;
    });
    EXPECT_EQ(asked, "a b.mp3");
}

// The check applies without a media source, which means a source that is empty or 0 after
// trimming. Then an empty name is refused, and so is one with a colon after more than one
// character.
TEST(EditorDocument, RefusedFileNames) {
    struct Case {
        std::string source;
        std::string file_name;
        bool refused;
    };
    // In "ab:\x.wav" two characters stand before the colon, so it is no drive and is refused. With
    // "é:\x.wav" there is one character, though it takes two bytes in UTF-8, so counting bytes
    // would refuse it wrongly. A colon at the very start or no colon at all passes.
    const std::vector<Case> cases = {
        {"3", "", false},  // with a media source any name is joined to it
        {" 3 ", "ab:\\x.wav", false},
        {"", "", true},
        {"0", "", true},
        {" 0 ", "", true},
        {"", "C:\\Media\\x.wav", false},
        {"", "  C:\\Media\\x.wav", false},  // trimmed first
        {"", "ab:\\x.wav", true},
        {"0", "xyz:\\x.wav", true},
        {"", "é:\\x.wav", false},  // counted in characters: the drive is the first one
        {"", "éa:\\x.wav", true},
        {"", ":\\x.wav", false},
        {"", "x.wav", false},
        {"", "   ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_name_refused(c.source, c.file_name), c.refused)
            << "'" << c.source << "' '" << c.file_name << "'";
}

// The helpers find a field in any letter case and turn each type of value into a number or a text,
// without failing on a field that is not there.
TEST(EditorDocument, ValueReadings) {
    const FieldValues values = {
        {"t", Value::text("12,5")}, {"f", Value::real(2.5)},   {"i", Value::integer(-4)},
        {"b", Value::boolean(true)}, {"n", Value::null()},     {"d", Value::date_time(DateTime{2024, 1, 5})},
    };
    // Text is read up to the first character that is no part of a number, so the comma ends "12,5"
    // at 12 instead of giving 12.5.
    EXPECT_EQ(value_number(values, "T"), 12);
    EXPECT_EQ(value_number(values, "f"), 2.5);
    EXPECT_EQ(value_number(values, "I"), -4);
    EXPECT_EQ(value_number(values, "b"), 1);
    // Null, a date and a missing field all read as 0, so a caller that must tell them from a real
    // 0 has to look at the value itself.
    EXPECT_EQ(value_number(values, "n"), 0);
    EXPECT_EQ(value_number(values, "d"), 0);
    EXPECT_EQ(value_number(values, "missing"), 0);
    // A boolean is written as a digit and not as a word, and a real number below uses a point as
    // its decimal sign.
    EXPECT_EQ(value_text(values, "B"), "1");
    EXPECT_EQ(value_text(values, "F"), "2.5");
    EXPECT_EQ(value_text(values, "missing"), "");
}

}  // namespace
}  // namespace editor_document_test

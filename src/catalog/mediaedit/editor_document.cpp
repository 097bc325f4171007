#include "catalog/mediaedit/editor_document.hpp"

#include "db/vbcompat.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace nuv::catalog::mediaedit {

namespace editor_document {
namespace {

using domain::Value;

// Rule N of the document: the number rounded half away from zero, saturated to the signed
// 64-bit range (not-a-number as 0), in decimal.
std::string integer_text(double number) { return std::to_string(domain::saturating_trunc(std::round(number))); }

// "\\server\share", "/path" or a drive path "C:\": such names are never joined to a folder.
// The drive is the first character, whatever its bytes, as the desktop program counts.
bool is_absolute(std::string_view name) {
    if (name.starts_with("\\\\") || name.starts_with("/")) return true;
    if (name.empty()) return false;
    const std::size_t first = std::max<std::size_t>(domain::utf8_sequence_length(name), 1);
    return name.substr(first).starts_with(":\\");
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && domain::equals_ascii_ci(text.substr(0, prefix.size()), prefix);
}

// The media folder with its final backslash; an empty folder stays empty.
std::string with_backslash(std::string_view folder) {
    std::string out(folder);
    if (!out.empty() && !out.ends_with('\\')) out += '\\';
    return out;
}

// The editors read whole numbers only: marks, lengths and crops go as integers.
void set_integers(config::SettingsSection& section, const FieldValues& values,
                  std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) section.set(key, integer_text(value_number(values, key)));
}

void set_texts(config::SettingsSection& section, const FieldValues& values,
               std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) section.set(key, value_text(values, key));
}

// An audio file the element has, under the folder; none writes no key (joining an empty
// name would give the folder itself).
void set_audio_file(config::SettingsSection& section, std::string_view key, const FieldValues& values,
                    const std::string& folder) {
    const std::string name = value_text(values, key);
    if (!name.empty()) section.set(key, join_media_folder(name, folder));
}

std::string media_exist_text(const FieldValues& values) {
    return value_number(values, "MediaExist") != 0 ? "1" : "0";
}

void fill_language(config::SettingsDoc& document, const EditorDocumentHead& head) {
    config::SettingsSection& section = document.section_or_add("language");
    section.set("Lang", head.language);
    section.set("Filename", head.language_file);
    section.set("FilenameUser", head.user_language_file);
}

void fill_general(config::SettingsDoc& document, const EditorDocumentHead& head) {
    config::SettingsSection& section = document.section_or_add("general");
    section.set("SharedFolder", head.shared_folder);
    section.set("Channel", head.channel);
    section.set("Table", head.table);
    if (head.has_segments) section.set("Segment", std::to_string(head.segment));
}

void fill_root(config::SettingsDoc& document, const std::string& folder, const FieldValues& values) {
    config::SettingsSection& section = document.section_or_add("root");
    const std::string file_name = value_text(values, "Filename");
    const std::string prefix = is_absolute(file_name) ? std::string() : folder;
    section.set("Filename", join_media_folder(file_name, prefix));
    set_audio_file(section, "Fileaudio", values, folder);
    set_audio_file(section, "RadioFileaudio", values, folder);
    section.set("Image", image_path(value_text(values, "Image"), prefix));
    set_texts(section, values, {"Title", "Artist", "Composer"});
    set_integers(section, values,
                 {"Duration", "MarkIn", "MarkOut", "Intro", "Outtro", "RefrainIn", "RefrainOut", "ShortMarkIn",
                  "ShortMarkOut", "Volume", "CropL", "CropR", "CropT", "CropB", "ForceField", "KeepAspect",
                  "IgnoreMark"});
    section.set("MediaExist", media_exist_text(values));
    set_integers(section, values,
                 {"MixIn", "MixOut", "FadeInOffset", "FadeOutOffset", "ShortMarkMixIn", "ShortMarkMixOut",
                  "ShortMarkFadeInOffset", "ShortMarkFadeOutOffset", "RefrainMixIn", "RefrainMixOut",
                  "RefrainFadeInOffset", "RefrainFadeOutOffset", "Year"});
    section.set("VideoFPS", integer_text(value_number(values, "VideoFPS") * 1000));
    section.set("VideoAspectRatio", value_text(values, "VideoAspectRatio"));
    set_integers(section, values, {"VideoHeight", "VideoWidth"});
    set_texts(section, values, {"Content", "ExecutionMode", "Bpm", "AudioChannel"});
    section.set("Audioprofile", value_text(values, "AudioProfile"));
}

// Segments take every relative name under the media folder, even one that already begins
// with it: the desktop program stores segment names relative to it.
std::string join_segment_name(std::string_view name, const std::string& folder) {
    return is_absolute(name) ? std::string(name) : folder + std::string(name);
}

void fill_segment(config::SettingsDoc& document, std::size_t index, const std::string& folder,
                  const FieldValues& segment) {
    config::SettingsSection& section = document.section_or_add("segment" + std::to_string(index));
    const std::string file_name = value_text(segment, "Filename");
    section.set("Filename", join_segment_name(file_name, folder));
    for (const std::string_view key : {"Fileaudio", "RadioFileaudio"}) {
        const std::string name = value_text(segment, key);
        if (!name.empty()) section.set(key, join_segment_name(name, folder));
    }
    section.set("Title", value_text(segment, "Title"));
    set_integers(section, segment, {"Duration", "MarkIn", "MarkOut", "Volume", "Intro", "Outtro"});
    section.set("Image", image_path(value_text(segment, "Image"), is_absolute(file_name) ? std::string() : folder));
    section.set("VideoFPS", integer_text(value_number(segment, "VideoFPS") * 1000));
    section.set("VideoAspectRatio", value_text(segment, "VideoAspectRatio"));
    set_integers(section, segment,
                 {"VideoWidth", "VideoHeight", "RefrainIn", "RefrainOut", "CropL", "CropR", "CropT", "CropB",
                  "FadeInOffset", "FadeOutOffset", "ShortMarkMixIn", "ShortMarkMixOut", "ShortMarkFadeInOffset",
                  "ShortMarkFadeOutOffset", "RefrainMixIn", "RefrainMixOut", "RefrainFadeInOffset",
                  "RefrainFadeOutOffset", "ForceField", "KeepAspect", "TimeExtension", "ShortMarkIn",
                  "ShortMarkOut", "IgnoreMark"});
    section.set("MediaExist", media_exist_text(segment));
    set_texts(section, segment, {"AudioChannel", "AudioProfile"});
    set_integers(section, segment, {"MixIn", "MixOut"});
    for (int i = 1; i <= 10; ++i) {
        const std::string key = "CopyR" + std::to_string(i);
        section.set(key, value_text(segment, key));
    }
    set_texts(section, segment, {"Content", "ExecutionMode"});
}

// The reading side: one section of the edited document, its missing keys empty.
class SectionReader {
public:
    SectionReader(const config::SettingsSection* section, const EditorReadContext& context)
        : section_(section), context_(context) {}

    std::string text(std::string_view key) const {
        return section_ ? std::string(section_->get(key, "")) : std::string();
    }
    std::string path(std::string_view key) const { return strip_media_folder(text(key), context_.media_folder); }
    std::int64_t integer(std::string_view key) const { return db::vbcompat::truncated_val(text(key)); }

private:
    const config::SettingsSection* section_;
    const EditorReadContext& context_;
};

void set_field(FieldValues& record, std::string_view name, Value value) {
    record.insert_or_assign(domain::ascii_lower(name), std::move(value));
}

void read_section_into(const SectionReader& read, FieldValues& record, const EditorReadContext& context,
                       const MediaTest& media_exists) {
    set_field(record, "Title", Value::text(read.text("Title")));
    set_field(record, "Filename", Value::text(read.path("Filename")));
    for (const std::string_view key : {"Fileaudio", "RadioFileaudio", "Image"})
        set_field(record, key, Value::text(read.path(key)));
    for (const std::string_view key :
         {"Duration", "MarkIn", "MarkOut", "Volume", "Intro", "Outtro", "VideoWidth", "VideoHeight", "RefrainIn",
          "RefrainOut", "CropB", "CropL", "CropR", "CropT", "FadeInOffset", "FadeOutOffset", "ShortMarkMixIn",
          "ShortMarkMixOut", "ShortMarkFadeInOffset", "ShortMarkFadeOutOffset", "RefrainMixIn", "RefrainMixOut",
          "RefrainFadeInOffset", "RefrainFadeOutOffset", "ForceField", "KeepAspect", "TimeExtension",
          "ShortMarkIn", "ShortMarkOut", "IgnoreMark", "MixIn", "MixOut", "ExecutionMode"})
        set_field(record, key, Value::integer(read.integer(key)));
    // The audio profile is a name ("stereo", "5.1") kept as text: read as a number it would
    // come back as 0 or 5 and overwrite the segment's profile.
    set_field(record, "AudioProfile", Value::text(read.text("AudioProfile")));
    set_field(record, "VideoFPS", Value::real(db::vbcompat::val(read.text("VideoFPS")) / 1000));
    set_field(record, "VideoAspectRatio", Value::text(read.text("VideoAspectRatio")));
    set_field(record, "MediaExist", Value::boolean(media_exists(read.path("Filename"))));
    set_field(record, "AudioChannel", Value::text(read.text("AudioChannel")));
    set_field(record, "Content", Value::text(read.text("Content")));
    if (!context.audio)
        for (int i = 1; i <= 10; ++i) {
            const std::string key = "CopyR" + std::to_string(i);
            set_field(record, key, Value::text(read.text(key)));
        }
}

// An element without segments: the root's fields as changes of the element.
std::vector<FieldValue> read_element(const SectionReader& root, const EditorReadContext& context,
                                     const MediaTest& media_exists) {
    std::vector<FieldValue> changes;
    const auto add = [&changes](std::string_view name, Value value) {
        changes.push_back(FieldValue{std::string(name), std::move(value)});
    };
    // The audio editor shows neither artist nor composer, so what it writes back is not an edit.
    if (!context.audio) {
        add("Artist", Value::text(root.text("Artist")));
        add("Composer", Value::text(root.text("Composer")));
    }
    add("Title", Value::text(root.text("Title")));
    // When the editor worked on the audio file, the root's Filename names that file.
    const bool on_audio_file = context.audio && context.audio_file_origin;
    if (on_audio_file) {
        add("Fileaudio", Value::text(root.path("Filename")));
    } else {
        add("Filename", Value::text(root.path("Filename")));
        add("Fileaudio", Value::text(root.path("Fileaudio")));
    }
    add("RadioFileaudio", Value::text(root.path("RadioFileaudio")));
    add("Image", Value::text(root.path("Image")));
    for (const std::string_view key :
         {"MarkIn", "MarkOut", "Intro", "Outtro", "RefrainIn", "RefrainOut", "ShortMarkIn", "ShortMarkOut",
          "Duration", "MixIn", "MixOut", "FadeInOffset", "FadeOutOffset", "ShortMarkMixIn", "ShortMarkMixOut",
          "ShortMarkFadeInOffset", "ShortMarkFadeOutOffset", "RefrainMixIn", "RefrainMixOut",
          "RefrainFadeInOffset", "RefrainFadeOutOffset", "Bpm", "Volume", "CropL", "CropR", "CropT", "CropB",
          "ForceField", "KeepAspect"})
        add(key, Value::integer(root.integer(key)));
    // Two marks can be ignored: the in and the out mark.
    add("IgnoreMark", Value::integer(root.integer("IgnoreMark") & 3));
    if (!on_audio_file) add("MediaExist", Value::boolean(media_exists(root.path("Filename"))));
    add("Content", Value::text(root.text("Content")));
    add("AudioChannel", Value::text(root.text("AudioChannel")));
    return changes;
}

// The segments as the video editor left them: its segment sections in document order,
// each over the segment it was written from.
std::vector<FieldValues> read_segment_sections(const config::SettingsDoc& document, const EditorReadContext& context,
                                               const MediaTest& media_exists) {
    std::vector<FieldValues> segments;
    for (const config::SettingsSection& section : document.sections()) {
        if (!starts_with_ascii_ci(section.name(), "SEGMENT")) continue;
        FieldValues record;
        if (segments.size() < context.segments.size()) {
            record = context.segments[segments.size()];
            record.erase("id");
        }
        // Each section is read itself: a document that repeats a section name still
        // gives each segment its own values.
        read_section_into(SectionReader(&section, context), record, context, media_exists);
        segments.push_back(std::move(record));
    }
    return segments;
}

// The audio editor's edit of one segment: the root over the chosen segment.
std::vector<FieldValues> read_edited_segment(const config::SettingsDoc& document, const EditorReadContext& context,
                                             const MediaTest& media_exists) {
    std::vector<FieldValues> segments = context.segments;
    if (context.segment < 1 || static_cast<std::uint64_t>(context.segment) > segments.size()) return segments;
    FieldValues& record = segments[static_cast<std::size_t>(context.segment - 1)];
    const FieldValues before = record;
    const SectionReader root(document.find_section("root"), context);
    read_section_into(root, record, context, media_exists);
    if (context.audio_file_origin) {
        // The editor worked on the segment's audio file, which the root's Filename names:
        // that name is the segment's Fileaudio, and its own file and the test of that file
        // stay as they were, as for an element without segments.
        record.insert_or_assign("fileaudio", Value::text(root.path("Filename")));
        for (const std::string_view key : {"filename", "mediaexist"}) {
            const auto old = before.find(key);
            if (old != before.end())
                record.insert_or_assign(std::string(key), old->second);
            else
                record.erase(std::string(key));
        }
    }
    return segments;
}

bool is_blank(std::string_view text) { return domain::trim_white_space(text).empty(); }

}  // namespace
}  // namespace editor_document

using namespace editor_document;

std::string value_text(const FieldValues& values, std::string_view name) {
    const auto found = values.find(domain::ascii_lower(name));
    return found == values.end() ? std::string() : found->second.to_text();
}

double value_number(const FieldValues& values, std::string_view name) {
    const auto found = values.find(domain::ascii_lower(name));
    if (found == values.end()) return 0;
    const domain::Value& value = found->second;
    switch (value.kind()) {
    case domain::Value::Kind::Bool: return *value.if_bool() ? 1 : 0;
    case domain::Value::Kind::Text: return db::vbcompat::val(*value.if_text());
    case domain::Value::Kind::Int:
    case domain::Value::Kind::Float: return value.as_f64().value_or(0);
    case domain::Value::Kind::Null:
    case domain::Value::Kind::DateTime: return 0;
    }
    return 0;
}

std::string join_media_folder(std::string_view name, std::string_view prefix) {
    if (is_absolute(name) || prefix.empty() || starts_with_ascii_ci(name, prefix)) return std::string(name);
    return std::string(prefix) + std::string(name);
}

std::string image_path(std::string_view image, std::string_view prefix) {
    if (domain::ascii_upper(image).find("METADATA\\") != std::string::npos && !is_absolute(image))
        return std::string(prefix) + std::string(image);
    return std::string(image);
}

std::string strip_media_folder(std::string_view path, std::string_view folder) {
    const std::string prefix = with_backslash(folder);
    if (!prefix.empty() && starts_with_ascii_ci(path, prefix)) return std::string(path.substr(prefix.size()));
    return std::string(path);
}

FieldValues read_editor_audio_file(const FieldValues& values, const std::vector<FieldValues>& segments,
                                   std::int64_t segment, bool audio, bool has_segments) {
    FieldValues out = values;
    if (!audio) return out;
    if (has_segments && segment >= 1 && static_cast<std::uint64_t>(segment) <= segments.size()) {
        for (const auto& [name, value] : segments[static_cast<std::size_t>(segment - 1)]) {
            if (name == "id" || name == "source" || name == "segment" || name == "id_element") continue;
            out.insert_or_assign(name, value);
        }
    }
    const std::string audio_file = value_text(out, "Fileaudio");
    if (!is_blank(audio_file)) out.insert_or_assign("filename", domain::Value::text(audio_file));
    return out;
}

config::SettingsDoc fill_editor_document(const EditorDocumentHead& head, const FieldValues& values,
                                         const std::vector<FieldValues>& segments) {
    config::SettingsDoc document;
    document.root = "Settings";
    const std::string folder = with_backslash(head.media_folder);
    fill_language(document, head);
    fill_general(document, head);
    fill_root(document, folder, values);
    if (head.has_segments)
        for (std::size_t i = 0; i < segments.size(); ++i) fill_segment(document, i, folder, segments[i]);
    return document;
}

EditorReadBack read_editor_document(const config::SettingsDoc& document, const EditorReadContext& context,
                                    const MediaTest& media_exists) {
    EditorReadBack out;
    const SectionReader root(document.find_section("root"), context);
    if (!context.has_segments) {
        out.changes = read_element(root, context, media_exists);
        return out;
    }
    std::vector<FieldValues> segments;
    if (!context.audio) {
        out.changes.push_back(FieldValue{"Artist", domain::Value::text(root.text("Artist"))});
        out.changes.push_back(FieldValue{"Composer", domain::Value::text(root.text("Composer"))});
        segments = read_segment_sections(document, context, media_exists);
    } else {
        segments = read_edited_segment(document, context, media_exists);
    }
    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i].insert_or_assign("segment", domain::Value::integer(static_cast<std::int64_t>(i + 1)));
    out.segments = std::move(segments);
    return out;
}

std::string safe_file_name(std::string_view title, const domain::DateTime& time, std::string_view extension,
                           const NameTest& name_taken) {
    const std::string stamp = domain::format_date_time_pattern(time, "%Y-%m-%d %H.%M.%S");
    const std::string ext = extension.empty() ? std::string(".wav") : std::string(extension);
    if (title.empty()) return "Undefined " + stamp + ext;
    // Every character a file name cannot hold on the desktop program's computers; all are
    // ASCII, so a byte-wise pass leaves the other characters whole.
    std::string name(title);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("\"<>|:*?\\/").find(c) != std::string_view::npos) c = ' ';
    }
    if (name_taken(name + ext)) return name + " " + stamp + ext;
    return name + ext;
}

bool file_name_refused(std::string_view source, std::string_view file_name) {
    const std::string_view trimmed_source = domain::trim_white_space(source);
    if (!trimmed_source.empty() && trimmed_source != "0") return false;
    if (file_name.empty()) return true;
    // Without a media source only a whole path can be opened: a drive path "C:\..." is one,
    // a name with ":\" further in is not.
    const std::string_view trimmed = domain::trim_white_space(file_name);
    const std::size_t at = trimmed.find(":\\");
    return at != std::string_view::npos && domain::character_count(trimmed.substr(0, at)) >= 2;
}

}  // namespace nuv::catalog::mediaedit

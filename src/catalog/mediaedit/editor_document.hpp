#pragma once
// The exchange document of the desktop suite's video and audio editors: when a user opens
// an element's file in one of them, the engine writes "Zentaro.xml" (a settings document
// with the root "Settings") with the element's fields, the editor changes it, and the
// engine reads the changes back after the editor has closed.
//
// Everything here is a plain function of its inputs: no file, no database, no state.
// Saving and reading the file and the messages about it are the engine's.
//
// Paths inside the document are the desktop program's Windows paths: the media folder ends
// with a backslash and relative names are joined to it as they are, separators untouched.
// Reading back makes names under the media folder relative again, so that the catalog
// keeps storing them as the desktop program does.
//
// The order in which the engine calls them: file_name_refused and, for a new audio file,
// safe_file_name; then read_editor_audio_file, fill_editor_document, saving, the editor's
// run, reading the file, read_editor_document.

#include "catalog/elements/element_records.hpp"
#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mediaedit {

// The values of one element or one segment by ASCII lower-case field name; every reading
// here lower-cases the name it is given.
using FieldValues = ColumnValues;

// Whether a media file exists, given its name relative to the media folder (or absolute).
using MediaTest = std::function<bool(const std::string& name)>;
// Whether a candidate file name is already in use.
using NameTest = std::function<bool(const std::string& name)>;

// What the writer needs besides the values.
struct EditorDocumentHead {
    std::string table;               // the element's table as named in the database (prefix, "_", lower-case name)
    std::string language;            // the site's configured language
    std::string language_file;       // path of that language's file
    std::string user_language_file;  // path of the installation's language file in the shared folder
    std::string shared_folder;
    std::string channel;       // acronym of the channel of the user's session
    std::string media_folder;  // the folder of the element's media source; empty when it has none
    std::int64_t segment = 1;  // the chosen segment, counted from 1
    bool has_segments = false;  // the element's table keeps segments
};

// What the engine kept from the moment it wrote the document, for reading it back.
struct EditorReadContext {
    std::string media_folder;           // the same media folder
    std::vector<FieldValues> segments;  // the element's segments when the document was written
    std::int64_t segment = 1;           // the chosen segment, counted from 1
    bool has_segments = false;
    bool audio = false;              // the document went to the audio editor
    bool audio_file_origin = false;  // in audio mode the element's Fileaudio was not blank: the editor worked on it
};

// What the editor changed.
struct EditorReadBack {
    // Field names as the document spells them ("Title", "Filename", "IgnoreMark"...), in
    // document order.
    std::vector<FieldValue> changes;
    // The element's complete new segment list; none for an element without segments.
    std::optional<std::vector<FieldValues>> segments;

    friend bool operator==(const EditorReadBack&, const EditorReadBack&) = default;
};

// The values that go into the document. Without audio they come back unchanged; in audio
// mode the chosen segment's entries (all but "id", "source", "segment" and "id_element")
// take the place of the element's, and a Fileaudio that is not blank becomes the
// "filename" the editor opens.
FieldValues read_editor_audio_file(const FieldValues& values, const std::vector<FieldValues>& segments,
                                   std::int64_t segment, bool audio, bool has_segments);

// The document: sections "language", "general", "root" and, when the table keeps
// segments, one "segment{i}" (i from 0) for each of the given segments.
config::SettingsDoc fill_editor_document(const EditorDocumentHead& head, const FieldValues& values,
                                         const std::vector<FieldValues>& segments);

// The edited document as field changes and, for an element with segments, its new segment
// list. A missing section, key or field reads as empty text or 0; nothing fails.
EditorReadBack read_editor_document(const config::SettingsDoc& document, const EditorReadContext& context,
                                    const MediaTest& media_exists);

// The name of a new audio file made from the element's title: characters that no file
// name may hold become blanks; when the name is taken, the time ("%Y-%m-%d %H.%M.%S") is
// added before the extension (".wav" when none is given). An empty title gives
// "Undefined {time}{extension}".
std::string safe_file_name(std::string_view title, const domain::DateTime& time, std::string_view extension,
                           const NameTest& name_taken);

// Whether the element's file name cannot be handed to the editor: never when the element
// has a media source (trimmed, neither empty nor "0"); otherwise when the name is empty or
// holds a drive path (":\") anywhere but right after its first character.
bool file_name_refused(std::string_view source, std::string_view file_name);

// Inner readings, shared with the media import.

// The field's text form (Value::to_text); "" for a missing field.
std::string value_text(const FieldValues& values, std::string_view name);
// The field as a number: Bool 0 or 1, Text through vbcompat::val (a comma ends the
// number), Int and Float their number; Null, DateTime and a missing field 0.
double value_number(const FieldValues& values, std::string_view name);
// The name under the prefix, unless it is absolute, the prefix is empty or the name
// already begins with the prefix (ASCII case folded).
std::string join_media_folder(std::string_view name, std::string_view prefix);
// An image kept in the media folder's "METADATA\" folder, not absolute, under the prefix;
// any other image unchanged.
std::string image_path(std::string_view image, std::string_view prefix);
// The path relative to the folder when it lies under it (ASCII case folded; the folder
// taken with a final backslash); else the path unchanged. An empty folder strips nothing.
std::string strip_media_folder(std::string_view path, std::string_view folder);

}  // namespace nuv::catalog::mediaedit

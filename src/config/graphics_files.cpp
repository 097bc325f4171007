#include "config/graphics_files.hpp"

#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "config/xml_events.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace nuv::config::graphics {

namespace {

constexpr std::string_view kScenePrefix = "scene_";
constexpr std::string_view kCompositionExtension = "ml-cgc";
// How many folders deep below the graphics folder composition files are searched.
constexpr int kMaxFolderDepth = 32;
// The largest composition file read, far above any real composition: a huge file left in
// a graphics folder is passed over instead of taking the server's memory.
constexpr std::uint64_t kMaxCompositionBytes = 64 * 1024 * 1024;

// {shared}/Graphics/{name} held open: the shared folder is the administrator's, every folder
// below it is looked up with links refused, as is everything read beneath it, so that a link
// planted in the shared folder shows nothing of the disk outside it.
std::optional<OpenFolder> graphics_folder(const std::filesystem::path& shared, std::string_view name) {
    if (!is_safe_path_component(name)) return std::nullopt;
    auto root = OpenFolder::open_root(shared);
    if (!root) return std::nullopt;
    auto folder = root->folder("Graphics/" + std::string(name));
    if (!folder) return std::nullopt;
    return std::move(*folder);
}

// The entries of a folder in order of their names; none when it cannot be listed.
std::vector<FolderEntry> sorted_entries(const OpenFolder& folder) {
    auto entries = folder.entries();
    if (!entries) return {};
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return std::move(*entries);
}

// The number of a scene file's name, when the name has the form of one.
std::optional<std::int64_t> scene_number(std::string_view file_name) {
    if (!domain::is_valid_utf8(file_name) || file_name.size() < kScenePrefix.size() ||
        !domain::equals_ascii_ci(file_name.substr(0, kScenePrefix.size()), kScenePrefix))
        return std::nullopt;
    const auto parts = split_extension(file_name);
    if (!parts || !domain::equals_ascii_ci(parts->second, "xml")) return std::nullopt;
    return domain::parse_i64_exact(parts->first.substr(kScenePrefix.size()));
}

std::string scene_description(const SettingsDoc& doc, std::int64_t number) {
    if (const SettingsSection* general = doc.find_section("general"))
        if (const std::string* description = general->find("description")) return *description;
    return std::to_string(number);
}

bool is_composition_file(std::string_view file_name) {
    const auto parts = split_extension(file_name);
    return parts && domain::equals_ascii_ci(parts->second, kCompositionExtension);
}

// Hands the bytes of the composition files of `folder` to `read`, then those of its
// subfolders. Only real folders and files are entered and read, each beneath the folder held
// open: a link is not followed, since it may lead back up or out of the shared folder.
template <class Read>
void read_composition_files(const OpenFolder& folder, int depth, const Read& read) {
    std::vector<std::string> subfolders;
    for (const FolderEntry& entry : sorted_entries(folder)) {
        if (entry.kind == FolderEntry::Kind::Folder) {
            if (depth > 0 || !domain::equals_ascii_ci(entry.name, "scene")) subfolders.push_back(entry.name);
        } else if (entry.kind == FolderEntry::Kind::File && is_composition_file(entry.name)) {
            const auto bytes = folder.read_whole_file(entry.name, kMaxCompositionBytes);
            if (bytes && *bytes) read(**bytes);
        }
    }
    if (depth >= kMaxFolderDepth) return;
    for (const std::string& name : subfolders)
        if (const auto subfolder = folder.folder(name)) read_composition_files(*subfolder, depth + 1, read);
}

// The text of a composition file: UTF-8 (byte-order mark optional), else UTF-16
// little-endian (mark optional); none when neither reading begins with "<cg".
std::optional<std::string> composition_text(std::string_view bytes) {
    std::string_view utf8 = bytes;
    if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
    std::string text = domain::to_valid_utf8(utf8);
    if (text.starts_with("<cg")) return text;
    std::string_view utf16 = bytes;
    if (utf16.starts_with("\xFF\xFE")) utf16.remove_prefix(2);
    text = domain::utf16le_to_utf8(utf16);
    if (text.starts_with("<cg")) return text;
    return std::nullopt;
}

// The name after the last ':' of an element or attribute name.
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the first attribute whose local name is `wanted` (ASCII case folded),
// unescaped (raw when it cannot be); attributes that are not name="value" or name='value'
// are passed over.
std::optional<std::string> attribute_value(const XmlEventReader& reader, std::string_view attributes,
                                           std::string_view wanted) {
    for (const auto& [name, raw] : raw_attributes(attributes)) {
        if (!domain::equals_ascii_ci(local_name(name), wanted)) continue;
        std::string value;
        if (!reader.append_unescaped(raw, value)) return domain::to_valid_utf8(raw);
        return value;
    }
    return std::nullopt;
}

// A list of lower-cased texts without repetitions, in order of first appearance.
class DistinctTexts {
public:
    explicit DistinctTexts(std::vector<std::string>& texts) : texts_(texts) {}
    void add(const std::string& text) {
        std::string lowered = domain::to_lower_unicode(text);
        if (seen_.insert(lowered).second) texts_.push_back(std::move(lowered));
    }

private:
    std::vector<std::string>& texts_;
    std::unordered_set<std::string> seen_;
};

// Adds the compositions and items of one file's text. The text is read as XML with every
// '&' taken literally; a reading error ends the file, keeping what was found before it.
void read_composition_text(std::string_view text, DistinctTexts& compositions, DistinctTexts& items) {
    std::string wrapped = "<cg-doc-temp>";
    wrapped.reserve(text.size() + 32);
    for (char c : text) {
        if (c == '&')
            wrapped += "&amp;";
        else
            wrapped += c;
    }
    wrapped += "</cg-doc-temp>";

    XmlEventReader reader(wrapped);
    std::size_t depth = 0;  // open compositions around the current position
    for (;;) {
        const auto event = reader.next();
        if (!event || event->kind == XmlEvent::Kind::EndOfInput) return;
        const std::string_view name = local_name(event->data);
        switch (event->kind) {
        case XmlEvent::Kind::Start:
        case XmlEvent::Kind::Empty:
            if (name == "cg-composition") {
                if (const auto value = attribute_value(reader, event->attributes, "name")) compositions.add(*value);
                if (event->kind == XmlEvent::Kind::Start) ++depth;
            } else if (name == "cg-item" && depth > 0) {
                if (const auto value = attribute_value(reader, event->attributes, "id")) items.add(*value);
            }
            break;
        case XmlEvent::Kind::End:
            if (name == "cg-composition" && depth > 0) --depth;
            break;
        default: break;
        }
    }
}

}  // namespace

std::vector<SceneEntry> list_scenes(const std::filesystem::path& shared, std::string_view name) {
    const auto graphics = graphics_folder(shared, name);
    if (!graphics) return {};
    const auto folder = graphics->folder("Scene");
    if (!folder) return {};
    const auto entries = folder->entries();
    if (!entries) return {};
    std::vector<SceneEntry> scenes;
    for (const FolderEntry& entry : *entries) {
        // A link is no scene of the folder: what it points to is not read.
        if (entry.kind == FolderEntry::Kind::Link) continue;
        const auto number = scene_number(entry.name);
        if (!number) continue;
        const auto doc = SettingsDoc::load(*folder, entry.name);
        scenes.push_back({*number, doc ? scene_description(*doc, *number) : std::to_string(*number)});
    }
    std::stable_sort(scenes.begin(), scenes.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return scenes;
}

SceneItems read_scene_items(const std::filesystem::path& shared, std::string_view name) {
    SceneItems result;
    const auto folder = graphics_folder(shared, name);
    if (!folder) return result;
    DistinctTexts compositions(result.compositions);
    DistinctTexts items(result.items);
    read_composition_files(*folder, 0, [&](std::string_view bytes) {
        if (const auto text = composition_text(bytes)) read_composition_text(*text, compositions, items);
    });
    return result;
}

}  // namespace nuv::config::graphics

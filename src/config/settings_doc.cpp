#include "config/settings_doc.hpp"

#include "config/files.hpp"
#include "config/xml_events.hpp"
#include "domain/latin1.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::config {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The part of a tag name after its first ':', so that prefixed files read like plain ones.
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Appends a name or value in the written form: invalid UTF-8 as U+FFFD, every line break
// as CR LF (a CR LF stays one break, a lone CR stays as it is), and in values '&', '<' and
// '>' as entity references.
void append_written(std::string& out, std::string_view raw, bool escape) {
    std::string repaired;
    std::string_view text = raw;
    if (!domain::is_valid_utf8(raw)) {
        repaired = domain::to_valid_utf8(raw);
        text = repaired;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else if (escape && c == '&') {
            out += "&amp;";
        } else if (escape && c == '<') {
            out += "&lt;";
        } else if (escape && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

// A name that reads back as the same element name: something, and none of the characters
// that end a name or turn the tag into other markup.
ConfigResult<void> check_name(std::string_view name) {
    const bool plain = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || std::string_view("<>&/=\"'!?").find(c) != std::string_view::npos;
    });
    if (plain) return {};
    return fail(ConfigError::xml(fmt::format("nome di elemento non valido: \"{}\"", domain::to_valid_utf8(name))));
}

// XML admits no control character in text but TAB, LF and CR, not even as a reference.
ConfigResult<void> check_value(std::string_view section, std::string_view key, std::string_view value) {
    const auto bad = std::find_if(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
    if (bad == value.end()) return {};
    return fail(ConfigError::xml(fmt::format("il valore di {}/{} contiene il carattere di controllo U+{:04X}, che XML non ammette",
                                             domain::to_valid_utf8(section), domain::to_valid_utf8(key),
                                             static_cast<unsigned>(static_cast<unsigned char>(*bad)))));
}

}  // namespace

std::uint32_t FirstPositions::folded_hash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(domain::ascii_lower(c));
        hash *= 16777619u;
    }
    return hash;
}

bool FirstPositions::same_name(std::string_view left, std::string_view right) {
    return domain::equals_ascii_ci(left, right);
}

namespace {

const std::string& key_of(const SettingsSection::Pair& pair) { return pair.first; }
const std::string& name_of(const SettingsSection& section) { return section.name(); }

}  // namespace

SettingsSection::SettingsSection(std::string name, std::vector<Pair> pairs)
    : name_(std::move(name)), pairs_(std::move(pairs)) {
    first_pair_.update(pairs_, key_of);
}

std::optional<std::size_t> SettingsSection::position_of(std::string_view key) const {
    return first_pair_.find(pairs_, key_of, key);
}

const std::string* SettingsSection::find(std::string_view key) const {
    const auto position = position_of(key);
    return position ? &pairs_[*position].second : nullptr;
}

std::string_view SettingsSection::get(std::string_view key, std::string_view fallback) const {
    const std::string* value = find(key);
    return value != nullptr ? std::string_view(*value) : fallback;
}

std::string SettingsSection::value(std::string_view key) const { return std::string(get(key, {})); }

void SettingsSection::set(std::string_view key, std::string value) {
    if (const auto position = position_of(key))
        pairs_[*position].second = std::move(value);
    else
        append(std::string(key), std::move(value));
}

void SettingsSection::append(std::string key, std::string value) {
    pairs_.emplace_back(std::move(key), std::move(value));
    first_pair_.update(pairs_, key_of);
}

const SettingsSection* first_section(const std::vector<SettingsSection>& sections, std::string_view name) {
    for (const auto& section : sections)
        if (domain::equals_ascii_ci(section.name(), name)) return &section;
    return nullptr;
}

std::optional<std::size_t> SettingsDoc::position_of(std::string_view name) const {
    return first_section_.find(sections_, name_of, name);
}

const SettingsSection* SettingsDoc::find_section(std::string_view name) const {
    const auto position = position_of(name);
    return position ? &sections_[*position] : nullptr;
}

std::string_view SettingsDoc::get(std::string_view section, std::string_view key, std::string_view fallback) const {
    const SettingsSection* found = find_section(section);
    return found != nullptr ? found->get(key, fallback) : fallback;
}

SettingsSection& SettingsDoc::section_or_add(std::string_view name) {
    if (const auto position = position_of(name)) return sections_[*position];
    return add_section(SettingsSection(std::string(name)));
}

SettingsSection& SettingsDoc::add_section(SettingsSection section) {
    sections_.push_back(std::move(section));
    first_section_.update(sections_, name_of);
    return sections_.back();
}

void SettingsDoc::remove_sections_if(const std::function<bool(const SettingsSection&)>& remove) {
    std::erase_if(sections_, remove);
    first_section_.reset();
    first_section_.update(sections_, name_of);
}

ConfigResult<SettingsDoc> SettingsDoc::from_xml(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::string decoded;
    std::string_view text = bytes;
    if (!domain::is_valid_utf8(bytes)) {
        decoded = domain::latin1_to_utf8(bytes);
        text = decoded;
    }

    // Depth 0 holds the document element, 1 the sections, 2 the keys; text counts only at
    // depth 3, directly inside a key, and anything nested deeper is skipped.
    SettingsDoc doc;
    doc.root.clear();
    XmlEventReader reader(text);
    // The open section: a key ends only inside one, and no section is added while it is open.
    SettingsSection* section = nullptr;
    std::string_view key;
    std::string buffer;
    for (;;) {
        const XmlEvent event = NUV_TRY(reader.next());
        switch (event.kind) {
        case XmlEvent::Kind::Start:
            if (event.depth == 0) {
                doc.root = local_name(event.data);
            } else if (event.depth == 1) {
                section = &doc.add_section(SettingsSection(std::string(local_name(event.data))));
            } else if (event.depth == 2) {
                key = local_name(event.data);
                buffer.clear();
            }
            break;
        case XmlEvent::Kind::Empty:
            // An empty key adds no key, an empty document element leaves the root unset.
            if (event.depth == 1) doc.add_section(SettingsSection(std::string(local_name(event.data))));
            break;
        case XmlEvent::Kind::End:
            if (event.depth == 2) {
                if (!domain::trim_white_space(buffer).empty()) section->set(key, std::move(buffer));
                buffer.clear();
                key = {};
            }
            break;
        case XmlEvent::Kind::Text:
            if (event.depth == 3) NUV_TRY(reader.append_unescaped(event.data, buffer));
            break;
        case XmlEvent::Kind::CData:
            if (event.depth == 3) buffer.append(event.data);
            break;
        case XmlEvent::Kind::EndOfInput:
            if (doc.root.empty()) doc.root = "Settings";
            return doc;
        }
    }
}

std::string SettingsDoc::to_xml() const {
    std::string out;
    out.reserve(128 + sections_.size() * 32);
    out += kByteOrderMark;
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<";
    append_written(out, root, false);
    out += '>';
    for (const auto& section : sections_) {
        out += "\r\n   <";
        append_written(out, section.name(), false);
        out += '>';
        for (const auto& [key, value] : section.pairs()) {
            if (value.empty()) continue;
            out += "\r\n      <";
            append_written(out, key, false);
            out += '>';
            append_written(out, value, true);
            out += "</";
            append_written(out, key, false);
            out += '>';
        }
        out += "\r\n   </";
        append_written(out, section.name(), false);
        out += '>';
    }
    out += "\r\n</";
    append_written(out, root, false);
    out += '>';
    return out;
}

ConfigResult<void> SettingsDoc::check_writable() const {
    NUV_TRY(check_name(root));
    for (const auto& section : sections_) {
        NUV_TRY(check_name(section.name()));
        for (const auto& [key, value] : section.pairs()) {
            if (value.empty()) continue;
            NUV_TRY(check_name(key));
            NUV_TRY(check_value(section.name(), key, value));
        }
    }
    return {};
}

ConfigResult<SettingsDoc> SettingsDoc::load(const std::filesystem::path& path) {
    const auto content = NUV_TRY(read_whole_file(path, kMaxFileBytes));
    if (!content) return SettingsDoc{};
    return from_xml(*content);
}

ConfigResult<void> SettingsDoc::save(const std::filesystem::path& path) const {
    NUV_TRY(check_writable());
    return write_file_atomically(path, to_xml());
}

}  // namespace nuv::config

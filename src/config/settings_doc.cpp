/*
 * Turns the XML text of three-level settings documents into sections of key and value pairs, and
 * back into text. Reading pulls events one at a time in from_xml and stores a key when its end tag
 * arrives. Writing goes through SettingsWriter, which emits text in call order, so a section is
 * opened before its pairs are added and closed after them. Pairs and sections are both looked up
 * through a FirstPositions, which must be updated after each append. Both kinds of save run
 * check_writable before touching the disk, and a load of a missing file gives the default
 * document.
 */
#include "config/settings_doc.hpp"

#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/xml_events.hpp"
#include "domain/latin1.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace nuv::config {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The part of a tag name after its first ':', so that prefixed files read like plain ones.
std::string_view local_name(std::string_view name) {
    // Only the first colon counts: "a:b:c" gives "b:c", and "x:" gives an empty name.
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Appends a name or value in the written form: invalid UTF-8 as U+FFFD, every line break
// as CR LF (a CR LF stays one break, a lone CR stays as it is), and in values '&', '<' and
// '>' as entity references. Runs of other bytes are copied whole: the day documents of the
// playout put tens of megabytes through here.
void append_written(std::string& out, std::string_view raw, bool escape) {
    // Holds the repaired copy that `text` may view, so it has to live until the last append below.
    std::string repaired;
    std::string_view text = raw;
    if (!domain::is_valid_utf8(raw)) {
        repaired = domain::to_valid_utf8(raw);
        text = repaired;
    }
    const std::string_view special = escape ? std::string_view("\r\n&<>") : std::string_view("\r\n");
    std::size_t copied = 0;
    // Each turn copies the run before the next special byte, then the byte's written form;
    // `copied` is the first byte not yet dealt with. "a\nb&c" with escape goes out as "a", CR LF,
    // "b", "&amp;" and, after the loop, "c".
    for (std::size_t i = text.find_first_of(special); i != std::string_view::npos;
         i = text.find_first_of(special, copied)) {
        out.append(text.substr(copied, i - copied));
        copied = i + 1;
        switch (text[i]) {
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                out += "\r\n";
                // Steps over the LF of the pair, which would otherwise be found next and written
                // as a second break.
                ++copied;
            } else {
                out += '\r';
            }
            break;
        case '\n': out += "\r\n"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        // Only '>' is left here: the search finds no byte outside `special`, and without `escape`
        // it finds CR and LF alone.
        default: out += "&gt;"; break;
        }
    }
    out.append(text.substr(copied));
}

// A name that reads back as the same element name: something, and none of the characters
// that end a name or turn the tag into other markup.
ConfigResult<void> check_name(std::string_view name) {
    const bool plain = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        // The cast keeps the bytes of non-ASCII letters above ' ' where char is signed, so
        // accented names pass; the comparison itself refuses the space and the control characters
        // below it.
        return static_cast<unsigned char>(c) <= ' ' || std::string_view("<>&/=\"'!?").find(c) != std::string_view::npos;
    });
    if (plain) return {};
    return fail(ConfigError::xml(fmt::format("nome di elemento non valido: \"{}\"", domain::to_valid_utf8(name))));
}

// XML admits no control character in text but TAB, LF and CR, not even as a reference.
ConfigResult<void> check_text(std::string_view section, std::string_view key, std::string_view value) {
    const auto bad = std::find_if(value.begin(), value.end(), [](char c) {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20,
        // so every accented value would be refused.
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

// Has to fold exactly as folded_hash does: the index compares names only when their hashes agree,
// so a pair equal here but hashed apart would be found in a short list and missed in a long one.
bool FirstPositions::same_name(std::string_view left, std::string_view right) {
    return domain::equals_ascii_ci(left, right);
}

namespace {

// Returns a reference because FirstPositions keeps a string_view of the result while it probes; a
// string returned by value would be gone by then.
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

// The pointer leads into the pairs and holds only until the next append, which may move them.
const std::string* SettingsSection::find(std::string_view key) const {
    const auto position = position_of(key);
    return position ? &pairs_[*position].second : nullptr;
}

// Returns a view either of the stored value or of the caller's fallback, so whichever it is must
// outlive the result.
std::string_view SettingsSection::get(std::string_view key, std::string_view fallback) const {
    const std::string* value = find(key);
    return value != nullptr ? std::string_view(*value) : fallback;
}

std::string SettingsSection::value(std::string_view key) const { return std::string(get(key, {})); }

// Replacing a value leaves the keys and their positions alone, so only the append branch has to
// touch the index.
void SettingsSection::set(std::string_view key, std::string value) {
    if (const auto position = position_of(key))
        pairs_[*position].second = std::move(value);
    else
        append(std::string(key), std::move(value));
}

// The index takes in just the new pair, except when its table is laid out anew. Up to 15 pairs
// there is no table; the 16th builds one of 64 slots, and the 33rd, needing more than 64, one of
// 256.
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

// The reference leads into the vector: adding another section may move them all and leave it
// dangling.
SettingsSection& SettingsDoc::add_section(SettingsSection section) {
    sections_.push_back(std::move(section));
    first_section_.update(sections_, name_of);
    return sections_.back();
}

void SettingsDoc::remove_sections_if(const std::function<bool(const SettingsSection&)>& remove) {
    std::erase_if(sections_, remove);
    // Removal shifts the later sections down, and update alone only adds items past those already
    // indexed, so stale positions would stay. With fewer than 16 sections left the table stays
    // empty and lookups search the list.
    first_section_.reset();
    first_section_.update(sections_, name_of);
}

ConfigResult<SettingsDoc> SettingsDoc::from_xml(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::string decoded;
    std::string_view text = bytes;
    // The choice is made for the whole text: one stray Latin-1 byte makes the UTF-8 pair C3 A9
    // elsewhere in the file read as two characters instead of "é".
    if (!domain::is_valid_utf8(bytes)) {
        decoded = domain::latin1_to_utf8(bytes);
        text = decoded;
    }

    // Depth 0 holds the document element, 1 the sections, 2 the keys; text counts only at
    // depth 3, directly inside a key, and anything nested deeper is skipped.
    SettingsDoc doc;
    // Emptied so that the end of input can tell whether a document element named the root;
    // "Settings" is put back there if none did.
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
                // Trimming only decides whether to store; the value keeps its outer white space. A
                // repeated key overwrites in place: a=1, b=2, A=3 ends as a=3, b=2, while a blank
                // repeat leaves the earlier value.
                if (!domain::trim_white_space(buffer).empty()) section->set(key, std::move(buffer));
                // Also needed after the move, which leaves the string's content unspecified.
                buffer.clear();
                key = {};
            }
            break;
        case XmlEvent::Kind::Text:
            // Text and CDATA directly inside a key join in one buffer in file order, around nested
            // elements: <k>a<b>x</b>c</k> gives "ac".
            if (event.depth == 3) NUV_TRY(reader.append_unescaped(event.data, buffer));
            break;
        case XmlEvent::Kind::CData:
            if (event.depth == 3) buffer.append(event.data);
            break;
        case XmlEvent::Kind::EndOfInput:
            // A key still open here is dropped, since only its end tag stores it; its section
            // stays, having been added at its start tag.
            if (doc.root.empty()) doc.root = "Settings";
            return doc;
        }
    }
}

// The written root name is kept so that finish closes the very tag opened here, even when the name
// had to be repaired.
SettingsWriter::SettingsWriter(std::string_view root, std::string buffer) : out_(std::move(buffer)) {
    out_.clear();
    append_written(root_, root, false);
    out_ += kByteOrderMark;
    out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<";
    out_ += root_;
    out_ += '>';
}

// One name is remembered for close_section, so sections cannot nest: a second open before the
// close would lose the first name.
void SettingsWriter::open_section(std::string_view name) {
    section_.clear();
    append_written(section_, name, false);
    out_ += "\r\n   <";
    out_ += section_;
    out_ += '>';
}

void SettingsWriter::close_section() {
    out_ += "\r\n   </";
    out_ += section_;
    out_ += '>';
}

void SettingsWriter::add(std::string_view key, std::string_view value) {
    if (value.empty()) return;
    key_.clear();
    append_written(key_, key, false);
    out_ += "\r\n      <";
    out_ += key_;
    out_ += '>';
    append_written(out_, value, true);
    out_ += "</";
    out_ += key_;
    out_ += '>';
}

// Fills the number in at each recorded place. Key "code" with value "x" is held as 22 bytes with
// places 13 and 21; number 12 adds two digits at both, giving 26 bytes that hold
// <code12>x</code12>.
void SettingsWriter::add_numbered(const NumberedPairs& pairs, std::size_t number) {
    std::array<char, 24> digits{};
    const char* const digits_end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    const auto digit_count = static_cast<std::size_t>(digits_end - digits.data());
    // One growth of the text, then plain copies: the appends of a piece at a time cost more
    // than the bytes they copy.
    const std::size_t start = out_.size();
    // The size must be exact, as the copies below go through a bare pointer. That pointer is taken
    // after the resize, which may move the text.
    out_.resize(start + pairs.text_.size() + pairs.numbers_.size() * digit_count);
    char* to = out_.data() + start;
    std::size_t copied = 0;
    for (const std::size_t place : pairs.numbers_) {
        to = std::copy(pairs.text_.data() + copied, pairs.text_.data() + place, to);
        to = std::copy_n(digits.data(), digit_count, to);
        copied = place;
    }
    std::copy(pairs.text_.data() + copied, pairs.text_.data() + pairs.text_.size(), to);
}

// Moves the text out, so the writer is spent afterwards. A section left open is not closed here.
std::string SettingsWriter::finish() && {
    out_ += "\r\n</";
    out_ += root_;
    out_ += '>';
    return std::move(out_);
}

// Must lay out the same bytes as SettingsWriter::add, less the number. Escaping is done once here,
// and two places are recorded per pair, one in the opening tag and one in the closing tag.
void NumberedPairs::add(std::string_view key, std::string_view value) {
    if (value.empty()) return;
    std::string written_key;
    append_written(written_key, key, false);
    text_ += "\r\n      <";
    text_ += written_key;
    numbers_.push_back(text_.size());
    text_ += '>';
    append_written(text_, value, true);
    text_ += "</";
    text_ += written_key;
    numbers_.push_back(text_.size());
    text_ += '>';
}

ConfigResult<void> SettingsWriter::check_value(std::string_view section, std::string_view key, std::string_view value) {
    return check_text(section, key, value);
}

std::string SettingsDoc::to_xml() const {
    std::string buffer;
    buffer.reserve(128 + sections_.size() * 32);
    SettingsWriter writer(root, std::move(buffer));
    for (const auto& section : sections_) {
        writer.open_section(section.name());
        for (const auto& [key, value] : section.pairs()) writer.add(key, value);
        writer.close_section();
    }
    return std::move(writer).finish();
}

ConfigResult<void> SettingsDoc::check_writable() const {
    NUV_TRY(check_name(root));
    for (const auto& section : sections_) {
        NUV_TRY(check_name(section.name()));
        for (const auto& [key, value] : section.pairs()) {
            // A pair with an empty value is never written, so its key may be anything; a section's
            // name is checked even without pairs, because its tags are written regardless.
            if (value.empty()) continue;
            NUV_TRY(check_name(key));
            NUV_TRY(check_text(section.name(), key, value));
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

ConfigResult<SettingsDoc> SettingsDoc::load(const OpenFolder& folder, std::string_view relative) {
    const auto content = NUV_TRY(folder.read_whole_file(relative, kMaxFileBytes));
    if (!content) return SettingsDoc{};
    return from_xml(*content);
}

ConfigResult<void> SettingsDoc::save(const OpenFolder& folder, std::string_view name) const {
    NUV_TRY(check_writable());
    return folder.write_atomically(name, to_xml());
}

ConfigResult<SettingsDoc> SettingsDoc::load_beneath(const std::filesystem::path& root, const std::filesystem::path& path) {
    // Comes before the root is opened, so a path outside `root` is an error even when the root
    // itself is missing.
    const std::string relative = NUV_TRY(relative_beneath(root, path));
    auto folder = OpenFolder::open_root(root);
    // A missing root counts as a missing file; a folder missing further down is answered the same
    // way by load.
    if (!folder && missing(folder.error())) return SettingsDoc{};
    if (!folder) return fail(std::move(folder).error());
    return load(*folder, relative);
}

ConfigResult<void> SettingsDoc::save_beneath(const std::filesystem::path& root, const std::filesystem::path& path) const {
    // Checked here as well as in save, because parent_beneath makes the missing folders: a refused
    // document must not leave new empty ones behind.
    NUV_TRY(check_writable());
    const FolderAndName place = NUV_TRY(parent_beneath(root, path, true));
    return save(place.folder, place.name);
}

}  // namespace nuv::config

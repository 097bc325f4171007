#pragma once
// SettingsDoc: the settings documents that this system shares with the station's desktop
// program (configuration files, language files, saved grid views, device-manager lists and
// many exchange files): an XML file of exactly three levels, a document element, its
// sections and their keys, whose text is the value.
//
// The reading and writing rules are what keeps the files exchangeable in both directions,
// so both are fixed to the byte: what the desktop program writes reads here, and what is
// written here reads there. Section names and keys compare with ASCII letters folded;
// every lookup takes the first match in list order, so of several sections of one name
// only the first is ever searched.
//
// The engine's file code knows `load` and `save` as read_settings_file and
// write_settings_file.

#include "config/config_error.hpp"
#include "domain/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::config {

class OpenFolder;

// The lookup by name in a list whose items carry names (the pairs of a section, the
// sections of a document): the position of the first item whose name matches with ASCII
// letters folded. Short lists are searched; from kIndexFrom items on, an index of each name
// to its first position answers, so that reading or writing a document takes time linear
// in its size however many keys a section or sections a document holds. The index is an
// open-addressed table of positions into the list with their names' hashes: it copies no
// name and allocates once per doubling, since the writers of the playout's day documents
// put a million keys through it on one save. The owner of the list calls `update` after
// appending to it and `reset` then `update` after any other change.
class FirstPositions {
public:
    static constexpr std::size_t kIndexFrom = 16;

    template <class Item, class NameOf>
    std::optional<std::size_t> find(const std::vector<Item>& list, NameOf name_of, std::string_view name) const {
        if (list.size() < kIndexFrom || slots_.empty()) {
            for (std::size_t i = 0; i < list.size(); ++i)
                if (same_name(name_of(list[i]), name)) return i;
            return std::nullopt;
        }
        const std::uint32_t hash = folded_hash(name);
        for (std::size_t slot = hash & mask(); slots_[slot].position != 0; slot = (slot + 1) & mask()) {
            const Slot& taken = slots_[slot];
            if (taken.hash == hash && same_name(name_of(list[taken.position - 1]), name)) return taken.position - 1;
        }
        return std::nullopt;
    }

    template <class Item, class NameOf>
    void update(const std::vector<Item>& list, NameOf name_of) {
        if (list.size() < kIndexFrom) return;
        if (slots_.size() < 2 * list.size()) {
            // Grown past half full: lay the table out again at twice the size.
            std::size_t size = slots_.empty() ? 64 : slots_.size();
            while (size < 4 * list.size()) size *= 2;
            slots_.assign(size, Slot{});
            indexed_ = 0;
        }
        for (; indexed_ < list.size(); ++indexed_) add(list, name_of, indexed_);
    }

    void reset() {
        slots_.clear();
        indexed_ = 0;
    }

private:
    struct Slot {
        std::uint32_t position = 0;  // the item's position plus one; 0 for a free slot
        std::uint32_t hash = 0;
    };

    static bool same_name(std::string_view left, std::string_view right);
    // FNV-1a over the ASCII-folded bytes, so that names equal but for case hash alike.
    static std::uint32_t folded_hash(std::string_view name);
    std::size_t mask() const { return slots_.size() - 1; }

    // Records an item at a later position than every one recorded: a name already there
    // keeps its first position.
    template <class Item, class NameOf>
    void add(const std::vector<Item>& list, NameOf name_of, std::size_t position) {
        const std::string_view name = name_of(list[position]);
        const std::uint32_t hash = folded_hash(name);
        std::size_t slot = hash & mask();
        for (; slots_[slot].position != 0; slot = (slot + 1) & mask()) {
            const Slot& taken = slots_[slot];
            if (taken.hash == hash && same_name(name_of(list[taken.position - 1]), name)) return;
        }
        slots_[slot] = Slot{static_cast<std::uint32_t>(position + 1), hash};
    }

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t indexed_ = 0;  // the items of the list in the index
};

// One section: named (key, value) pairs in file order. Also the section of an INI document,
// where one key may occur several times. The pairs change only through `set` and `append`,
// which keep the lookup of first keys in step with them.
class SettingsSection {
public:
    using Pair = std::pair<std::string, std::string>;

    SettingsSection() = default;
    explicit SettingsSection(std::string name) : SettingsSection(std::move(name), {}) {}
    // The pairs as given, repeated keys included.
    SettingsSection(std::string name, std::vector<Pair> pairs);

    const std::string& name() const { return name_; }
    const std::vector<Pair>& pairs() const { return pairs_; }

    // The value of the first pair whose key matches; nullptr when none does.
    const std::string* find(std::string_view key) const;
    // The value of the first pair whose key matches, as stored (not trimmed); else fallback.
    std::string_view get(std::string_view key, std::string_view fallback) const;
    // The same as an owned copy, with the empty text as the fallback.
    std::string value(std::string_view key) const;
    // Replaces the value of the first pair whose key matches (the key keeps its stored
    // letter case); else appends the pair.
    void set(std::string_view key, std::string value);
    // Appends the pair even when its key is there already (INI files repeat keys); lookups
    // keep finding the first.
    void append(std::string key, std::string value);

    friend bool operator==(const SettingsSection& left, const SettingsSection& right) {
        return left.name_ == right.name_ && left.pairs_ == right.pairs_;
    }

private:
    std::optional<std::size_t> position_of(std::string_view key) const;

    std::string name_;
    std::vector<Pair> pairs_;
    FirstPositions first_pair_;
};

// The first of the sections whose name matches; nullptr when none does.
const SettingsSection* first_section(const std::vector<SettingsSection>& sections, std::string_view name);

// Pairs whose keys all end in one number, in the form a SettingsWriter writes them, kept
// ready for any number: the exchange documents that list items as "code1", "title1",
// "code2"... write each item's pairs once for every place it takes. Pairs with an empty
// value are left out, as to_xml leaves them out.
class NumberedPairs {
public:
    void add(std::string_view key, std::string_view value);

private:
    friend class SettingsWriter;
    std::string text_;                  // the pairs' text without the numbers
    std::vector<std::size_t> numbers_;  // where in text_ the number goes, in order
};

// The text of a settings document written piece by piece, in the very bytes to_xml gives
// for the same root, sections and pairs (to_xml writes through it), for writers of large
// exchange documents, which lay their text out straight from their records rather than
// building a SettingsDoc of a million pairs first.
class SettingsWriter {
public:
    // `buffer` is storage to write into, its content dropped: a writer of many documents
    // hands each finished text back for the next one, and keeps its memory.
    explicit SettingsWriter(std::string_view root = "Settings", std::string buffer = {});

    void open_section(std::string_view name);
    void close_section();
    // Left out when the value is empty, as to_xml leaves out an empty pair.
    void add(std::string_view key, std::string_view value);
    // The pairs, each key followed by `number`.
    void add_numbered(const NumberedPairs& pairs, std::size_t number);
    // The document's text, its root closed.
    std::string finish() &&;

    // What check_writable reports for a pair whose value holds a character XML does not admit.
    static ConfigResult<void> check_value(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string out_;
    std::string root_;     // written
    std::string section_;  // the open section's name, written
    std::string key_;      // the key being added, written
};

// The sections change only through the members below, which keep the lookup of first
// section names in step with them; a section in a document keeps its name.
class SettingsDoc {
public:
    std::string root = "Settings";

    const std::vector<SettingsSection>& sections() const { return sections_; }
    // The first section named `name`; nullptr when there is none.
    const SettingsSection* find_section(std::string_view name) const;

    // The value of key `key` in the first section named `section`; fallback when there is
    // no such section or that first section lacks the key.
    std::string_view get(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The first section named `name`, appended empty when there is none.
    SettingsSection& section_or_add(std::string_view name);
    // Appends the section even when one of its name is there already (files repeat
    // sections); lookups keep finding the first.
    SettingsSection& add_section(SettingsSection section);
    // Removes the sections for which `remove` holds; the others keep their order.
    void remove_sections_if(const std::function<bool(const SettingsSection&)>& remove);

    // Reads a document. Bytes that are not UTF-8 as a whole are read as ISO-8859-1; a file
    // cut short keeps what was complete; a key is stored only when its text holds more than
    // white space. Only malformed XML fails (ConfigError::Xml).
    static ConfigResult<SettingsDoc> from_xml(std::string_view bytes);
    // The document in the desktop program's form: UTF-8 byte-order mark, XML declaration,
    // three spaces of indentation per level, CR LF line breaks, no break at the end. Pairs
    // with an empty value are left out; values escape '&', '<' and '>' only.
    std::string to_xml() const;

    // The document of a file; a missing file is an empty "Settings" document, a file of
    // more than kMaxFileBytes is refused (ConfigError::TooLarge).
    static ConfigResult<SettingsDoc> load(const std::filesystem::path& path);
    // Writes the document atomically (see files.hpp). A document that could not be read back
    // is refused with ConfigError::Xml before anything is written (see check_writable).
    ConfigResult<void> save(const std::filesystem::path& path) const;
    // The same for a file beneath a folder held open (open_folder.hpp): every component of
    // `relative` looked up with links refused, and `name` one entry of the folder replaced
    // by OpenFolder::write_atomically.
    static ConfigResult<SettingsDoc> load(const OpenFolder& folder, std::string_view relative);
    ConfigResult<void> save(const OpenFolder& folder, std::string_view name) const;
    // The same for a file at a path built under an administrator's folder (the shared folder):
    // `root` opened with its links followed, everything below it looked up with links refused
    // (open_folder.hpp: parent_beneath); the save makes the missing folders.
    static ConfigResult<SettingsDoc> load_beneath(const std::filesystem::path& root, const std::filesystem::path& path);
    ConfigResult<void> save_beneath(const std::filesystem::path& root, const std::filesystem::path& path) const;
    // Whether to_xml gives a file that XML readers load again: every written name is a
    // plain element name and no written value holds a control character other than TAB,
    // LF and CR.
    ConfigResult<void> check_writable() const;

    // The largest settings file read: the desktop program's documents are some kilobytes,
    // the largest lists a few megabytes.
    static constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;

    friend bool operator==(const SettingsDoc& left, const SettingsDoc& right) {
        return left.root == right.root && left.sections_ == right.sections_;
    }

private:
    std::optional<std::size_t> position_of(std::string_view name) const;

    std::vector<SettingsSection> sections_;
    FirstPositions first_section_;
};

}  // namespace nuv::config

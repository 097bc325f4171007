#include "catalog/commsched/schedule_documents.hpp"

#include "catalog/elements/media_paths.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"
#include "domain/value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <utility>

namespace nuv::catalog::commsched {

namespace schedule_documents {
namespace {

// The first day of the rotation: commercials that share a priority and a time play in their
// rows' order on this day and move one place a day from it, in both directions.
constexpr domain::Date kRotationStart{2016, 1, 1};

// The day documents cover at most this many days from the first.
constexpr std::int64_t kMaxDays = 20;

// The length of the character that starts the text; a byte that starts no well-formed
// character counts as one, as everywhere characters are counted.
std::size_t character_length(std::string_view text) {
    return std::max<std::size_t>(1, domain::utf8_sequence_length(text));
}

// The byte position of the character at `index`, or none when the text has fewer characters.
std::optional<std::size_t> character_position(std::string_view text, std::size_t index) {
    std::size_t position = 0;
    for (; index > 0 && position < text.size(); --index) position += character_length(text.substr(position));
    if (position >= text.size()) return std::nullopt;
    return position;
}

// The number of a channel acronym such as "TV12": the text from its third byte on read as
// the desktop program reads numbers, truncated and held to the 64-bit range. 0 for acronyms
// of fewer than three bytes and where the third byte falls inside a character.
std::int64_t channel_number(std::string_view channel) {
    constexpr std::size_t kFrom = 2;
    std::size_t boundary = 0;
    while (boundary < kFrom && boundary < channel.size()) boundary += character_length(channel.substr(boundary));
    if (boundary != kFrom || channel.size() <= kFrom) return 0;
    return db::vbcompat::truncated_val(channel.substr(kFrom));
}

std::string compact_date(const domain::Date& date) {
    return fmt::format("{:04}{:02}{:02}", date.year, date.month, date.day);
}

domain::Date date_of(const domain::DateTime& value) { return {value.year, value.month, value.day}; }

std::string certificate(const CommercialScheduleRecord& row) {
    return fmt::format("{}_{}_VELMO", row.commercial, row.sched_id);
}

// The times of a period: every piece between spaces, a piece that is no decimal integer 0.
std::vector<std::int64_t> period_times(std::string_view times) {
    std::vector<std::int64_t> values;
    for (std::string_view piece : domain::split_all(times, ' '))
        if (!piece.empty()) values.push_back(domain::parse_i64_exact(piece).value_or(0));
    return values;
}

std::string resolved_path(const std::string& stored, const std::optional<std::string>& root) {
    return stored.empty() ? std::string() : resolve_root_path(stored, root);
}

// The remainder in [0, modulus): C++'s % keeps the sign of a negative value, which would turn
// the days before the rotation's start into places before the first.
std::int64_t non_negative_mod(std::int64_t value, std::int64_t modulus) {
    const std::int64_t rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

// The crop keys in their written order, each with its value; a crop of 0 is not written.
std::array<std::pair<std::string_view, std::int64_t>, 4> crops_of(const CommercialScheduleRecord& row) {
    return {{{"cropl", row.crop_l}, {"cropr", row.crop_r}, {"cropb", row.crop_b}, {"cropt", row.crop_t}}};
}

// What the day documents take from a record, worked out once for all its days and groups.
struct RowFacts {
    std::vector<std::int64_t> times;
    std::size_t category = 0;  // equal numbers for categories equal in Unicode upper case
    std::optional<domain::Date> start;
    std::optional<domain::Date> end;
    // The keys written for each entry, in the order they are written, with their values.
    std::vector<std::pair<std::string_view, std::string>> values;
    // For the documents' text: the pairs ready for an entry's number, and whether every value
    // is a text XML admits.
    config::NumberedPairs numbered;
    bool writable = true;
};

std::vector<RowFacts> row_facts(std::span<const CommercialScheduleRecord> rows, bool for_text) {
    std::vector<RowFacts> facts(rows.size());
    std::unordered_map<std::string, std::size_t> categories;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CommercialScheduleRecord& row = rows[i];
        RowFacts& fact = facts[i];
        fact.times = period_times(row.times);
        fact.category =
            categories.try_emplace(domain::to_upper_unicode(row.group_name), categories.size()).first->second;
        if (row.start && row.end) {
            fact.start = date_of(*row.start);
            fact.end = date_of(*row.end);
        }
        fact.values = {
            {"code", row.code},
            {"file", resolved_path(row.filename, row.source_path)},
            {"fileaudio", resolved_path(row.file_audio, row.source_path)},
            {"radiofileaudio", resolved_path(row.radio_file_audio, row.source_path)},
            {"area", std::to_string(channel_number(row.channel))},
            {"title", row.title},
            {"certificate", certificate(row)},
            {"markin", std::to_string(row.mark_in)},
            {"markout", std::to_string(row.mark_out)},
            {"IgnoreMark", std::to_string(row.ignore_mark)},
            {"forcefield", std::to_string(row.force_field)},
            {"volume", std::to_string(row.volume)},
            {"audiochannel", row.audio_channel},
            {"audioprofile", row.audio_profile},
            {"desadvcategory", row.group_name},
            {"customer", row.artist},
        };
        for (const auto& [key, crop] : crops_of(row))
            if (crop != 0) fact.values.emplace_back(key, std::to_string(crop));
        if (!for_text) continue;
        for (const auto& [key, value] : fact.values) {
            fact.numbered.add(key, value);
            if (!config::SettingsWriter::check_value("", key, value)) fact.writable = false;
        }
    }
    return facts;
}

bool plays_on(const CommercialScheduleRecord& row, const RowFacts& fact, const domain::Date& day, std::size_t weekday) {
    if (!fact.start || !fact.end || *fact.start > day || *fact.end < day) return false;
    const auto position = character_position(row.days, weekday);
    return position && row.days[*position] == '1';
}

// The entries of one day: each time of each record that plays, ranked within its priority and
// time in row order, the ranks turned by the day's place in the rotation, then sorted.
std::vector<ScheduleEntry> day_entries(std::span<const CommercialScheduleRecord> rows, const std::vector<RowFacts>& facts,
                                       const std::vector<bool>& in_group, const domain::Date& day) {
    const auto weekday = static_cast<std::size_t>(domain::iso_weekday(day) - 1);
    std::vector<ScheduleEntry> entries;
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> counts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!in_group[i] || !plays_on(rows[i], facts[i], day, weekday)) continue;
        for (const std::int64_t time : facts[i].times) {
            const std::int64_t rank = ++counts[{rows[i].priority, time}];
            entries.emplace_back(rows[i], static_cast<std::int64_t>(i) + 1, time, rank);
        }
    }
    const std::int64_t turn = domain::day_number(day) - domain::day_number(kRotationStart);
    for (ScheduleEntry& entry : entries) {
        const std::int64_t n = counts[{entry.record->priority, entry.time}];
        entry.occurrence = n > 1 ? non_negative_mod(entry.occurrence - 1 - non_negative_mod(turn, n), n) + 1 : 1;
    }
    std::sort(entries.begin(), entries.end(), schedule_entry_less);
    return entries;
}

// Within each run of three or more entries of one time and priority, an entry that follows
// one of its own category gives its place to the next entry of another category, or, when
// none follows, the nearest such entry before them moves in between.
void spread_categories(std::vector<ScheduleEntry>& entries, const std::vector<RowFacts>& facts) {
    const auto category = [&](std::size_t place) {
        return facts[static_cast<std::size_t>(entries[place].position - 1)].category;
    };
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = begin + 1;
        while (end < entries.size() && entries[end].time == entries[begin].time &&
               entries[end].record->priority == entries[begin].record->priority)
            ++end;
        for (std::size_t p = begin + 1; end - begin >= 3 && p < end; ++p) {
            const std::size_t repeated = category(p);
            if (category(p - 1) != repeated) continue;
            std::size_t other = p + 1;
            while (other < end && category(other) == repeated) ++other;
            if (other < end) {
                std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(p),
                            entries.begin() + static_cast<std::ptrdiff_t>(other),
                            entries.begin() + static_cast<std::ptrdiff_t>(other + 1));
                continue;
            }
            for (std::size_t before = p - 1; before-- > begin;) {
                if (category(before) == repeated) continue;
                std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(before),
                            entries.begin() + static_cast<std::ptrdiff_t>(before + 1),
                            entries.begin() + static_cast<std::ptrdiff_t>(p));
                break;
            }
        }
        begin = end;
    }
}

std::string section_name(const ScheduleEntry& entry) {
    return fmt::format("{}{:04}", entry.record->group_name == "ADVBANNER" ? "bh" : "h", entry.time);
}

std::string numbered(std::string_view key, std::string_view suffix) {
    std::string name;
    name.reserve(key.size() + suffix.size());
    name.append(key).append(suffix);
    return name;
}

// Lays a day document out for `sink`: one section per time, named after its first entry,
// holding every key of each entry followed by the entry's number in the section.
template <class Sink>
void lay_out_day(std::span<const ScheduleEntry> entries, const std::vector<RowFacts>& facts, Sink& sink) {
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = begin + 1;
        while (end < entries.size() && entries[end].time == entries[begin].time) ++end;
        sink.open_section(section_name(entries[begin]));
        for (std::size_t i = begin; i < end; ++i)
            sink.add_entry(facts[static_cast<std::size_t>(entries[i].position - 1)], i - begin + 1);
        sink.close_section();
        begin = end;
    }
}

// Builds the document. The keys of one section are all different, so the pairs are laid
// out directly rather than set one by one.
class DocumentSink {
public:
    void open_section(std::string name) { name_ = std::move(name); }
    void add_entry(const RowFacts& fact, std::size_t number) {
        const std::string suffix = std::to_string(number);
        for (const auto& [key, value] : fact.values) pairs_.emplace_back(numbered(key, suffix), value);
    }
    void close_section() {
        document_.add_section(config::SettingsSection(std::move(name_), std::exchange(pairs_, {})));
    }
    config::SettingsDoc take() { return std::move(document_); }

private:
    config::SettingsDoc document_;
    std::string name_;
    std::vector<config::SettingsSection::Pair> pairs_;
};

// Writes the document's text from the entries' pairs made ready once, and keeps the first
// value XML does not admit, in document order, as saving the document would report it.
// Names never fail: the keys are fixed and the sections are named by numbers.
class TextSink {
public:
    explicit TextSink(std::string buffer) : writer_("Settings", std::move(buffer)) {}
    void open_section(std::string name) {
        writer_.open_section(name);
        name_ = std::move(name);
    }
    void add_entry(const RowFacts& fact, std::size_t number) {
        writer_.add_numbered(fact.numbered, number);
        if (fact.writable || refusal_) return;
        const std::string suffix = std::to_string(number);
        for (const auto& [key, value] : fact.values) {
            if (auto checked = config::SettingsWriter::check_value(name_, numbered(key, suffix), value); !checked) {
                refusal_ = std::move(checked.error());
                return;
            }
        }
    }
    void close_section() { writer_.close_section(); }
    config::ConfigResult<std::string> take() && {
        if (refusal_) return fail(std::move(*refusal_));
        return std::move(writer_).finish();
    }

private:
    config::SettingsWriter writer_;
    std::string name_;
    std::optional<config::ConfigError> refusal_;
};

std::vector<std::string> day_path(const ExportGroup& group, std::string_view fallback_folder, const domain::Date& day) {
    std::vector<std::string> path = {"Data"};
    const std::string& folder = group.name.empty() ? std::string(fallback_folder) : group.name;
    if (!folder.empty()) path.push_back(folder);
    path.push_back("ADVBanner");
    path.push_back(fmt::format("{:04}", day.year));
    path.push_back(compact_date(day) + ".xml");
    return path;
}

// Calls `visit` with the path and the sorted, spread entries of each group's days in turn,
// from `first_day` to the latest end of a period, at most kMaxDays days, until it gives false.
template <class Day>
void for_each_day(std::span<const ExportGroup> groups, std::span<const CommercialScheduleRecord> rows,
                  std::string_view fallback_folder, const domain::Date& first_day, const std::vector<RowFacts>& facts,
                  Day visit) {
    if (groups.empty()) return;
    domain::Date last_day = first_day;
    for (const CommercialScheduleRecord& row : rows)
        if (row.end) last_day = std::max(last_day, date_of(*row.end));
    const std::int64_t day_count =
        std::min(kMaxDays, domain::day_number(last_day) - domain::day_number(first_day) + 1);

    for (const ExportGroup& group : groups) {
        std::vector<bool> in_group(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            in_group[i] = rows[i].channel.empty() || std::find(group.channels.begin(), group.channels.end(),
                                                               rows[i].channel) != group.channels.end();
        for (std::int64_t offset = 0; offset < day_count; ++offset) {
            const domain::Date day = domain::add_days(first_day, offset);
            std::vector<ScheduleEntry> entries = day_entries(rows, facts, in_group, day);
            spread_categories(entries, facts);
            if (!visit(day_path(group, fallback_folder, day), std::span<const ScheduleEntry>(entries))) return;
        }
    }
}

}  // namespace

}  // namespace schedule_documents

void write_crops(config::SettingsSection& section, const CommercialScheduleRecord& row, std::string_view suffix) {
    for (const auto& [key, crop] : schedule_documents::crops_of(row))
        if (crop != 0) section.set(schedule_documents::numbered(key, suffix), std::to_string(crop));
}

config::SettingsDoc write_schedule_rows(std::span<const CommercialScheduleRecord> rows, std::string_view channel) {
    using namespace schedule_documents;
    config::SettingsDoc document;
    for (const CommercialScheduleRecord& row : rows) {
        if (!domain::equals_ascii_ci(row.channel, channel)) continue;
        config::SettingsSection section("row" + std::to_string(document.sections().size()));
        section.set("datestart", row.start ? compact_date(date_of(*row.start)) : std::string());
        section.set("dateend", row.end ? compact_date(date_of(*row.end)) : std::string());
        section.set("time", row.times);
        section.set("days", row.days);
        if (row.priority != 0) section.set("priority", std::to_string(row.priority));
        section.set("DesAdvCategory", row.group_name);
        section.set("idArea", std::to_string(channel_number(row.channel)));
        section.set("certificate", certificate(row));
        section.set("title", row.title);
        section.set("customer", row.artist);
        section.set("code", row.code);
        section.set("file", row.filename);
        if (!row.file_audio.empty()) section.set("fileaudio", row.file_audio);
        section.set("markin", std::to_string(row.mark_in));
        section.set("markout", std::to_string(row.mark_out));
        section.set("source", row.source);
        section.set("ModifyDate", row.modify_date);
        section.set("Image", row.image);
        if (row.volume != 0) section.set("Volume", std::to_string(row.volume));
        section.set("CopyR1", row.copy_r[0]);
        for (std::size_t i = 1; i <= 3; ++i)
            if (const std::int64_t number = db::vbcompat::truncated_val(row.copy_r[i]); number != 0)
                section.set(fmt::format("CopyR{}", i + 1), std::to_string(number));
        section.set("CopyR5", row.copy_r[4]);
        section.set("ForceField", std::to_string(row.force_field));
        if (row.ignore_mark != 0) section.set("IgnoreMark", std::to_string(row.ignore_mark));
        section.set("MediaExist", row.media_exist ? "1" : "0");
        section.set("audiochannel", row.audio_channel);
        section.set("audioprofile", row.audio_profile);
        write_crops(section, row, "");
        document.add_section(std::move(section));
    }
    return document;
}

std::vector<DayScheduleFile> write_day_schedule(std::span<const ExportGroup> groups,
                                                std::span<const CommercialScheduleRecord> rows,
                                                std::string_view fallback_folder, domain::Date first_day) {
    using namespace schedule_documents;
    const std::vector<RowFacts> facts = row_facts(rows, false);
    std::vector<DayScheduleFile> files;
    for_each_day(groups, rows, fallback_folder, first_day, facts,
                 [&](std::vector<std::string> path, std::span<const ScheduleEntry> entries) {
                     DayScheduleFile file{std::move(path), std::nullopt};
                     if (!entries.empty()) {
                         DocumentSink sink;
                         lay_out_day(entries, facts, sink);
                         file.document = sink.take();
                     }
                     files.push_back(std::move(file));
                     return true;
                 });
    return files;
}

void write_day_schedule_text(std::span<const ExportGroup> groups, std::span<const CommercialScheduleRecord> rows,
                             std::string_view fallback_folder, domain::Date first_day,
                             const std::function<bool(const DayScheduleText&)>& write) {
    using namespace schedule_documents;
    const std::vector<RowFacts> facts = row_facts(rows, true);
    std::string buffer;
    for_each_day(groups, rows, fallback_folder, first_day, facts,
                 [&](std::vector<std::string> path, std::span<const ScheduleEntry> entries) {
                     DayScheduleText file{std::move(path), std::nullopt};
                     if (!entries.empty()) {
                         TextSink sink(std::move(buffer));
                         lay_out_day(entries, facts, sink);
                         file.text = std::move(sink).take();
                     }
                     if (!write(file)) return false;
                     if (file.text && *file.text) buffer = std::move(**file.text);
                     return true;
                 });
}

}  // namespace nuv::catalog::commsched

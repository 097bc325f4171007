#include "generate/history/load_candidates.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/plan_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nuv::generate {

const SharedRow& empty_row() {
    static const SharedRow empty = std::make_shared<const StoredRow>();
    return empty;
}

namespace history {

namespace {

// The element tables whose plays are read, in the order their plays are read.
constexpr std::array<std::string_view, 6> kElementTables = {"songs",    "clips",     "programs",
                                                            "voiceover", "announces", "dcp"};

// A play on a day other than the generated one keeps at most this many plays per element:
// the latest count, the older ones change no check.
constexpr std::size_t kPlaysKept = 12;

// An Assumed play lies about five years back, spread over one day by the draw.
constexpr std::int64_t kAssumedDaysBack = 1825;
constexpr std::uint64_t kAssumedSpreadSeconds = 86'399;

// The candidates of one element table: their ids in first-seen order and, per id, the row of
// the last set that holds it.
struct TableCandidates {
    std::vector<std::int64_t> ids;
    std::unordered_map<std::int64_t, SharedRow> rows;
};

using Candidates = std::map<std::string_view, TableCandidates>;  // by table, in byte order

std::optional<std::string_view> element_table(std::string_view table) {
    for (const std::string_view name : kElementTables)
        if (domain::equals_ascii_ci(table, name)) return name;
    return std::nullopt;
}

Candidates candidate_ids(const GenerationPlan& plan) {
    Candidates candidates;
    for (const CandidateSet& set : plan.candidate_sets) {
        const auto table = element_table(set.table);
        if (!table) continue;
        TableCandidates& listed = candidates[*table];
        // A set whose rows each have an id of their own lists them in the rows' order.
        const bool ids_by_row = set.ids.size() == set.rows.size();
        for (std::size_t i = 0; i < set.rows.size(); ++i) {
            const SharedRow& row = set.rows[i];
            const std::int64_t id = ids_by_row ? set.ids[i] : row_int(*row, "id");
            const auto [found, added] = listed.rows.insert_or_assign(id, row);
            if (added) listed.ids.push_back(id);
        }
    }
    std::erase_if(candidates, [](const auto& entry) { return entry.second.ids.empty(); });
    return candidates;
}

std::int64_t day_offset(const domain::Date& date, const domain::Date& generated) {
    return domain::day_number(date) - domain::day_number(generated);
}

// The rows of one table's played elements, each element's row one for the run: a
// candidate's is the plan's, read moments before; the others' are read once, after the
// table's plays, for all their plays. Reading each play joined with its element's row would
// carry a row of fifty columns for each of a year's plays.
class PlayedRows {
public:
    // The table's candidates; none when the plan holds none of its rows.
    explicit PlayedRows(const TableCandidates* candidates) : candidates_(candidates) {}

    // Appends the plays of records read without their elements' rows.
    void append(std::vector<HistoryEntry>& plays, const domain::Date& generated, std::string_view table,
                std::vector<catalog::HistoryRecord>&& records, PlaySource source) {
        // Room grows by doubling at least: a dozen reads each reserving just what they add
        // would move every play read before them each time.
        if (const std::size_t needed = plays.size() + records.size(); needed > plays.capacity())
            plays.reserve(std::max(needed, 2 * plays.capacity()));
        for (catalog::HistoryRecord& record : records) {
            const std::size_t index = plays.size();
            HistoryEntry& play = plays.emplace_back();
            play.table = std::string(table);
            play.row = row_of(record.h_id, index);
            play.id = record.h_id;
            play.time_ms = record.h_runtime;
            play.day_offset = day_offset(record.h_date, generated);
            play.segment = record.h_segment;
            play.duration_ms = record.h_duration;
            play.date = record.h_date;
            play.start_at = record.h_startat;
            play.source = source;
        }
    }

    // Reads the rows of the played elements the plan does not hold and gives them to their
    // plays; an element that is gone keeps the empty row.
    Result<void, GenerateError> read_others(catalog::GenerationData& catalog, std::string_view table,
                                            std::vector<HistoryEntry>& plays) {
        if (unread_.empty()) return {};
        std::vector<catalog::ElementRow> rows = NUV_TRY(catalog.elements_by_id(table, unread_));
        std::unordered_map<std::int64_t, SharedRow> read;
        for (catalog::ElementRow& row : rows) {
            auto shared = std::make_shared<const StoredRow>(std::move(row));
            const std::int64_t id = row_int(*shared, "id");
            read.try_emplace(id, std::move(shared));
        }
        for (const std::size_t index : waiting_) {
            HistoryEntry& play = plays[index];
            if (const auto found = read.find(play.id); found != read.end()) play.row = found->second;
        }
        return {};
    }

private:
    // A candidate's row, or the empty row until read_others reads the element's.
    SharedRow row_of(std::int64_t id, std::size_t play) {
        if (candidates_)
            if (const auto found = candidates_->rows.find(id); found != candidates_->rows.end()) return found->second;
        if (asked_.insert(id).second) unread_.push_back(id);
        waiting_.push_back(play);
        return empty_row();
    }

    const TableCandidates* candidates_;
    std::unordered_set<std::int64_t> asked_;
    std::vector<std::int64_t> unread_;
    std::vector<std::size_t> waiting_;  // the plays (by index) whose rows read_others gives
};

// A date as one number in the dates' order.
std::int64_t date_key(const domain::Date& date) {
    return std::int64_t{date.year} * 65'536 + std::int64_t{date.month} * 256 + date.day;
}

// The plays in the order of their keys, equal keys in their order. Each play's key is worked
// out once and sorted with its position: a year's plays are many, and a comparison in place
// would read two plays scattered over memory. Each play is then moved once.
template <class KeyOf>
void stable_sort_plays(std::vector<HistoryEntry>& plays, KeyOf key_of) {
    using Key = decltype(key_of(plays.front()));
    std::vector<std::pair<Key, std::uint32_t>> order;
    order.reserve(plays.size());
    for (std::size_t i = 0; i < plays.size(); ++i) order.emplace_back(key_of(plays[i]), static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end());
    std::vector<HistoryEntry> sorted;
    sorted.reserve(plays.size());
    for (const auto& [key, i] : order) sorted.push_back(std::move(plays[i]));
    plays = std::move(sorted);
}

// The twelve latest plays of each element; plays on later days, future playlists included,
// are the later ones. Leaves the plays in (table, id, latest first) order.
void keep_latest_plays(std::vector<HistoryEntry>& plays) {
    // The plays' tables (a handful) numbered in their byte order.
    std::vector<std::string_view> tables;
    for (const HistoryEntry& play : plays)
        if (std::find(tables.begin(), tables.end(), play.table) == tables.end()) tables.push_back(play.table);
    std::sort(tables.begin(), tables.end());
    const auto table_number = [&](const std::string& table) {
        return std::lower_bound(tables.begin(), tables.end(), table) - tables.begin();
    };
    // Latest first: ~x orders as -x does, without overflow.
    stable_sort_plays(plays, [&](const HistoryEntry& play) {
        return std::tuple(table_number(play.table), play.id, ~date_key(play.date), ~play.time_ms);
    });
    std::size_t kept = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < plays.size(); ++i) {
        const bool same_element = i > 0 && plays[i].table == plays[kept - 1].table && plays[i].id == plays[kept - 1].id;
        count = same_element ? count + 1 : 1;
        if (count > kPlaysKept) continue;
        if (kept != i) plays[kept] = std::move(plays[i]);
        ++kept;
    }
    plays.erase(plays.begin() + static_cast<std::ptrdiff_t>(kept), plays.end());
}

// The stand-in play of a candidate without plays: its latest recorded start or LastPlay, else
// one invented about five years back.
HistoryEntry stand_in_play(std::string_view table, std::int64_t id, const SharedRow& row,
                           const catalog::LastPlayInfo* info, const domain::Date& generated,
                           const domain::DateTime& now, RandomState& random) {
    HistoryEntry play;
    play.table = std::string(table);
    play.row = row;
    play.id = id;
    std::optional<domain::DateTime> taken;
    if (info) taken = info->latest ? info->latest : info->last_play;
    // A zero date (0000-00-00 read as year 0 or 1) is no play.
    if (taken && taken->year < 2) taken.reset();
    if (taken) {
        play.source = PlaySource::LastPlay;
        play.date = {taken->year, taken->month, taken->day};
        play.time_ms = (std::int64_t{taken->hour} * 3600 + taken->minute * 60 + taken->second) * 1000;
    } else {
        play.source = PlaySource::Assumed;
        play.date = assumed_play_date(now, random.next());
    }
    play.day_offset = day_offset(play.date, generated);
    return play;
}

template <class T>
bool push_unique(std::vector<T>& list, T item) {
    if (std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(std::move(item));
    return true;
}

bool has_link_named(const std::vector<ArtistLink>& links, std::string_view name) {
    return std::any_of(links.begin(), links.end(), [&](const ArtistLink& link) { return link.name == name; });
}

// The songs' artist links the rules read: each song's own artists, then its artist text when
// none of them has that name. A song without artists of its own has no links. The artist
// text is read only for the songs with links: a few among the candidates' tens of thousands.
Result<void, GenerateError> load_song_artists(catalog::DailyPlaylists& playlists, catalog::GenerationData& catalog, const Candidates& candidates,
                                              std::span<const catalog::DailyRow> day_rows,
                                              CandidateHistory& history) {
    const auto listed = candidates.find("songs");
    const TableCandidates* songs_listed = listed == candidates.end() ? nullptr : &listed->second;
    const auto is_candidate = [&](std::int64_t song) { return songs_listed && songs_listed->rows.contains(song); };
    std::vector<std::int64_t> songs;
    if (songs_listed) songs = songs_listed->ids;
    // The day's other songs are few; their artist texts are read apart.
    std::unordered_set<std::int64_t> other_day_songs;
    std::vector<std::int64_t> day_songs;
    for (const catalog::DailyRow& row : day_rows)
        if (row.table_element.is("songs") &&
            !is_candidate(row.id_element) && other_day_songs.insert(row.id_element).second)
            day_songs.push_back(row.id_element);
    songs.insert(songs.end(), day_songs.begin(), day_songs.end());
    std::unordered_map<std::int64_t, std::string> day_artist_texts;
    if (!day_songs.empty()) {
        const std::vector<catalog::RowMap> rows = NUV_TRY(playlists.rows_by_column("songs", "ID", day_songs));
        for (const catalog::RowMap& row : rows)
            day_artist_texts.insert_or_assign(catalog::row_int(row, "id"), catalog::row_text(row, "artist"));
    }
    const std::vector<catalog::SongArtist> pairs = NUV_TRY(catalog.song_artists(songs));

    std::map<std::int64_t, std::vector<ArtistLink>>& links = history.song_artist_links;
    for (const catalog::SongArtist& pair : pairs) {
        std::vector<ArtistLink>& list = links[pair.song];
        std::string name = domain::to_lower_unicode(pair.artist);
        if (!has_link_named(list, name)) list.push_back({std::move(name), 0});
    }
    // Each song's own list, whatever the order of the songs.
    for (auto& [song, list] : links) {
        std::string text;
        if (is_candidate(song)) {
            text = row_text(*songs_listed->rows.at(song), "artist");
        } else if (const auto day_text = day_artist_texts.find(song); day_text != day_artist_texts.end()) {
            text = day_text->second;
        } else {
            continue;  // a day song whose row is gone has no artist text
        }
        std::string name = domain::to_lower_unicode(text);
        if (!has_link_named(list, name)) list.push_back({std::move(name), song});
    }
    return {};
}

// Every artist of an artist packet, with all the artists of its packets.
Result<void, GenerateError> load_artist_packets(catalog::GenerationData& catalog,
                                                const catalog::ChannelRefSummary& summary,
                                                CandidateHistory& history) {
    std::vector<std::string> codes = {std::string()};
    if (std::string songs_code = catalog::ref_channel_code(summary, "songs"); !songs_code.empty())
        codes.push_back(std::move(songs_code));
    const std::vector<catalog::ArtistPacketRow> rows = NUV_TRY(catalog.artist_packets(codes));
    std::map<std::string, std::vector<std::string>> groups;  // by artist, in byte order
    for (const catalog::ArtistPacketRow& row : rows)
        if (!row.value.empty())
            push_unique(groups[domain::to_lower_unicode(row.artist)], domain::to_lower_unicode(row.value));
    for (const auto& [artist, values] : groups) {
        std::vector<std::string> group = {artist};
        group.insert(group.end(), values.begin(), values.end());
        for (const std::string& name : group) {
            std::vector<std::string>& list = history.artist_packets[name];
            for (const std::string& other : group) push_unique(list, other);
        }
    }
    return {};
}

// Every song of a song packet, with its companions, and the heads of packets that share songs.
Result<void, GenerateError> load_song_packets(catalog::GenerationData& catalog,
                                              const catalog::ChannelRefSummary& summary,
                                              CandidateHistory& history) {
    const std::vector<catalog::SongPacketRow> rows =
        NUV_TRY(catalog.song_packets(catalog::ref_channel_codes(summary, "songs")));
    struct Packet {
        std::int64_t head = 0;
        std::string title;
        std::vector<std::pair<std::int64_t, std::string>> members;
    };
    std::vector<Packet> packets;
    std::unordered_map<std::int64_t, std::size_t> packet_of_head;
    for (const catalog::SongPacketRow& row : rows) {
        if (row.id_song_origin <= 0) continue;
        auto [found, added] = packet_of_head.try_emplace(row.id_song_origin, packets.size());
        if (added) packets.push_back({row.id_song_origin, domain::to_lower_unicode(row.title), {}});
        Packet& packet = packets[found->second];
        const bool member = std::any_of(packet.members.begin(), packet.members.end(),
                                        [&](const auto& m) { return m.first == row.id_song_similar; });
        if (!member) packet.members.emplace_back(row.id_song_similar, domain::to_lower_unicode(row.value));
    }

    std::map<std::int64_t, SongPacketNode>& nodes = history.song_packets;
    std::vector<std::int64_t> created;
    const auto relates = [](const SongPacketNode& node, std::int64_t id) {
        return std::any_of(node.related.begin(), node.related.end(), [&](const auto& r) { return r.first == id; });
    };
    for (const Packet& packet : packets) {
        std::vector<std::pair<std::int64_t, const std::string*>> songs = {{packet.head, &packet.title}};
        for (const auto& [id, name] : packet.members) songs.emplace_back(id, &name);
        for (const auto& [song, name] : songs) {
            auto [found, added] = nodes.try_emplace(song);
            SongPacketNode& node = found->second;
            if (added) {
                node.song = song;
                created.push_back(song);
            }
            const bool head = song == packet.head;
            node.name = *name;
            for (const auto& member : packet.members)
                if (member.first != song) push_unique(node.related, member);
            node.is_head = head;
            if (!head && !relates(node, packet.head)) node.related.emplace_back(packet.head, packet.title);
        }
    }
    for (const std::int64_t m : created) {
        SongPacketNode& head = nodes.at(m);
        if (!head.is_head) continue;
        for (const std::int64_t t : created) {
            if (t == m) continue;
            const SongPacketNode& other = nodes.at(t);
            if (!other.is_head) continue;
            const bool share = std::any_of(head.related.begin(), head.related.end(),
                                           [&](const auto& r) { return relates(other, r.first); });
            if (share && !relates(head, t)) head.related.emplace_back(t, other.name);
        }
    }
    return {};
}

}  // namespace

std::int64_t look_back_days(const GenerationPlan& plan) {
    std::int64_t days = 90;
    for (const auto& [id, rule] : plan.rules)
        for (const RuleConstraint& constraint : rule.constraints) {
            const std::optional<RuleType> type = rule_type_of(constraint.rule_type);
            if (type == RuleType::MinimumSeparation && constraint.distance_type == 1)
                days = std::max(days, constraint.max_days);
            if (type == RuleType::Offset && constraint.distance_type == 1) days = std::max(days, constraint.max_number);
            if (type == RuleType::Offset && constraint.distance_type == 2) days = std::max(days, constraint.max_days);
        }
    return days;
}

domain::Date assumed_play_date(const domain::DateTime& now, std::uint64_t draw) {
    const auto offset = static_cast<std::int64_t>(draw % kAssumedSpreadSeconds);
    const std::int64_t second_of_day = std::int64_t{now.hour} * 3600 + now.minute * 60 + now.second;
    const domain::Date today{now.year, now.month, now.day};
    return domain::add_days(today, (second_of_day + offset) / 86'400 - kAssumedDaysBack);
}

}  // namespace history

Result<CandidateHistory, GenerateError> load_candidates(catalog::DailyPlaylists& playlists,
                                                        catalog::GenerationData& catalog,
                                                        const GenerationPlan& plan,
                                                        std::span<const catalog::DailyRow> day_rows,
                                                        const domain::DateTime& now, RandomState& random) {
    using namespace history;
    CandidateHistory history;
    const std::string& channel = plan.channel.acronym;
    const domain::Date& generated = plan.date;
    history.last_transmitted = NUV_TRY(catalog.last_transmitted(channel));
    const catalog::AiredPoint& last = history.last_transmitted;

    history.look_back_days = look_back_days(plan);
    const domain::Date from = domain::add_days(generated, domain::sat_neg(history.look_back_days));
    const domain::Date to = domain::add_days(generated, history.look_back_days);

    const Candidates candidates = candidate_ids(plan);
    const auto has_candidates = [&](std::string_view table) { return candidates.contains(table); };
    const bool only_songs_or_less = !has_candidates("clips") && !has_candidates("voiceover") &&
                                    !has_candidates("programs") && !has_candidates("dcp");
    std::vector<HistoryEntry>& plays = history.plays;
    for (const std::string_view table : kElementTables) {
        const auto listed = candidates.find(table);
        const bool candidates_here = listed != candidates.end();
        const bool aired_songs_anyway = table == "songs" && only_songs_or_less;
        if (!candidates_here && !aired_songs_anyway) continue;
        PlayedRows rows(candidates_here ? &listed->second : nullptr);
        constexpr catalog::PlayElements kAlone = catalog::PlayElements::Omitted;
        if (last.day) {
            const domain::Date first = std::min(from, *last.day);
            rows.append(plays, generated, table,
                        NUV_TRY(catalog.transmitted_history(table, channel, first, *last.day, kAlone)),
                        PlaySource::Transmitted);
        }
        if (candidates_here)
            rows.append(plays, generated, table,
                        NUV_TRY(catalog.scheduled_history(table, channel, from, to, generated, last, kAlone)),
                        PlaySource::Scheduled);
        NUV_TRY(rows.read_others(catalog, table, plays));
    }

    keep_latest_plays(plays);

    // The day's stored rows that the run does not keep are about to be replaced: their plays
    // would make the rules refuse elements because of rows that are deleted when the day is
    // saved. The day's own plays are the day's rows, which the checks read in place.
    catalog::ReplacedDay replaced{generated, {}};
    for (const catalog::DailyRow& row : day_rows)
        if (row.id > 0) replaced.kept_ids.push_back(row.id);

    std::map<std::string, std::unordered_set<std::int64_t>, std::less<>> played;  // by table
    for (const HistoryEntry& play : plays) played[play.table].insert(play.id);
    for (const auto& [table, listed] : candidates) {
        const auto played_here = played.find(table);
        std::vector<std::int64_t> missing;
        for (const std::int64_t id : listed.ids)
            if (played_here == played.end() || !played_here->second.contains(id)) missing.push_back(id);
        if (missing.empty()) continue;
        const std::map<std::int64_t, catalog::LastPlayInfo> known =
            NUV_TRY(catalog.last_plays(table, channel, missing, last, replaced));
        for (const std::int64_t id : missing) {
            const auto info = known.find(id);
            plays.push_back(stand_in_play(table, id, listed.rows.at(id), info == known.end() ? nullptr : &info->second,
                                          generated, now, random));
        }
    }

    stable_sort_plays(plays, [](const HistoryEntry& play) { return std::pair(date_key(play.date), play.time_ms); });

    const catalog::ChannelRefSummary summary = plan::channel_summary(plan.channel);
    NUV_TRY(load_song_artists(playlists, catalog, candidates, day_rows, history));
    NUV_TRY(load_artist_packets(catalog, summary, history));
    NUV_TRY(load_song_packets(catalog, summary, history));
    return history;
}

}  // namespace nuv::generate

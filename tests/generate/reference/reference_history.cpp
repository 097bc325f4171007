/*
 * Builds the play history a run's rules look at: the recorded plays of the candidate elements, one
 * made-up or looked-up play for candidates without any, and the links between songs, artists and
 * packets. The candidates are first gathered by table into `ids` and `candidate_row`, and these
 * decide which plays, artists and songs are asked of the catalog afterwards. Plays are cut to the
 * latest of each element before the gaps are filled, and sorted by time only at the end. The
 * caller's random state moves on as gaps are filled, so the order in which tables and ids are
 * walked is part of the result. A failing catalog call ends the load with its error.
 */
#include "generate/reference/reference_history.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/tables/row_readers.hpp"
#include "domain/date.hpp"
#include "domain/text.hpp"
#include "generate/reference/reference_readings.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::generate::reference {
namespace {

// The order here is the order in which plays are read, and these spellings are the ones used as
// keys. Candidate sets are matched to them without regard to case.
constexpr std::string_view kTables[] = {"songs", "clips", "programs", "voiceover", "announces", "dcp"};

template <class T>
bool has(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Negative for plays before the generated day: a play two days earlier gives -2.
std::int64_t offset_of(const domain::Date& date, const domain::Date& generated) {
    return domain::day_number(date) - domain::day_number(generated);
}

// A record whose element is absent gets the empty row, so `row` is set in every entry.
HistoryEntry entry_of(std::string_view table, const catalog::HistoryRecord& record, const domain::Date& generated,
                      PlaySource source) {
    HistoryEntry e;
    e.table = std::string(table);
    e.row = record.element ? make_row(record.element.to_map()) : empty_row();
    e.id = record.h_id;
    e.time_ms = record.h_runtime;
    e.day_offset = offset_of(record.h_date, generated);
    e.segment = record.h_segment;
    e.duration_ms = record.h_duration;
    e.date = record.h_date;
    e.start_at = record.h_startat;
    e.source = source;
    return e;
}

// One xorshift64* step. The multiplication shapes only the returned number, not the stored state.
// A state of 0 would stay 0 and return 0 for good.
std::uint64_t draw(std::uint64_t& x) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 2685821657736338717ULL;
}

// The look-back: rule values are stored numbers of any size; the window's dates stop at the
// storable dates instead of wrapping (add_days holds them there).
std::int64_t look_back(const GenerationPlan& plan) {
    // 90 is a floor: a rule asking for 30 days leaves the window at 90, one asking for 120 widens
    // it to 120.
    std::int64_t days = 90;
    for (const auto& [id, rule] : plan.rules)
        for (const RuleConstraint& c : rule.constraints) {
            if (c.rule_type == 0 && c.distance_type == 1) days = std::max(days, c.max_days);
            // For this pair of types the width is taken from max_number, not from max_days as in
            // the two other cases.
            if (c.rule_type == 1 && c.distance_type == 1) days = std::max(days, c.max_number);
            if (c.rule_type == 1 && c.distance_type == 2) days = std::max(days, c.max_days);
        }
    return days;
}

// Cuts after the first underscore: "x_songs" gives "songs", "x_y_songs" gives "y_songs", and a
// text without an underscore comes back whole.
std::string table_word(std::string_view text) {
    const std::size_t at = text.find('_');
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

}  // namespace

Result<CandidateHistory, GenerateError> load_candidates(catalog::DailyPlaylists& playlists,
                                                        catalog::GenerationData& catalog,
                                                        const GenerationPlan& plan,
                                                        std::span<const catalog::DailyRow> day_rows,
                                                        const domain::DateTime& now, std::uint64_t& random,
                                                        LastPlaysBy last_plays_by) {
    CandidateHistory h;
    const std::string& channel = plan.channel.acronym;
    const domain::Date& generated = plan.date;
    // The last transmitted row.
    h.last_transmitted = NUV_TRY(catalog.last_transmitted(channel));
    const catalog::AiredPoint& last = h.last_transmitted;
    // The look-back window.
    h.look_back_days = look_back(plan);
    // Negating INT64_MIN would overflow, hence the separate case. With the floor of 90 days the
    // window runs from 90 days before the generated day to 90 days after it.
    const domain::Date from =
        domain::add_days(generated, h.look_back_days == INT64_MIN ? INT64_MAX : -h.look_back_days);
    const domain::Date to = domain::add_days(generated, h.look_back_days);
    // The candidates, by table, each once, the later row kept.
    std::map<std::string, std::vector<std::int64_t>> ids;
    std::map<std::pair<std::string, std::int64_t>, catalog::RowMap> candidate_row;  // also: the ids met
    for (const CandidateSet& set : plan.candidate_sets) {
        std::string table;
        for (std::string_view t : kTables)
            if (domain::equals_ascii_ci(set.table, t)) table = std::string(t);
        // Sets of a table outside kTables add no candidates and so no plays.
        if (table.empty()) continue;
        for (const ElementRow& row : set.rows) {
            catalog::RowMap map = row->to_map();
            const std::int64_t id = catalog::row_int(map, "id");
            // This test has to come before the assignment below, which creates the key; the other
            // way round no id would be listed. The id keeps the place of its first meeting while
            // its row is replaced by later ones.
            if (!candidate_row.contains({table, id})) ids[table].push_back(id);
            candidate_row[{table, id}] = std::move(map);
        }
    }
    std::erase_if(ids, [](const auto& entry) { return entry.second.empty(); });
    // The recorded plays, table by table.
    std::vector<HistoryEntry> plays;
    // Announces do not count here: a run whose candidates are announces alone still reads the
    // transmitted plays of songs in the branch below.
    const bool other_tables = ids.contains("clips") || ids.contains("voiceover") || ids.contains("programs") ||
                              ids.contains("dcp");
    for (std::string_view table : kTables) {
        if (ids.contains(std::string(table))) {
            // Without a last transmitted day there is no transmitted history to ask for; the
            // scheduled plays are read either way.
            if (last.day) {
                // Keeps the range from running backwards when the last transmission is older than
                // the window: with a window from 10 May and a last day of 1 May, the range is 1
                // May alone.
                const domain::Date first = std::min(from, *last.day);
                for (const catalog::HistoryRecord& r : NUV_TRY(catalog.transmitted_history(table, channel, first, *last.day, catalog::PlayElements::Joined)))
                    plays.push_back(entry_of(table, r, generated, PlaySource::Transmitted));
            }
            for (const catalog::HistoryRecord& r :
                 NUV_TRY(catalog.scheduled_history(table, channel, from, to, generated, last, catalog::PlayElements::Joined)))
                plays.push_back(entry_of(table, r, generated, PlaySource::Scheduled));
        } else if (table == "songs" && !other_tables && last.day) {
            const domain::Date first = std::min(from, *last.day);
            for (const catalog::HistoryRecord& r : NUV_TRY(catalog.transmitted_history(table, channel, first, *last.day, catalog::PlayElements::Joined)))
                plays.push_back(entry_of(table, r, generated, PlaySource::Transmitted));
        }
    }
    // The twelve latest plays of each element.
    std::vector<std::size_t> order(plays.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions instead of entries, newest play first within an element. Being stable, it
    // leaves plays of the same date and time in reading order, transmitted before scheduled.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const HistoryEntry& x = plays[a];
        const HistoryEntry& y = plays[b];
        if (x.table != y.table) return x.table < y.table;
        if (x.id != y.id) return x.id < y.id;
        if (x.date != y.date) return x.date > y.date;
        return x.time_ms > y.time_ms;
    });
    std::vector<HistoryEntry> kept;
    std::map<std::pair<std::string, std::int64_t>, int> count;
    // Since the newest come first, counting up to twelve keeps the latest: of 15 plays the three
    // oldest are dropped.
    for (std::size_t i : order)
        if (++count[{plays[i].table, plays[i].id}] <= 12) kept.push_back(plays[i]);
    // Candidates never played, table names in byte order (the map's order); the plays of a candidate never played
    // are asked one element at a time.
    std::set<std::pair<std::string, std::int64_t>> played;
    // An element with any recorded play has at least one in `kept`, so the cut to twelve cannot
    // make it look unplayed.
    for (const HistoryEntry& p : kept) played.insert({p.table, p.id});
    for (const auto& [table, list] : ids) {
        std::vector<std::int64_t> missing;
        for (std::int64_t id : list)
            if (!played.contains({table, id})) missing.push_back(id);
        // Lives across the loop over the missing ids: filled once for the table in Table mode,
        // replaced for each id in Element mode.
        std::map<std::int64_t, catalog::LastPlayInfo> info;
        if (last_plays_by == LastPlaysBy::Table && !missing.empty())
            info = NUV_TRY(catalog.last_plays(table, channel, missing, last));
        for (std::int64_t id : missing) {
            if (last_plays_by == LastPlaysBy::Element) {
                const std::int64_t one[] = {id};
                info = NUV_TRY(catalog.last_plays(table, channel, one, last));
            }
            std::optional<domain::DateTime> taken;
            // `latest` wins over `last_play`; when both are empty, or the id has no answer,
            // `taken` stays empty.
            if (const auto i = info.find(id); i != info.end()) taken = i->second.latest ? i->second.latest : i->second.last_play;
            // A date in year 0 or 1 counts as no play and leads to an assumed one.
            if (taken && taken->year < 2) taken.reset();
            HistoryEntry e;
            e.table = table;
            e.row = make_row(candidate_row[{table, id}]);
            e.id = id;
            if (taken) {
                e.date = {taken->year, taken->month, taken->day};
                // Time of day in milliseconds: 14:30:15 gives 52215 seconds, so 52215000.
                e.time_ms = (taken->hour * 3600 + taken->minute * 60 + taken->second) * 1000;
                e.source = PlaySource::LastPlay;
            } else {
                // The offset lies between 0 and 86398 seconds. Drawing only in this branch
                // matters: an extra draw would shift every later random number of the run.
                const std::uint64_t offset = draw(random) % 86399;
                const std::int64_t seconds = now.hour * 3600 + now.minute * 60 + now.second + static_cast<std::int64_t>(offset);
                // The assumed play lies 1825 days back, or 1824 when the offset carries past
                // midnight. At 18:00:00 (64800 s) an offset of 30000 gives 94800, so 1824; an
                // offset of 10000 gives 74800, so 1825.
                e.date = domain::add_days({now.year, now.month, now.day}, seconds / 86400 - 1825);
                e.time_ms = 0;
                e.source = PlaySource::Assumed;
            }
            e.day_offset = offset_of(e.date, generated);
            kept.push_back(std::move(e));
        }
    }
    // All plays by date and time.
    std::stable_sort(kept.begin(), kept.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return std::pair(a.date, a.time_ms) < std::pair(b.date, b.time_ms);
    });
    h.plays = std::move(kept);
    // The songs and their artists.
    std::vector<std::int64_t> songs = ids.contains("songs") ? ids["songs"] : std::vector<std::int64_t>{};
    std::vector<std::int64_t> day_songs;
    std::set<std::int64_t> listed(songs.begin(), songs.end());
    for (const catalog::DailyRow& row : day_rows)
        if (domain::equals_ascii_ci(table_word(row.table_element.text()), "songs") && listed.insert(row.id_element).second) {
            songs.push_back(row.id_element);
            day_songs.push_back(row.id_element);
        }
    std::vector<std::pair<std::int64_t, std::string>> texts;  // song, artist text; later replaces
    std::map<std::int64_t, std::size_t> text_at;
    // A later text replaces the earlier one in place, so `texts` stays in the order in which the
    // songs were first met.
    auto set_text = [&](std::int64_t song, std::string text) {
        if (const auto at = text_at.find(song); at != text_at.end()) {
            texts[at->second].second = std::move(text);
            return;
        }
        text_at[song] = texts.size();
        texts.emplace_back(song, std::move(text));
    };
    // The candidates' rows are already in hand; only the songs known from the day's rows need a
    // query for their artist text.
    if (ids.contains("songs"))
        for (std::int64_t id : ids["songs"]) set_text(id, catalog::row_text(candidate_row[{"songs", id}], "artist"));
    if (!day_songs.empty())
        for (const catalog::RowMap& row : NUV_TRY(playlists.rows_by_column("songs", "ID", day_songs)))
            set_text(catalog::row_int(row, "id"), catalog::row_text(row, "artist"));
    const std::vector<catalog::SongArtist> pairs = NUV_TRY(catalog.song_artists(songs));
    std::vector<std::string> names;
    for (const catalog::SongArtist& p : pairs) names.push_back(domain::to_lower_unicode(p.artist));
    for (const auto& [s, t] : texts) names.push_back(domain::to_lower_unicode(t));
    std::erase(names, std::string{});
    // `unique` drops neighbours only, so the names must be sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> shared;
    for (const catalog::ArtistSongRow& r : NUV_TRY(catalog.songs_of_artists(names, history_channels(plan.channel, "songs")))) {
        auto& list = shared[domain::to_lower_unicode(r.sub)];
        if (!has(list, std::pair{r.artist, r.id})) list.emplace_back(r.artist, r.id);
    }
    auto has_name = [](const std::vector<ArtistLink>& list, const std::string& name) {
        for (const ArtistLink& l : list)
            if (l.name == name) return true;
        return false;
    };
    // Song 0 marks a link to one of the song's own artists. Songs without such a pair get no
    // entry, and the two passes below then skip them.
    for (const catalog::SongArtist& p : pairs) {
        auto& list = h.song_artist_links[p.song];
        const std::string name = domain::to_lower_unicode(p.artist);
        if (!has_name(list, name)) list.push_back({name, 0});
    }
    // The artist text joins under the song's own id unless an artist of that name is there. Song 7
    // with artist "Ann" and text "Ann & Bob" ends with {"ann", 0} and {"ann & bob", 7}.
    for (const auto& [s, t] : texts) {
        const auto list = h.song_artist_links.find(s);
        if (list == h.song_artist_links.end()) continue;
        const std::string name = domain::to_lower_unicode(t);
        if (!has_name(list->second, name)) list->second.push_back({name, s});
    }
    for (std::int64_t s : songs) {
        const auto list = h.song_artist_links.find(s);
        if (list == h.song_artist_links.end()) continue;
        std::vector<std::pair<std::string, std::int64_t>> all;
        // Only the links held at this point are looked up; those added below are not followed in
        // turn.
        const std::vector<ArtistLink> now_links = list->second;
        for (const ArtistLink& l : now_links)
            if (const auto found = shared.find(l.name); found != shared.end())
                all.insert(all.end(), found->second.begin(), found->second.end());
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& [artist, id] : all) {
            const std::string name = domain::to_lower_unicode(artist);
            bool there = false;
            for (const ArtistLink& l : list->second)
                if (l.name == name && (l.song == 0 || l.song == id)) there = true;
            if (!there) list->second.push_back({name, id});
        }
    }
    // The artist packets.
    std::vector<std::string> codes{""};
    const std::string own = serving_channel(plan.channel, "songs");
    if (own != codes[0]) codes.push_back(own);
    std::map<std::string, std::vector<std::string>> groups;
    for (const catalog::ArtistPacketRow& r : NUV_TRY(catalog.artist_packets(codes))) {
        if (r.value.empty()) continue;
        auto& group = groups[domain::to_lower_unicode(r.artist)];
        const std::string value = domain::to_lower_unicode(r.value);
        if (!has(group, value)) group.push_back(value);
    }
    // Every name of a group gets the whole group, itself included. Groups meet only in the names
    // they share: with a:{b} and c:{b}, b lists a, b and c, while a lists a and b, and c lists c
    // and b.
    for (const auto& [artist, values] : groups) {
        std::vector<std::string> g{artist};
        g.insert(g.end(), values.begin(), values.end());
        for (const std::string& n : g) {
            auto& list = h.artist_packets[n];
            for (const std::string& m : g)
                if (!has(list, m)) list.push_back(m);
        }
    }
    // The song packets.
    struct Packet {
        std::int64_t head;
        std::string title;
        std::vector<std::pair<std::int64_t, std::string>> members;
    };
    std::vector<Packet> packets;
    for (const catalog::SongPacketRow& r : NUV_TRY(catalog.song_packets(history_channels(plan.channel, "songs")))) {
        if (r.id_song_origin <= 0) continue;
        // Looked up afresh for each row, because adding a packet can move the vector and leave an
        // older pointer dangling.
        Packet* p = nullptr;
        for (Packet& q : packets)
            if (q.head == r.id_song_origin) p = &q;
        if (!p) p = &packets.emplace_back(Packet{r.id_song_origin, domain::to_lower_unicode(r.title), {}});
        bool there = false;
        for (const auto& m : p->members)
            if (m.first == r.id_song_similar) there = true;
        if (!there) p->members.emplace_back(r.id_song_similar, domain::to_lower_unicode(r.value));
    }
    // Songs in the order their nodes were made, which the last pass below follows.
    std::vector<std::int64_t> created;
    for (const Packet& p : packets) {
        std::vector<std::pair<std::int64_t, std::string>> songs_of{{p.head, p.title}};
        songs_of.insert(songs_of.end(), p.members.begin(), p.members.end());
        for (std::size_t i = 0; i < songs_of.size(); ++i) {
            const std::int64_t g = songs_of[i].first;
            if (!h.song_packets.contains(g)) {
                h.song_packets[g] = SongPacketNode{"", {}, g, false};
                created.push_back(g);
            }
            SongPacketNode& node = h.song_packets[g];
            const bool head = i == 0;
            // Name and head flag are overwritten by each packet the song is in, so the last packet
            // decides: a head that is a plain member of a later packet ends as not a head.
            node.name = songs_of[i].second;
            for (const auto& m : p.members)
                if (m.first != g && !has(node.related, m)) node.related.push_back(m);
            node.is_head = head;
            if (!head) {
                bool there = false;
                for (const auto& r : node.related)
                    if (r.first == p.head) there = true;
                if (!there) node.related.emplace_back(p.head, p.title);
            }
        }
    }
    // Links heads whose related songs overlap, once all packets have settled the head flags. The
    // lists grow during the pass, so a link added for one pair can make a later pair overlap; the
    // order of `created` therefore counts.
    for (std::int64_t m : created) {
        if (!h.song_packets[m].is_head) continue;
        for (std::int64_t t : created) {
            if (t == m || !h.song_packets[t].is_head) continue;
            SongPacketNode& node = h.song_packets[m];
            const SongPacketNode& other = h.song_packets[t];
            bool shares = false;
            for (const auto& a : node.related)
                for (const auto& b : other.related)
                    if (a.first == b.first) shares = true;
            bool there = false;
            for (const auto& r : node.related)
                if (r.first == t) there = true;
            if (shares && !there) node.related.emplace_back(t, other.name);
        }
    }
    return h;
}

CandidateHistory links_read_by_rules(CandidateHistory history) {
    // Entries stay even when all their links go. The id is copied into the capture because a
    // structured binding cannot be captured by its plain name before C++20.
    for (auto& [song, links] : history.song_artist_links)
        std::erase_if(links, [song = song](const ArtistLink& link) { return link.song != 0 && link.song != song; });
    return history;
}

}  // namespace nuv::generate::reference

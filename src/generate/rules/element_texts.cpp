/*
 * Works out the lower-case titles and artist names of elements for the rule checks and keeps them
 * for the run. element_texts derives them from a row and the candidate history, run_texts stores
 * them in the context, and play_candidate attaches the stored texts to a play. expanded_artists
 * starts from those texts, adds the names of each artist's packet and caches the result by
 * element.
 */
#include "generate/rules/element_texts.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace nuv::generate::rules {

namespace {

bool holds(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ASCII without capitals: what lowering leaves as it is.
bool is_lower_ascii(std::string_view text) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and pass as
    // ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z');
    });
}

}  // namespace

// A word of another length is no songs table: the length is asked first, as this is asked of
// every candidate.
bool is_songs_table(std::string_view table) {
    return table.size() == 5 && catalog::TableRef::named(table) == catalog::TableRef("songs");
}

// The row's own title comes first, even when empty. For a song, the related names of its packet
// follow as the history holds them, neither lowered nor checked for repeats.
std::vector<std::string> element_titles(const CandidateHistory& history, std::string_view table,
                                        const StoredRow& row, std::int64_t id) {
    std::vector<std::string> titles = {domain::to_lower_unicode(row.text("title"))};
    if (!is_songs_table(table)) return titles;
    if (const auto node = history.song_packets.find(id); node != history.song_packets.end())
        for (const auto& [song, name] : node->second.related) titles.push_back(name);
    return titles;
}

// A link with song 0 applies whatever the song, another only to its own: for id 12, links with
// song 0 or 12 count and one with 15 does not. Empty names are dropped at the end, so an element
// without artists gives an empty list.
std::vector<std::string> element_artists(const CandidateHistory& history, std::string_view table,
                                         const StoredRow& row, std::int64_t id) {
    std::vector<std::string> artists = {domain::to_lower_unicode(row.text("artist"))};
    if (is_songs_table(table))
        if (const auto links = history.song_artist_links.find(id); links != history.song_artist_links.end())
            for (const ArtistLink& link : links->second)
                if ((link.song == 0 || link.song == id) && !holds(artists, link.name)) artists.push_back(link.name);
    std::erase_if(artists, [](const std::string& name) { return name.empty(); });
    return artists;
}

ElementTexts element_texts(const CandidateHistory& history, std::string_view table, const StoredRow& row,
                           std::int64_t id) {
    return {element_titles(history, table, row, id), element_artists(history, table, row, id)};
}

// The name itself is always in the result. A packet that lists it is returned in its own order;
// otherwise the name goes first, so "Anna" with the packet bea, carl gives anna, bea, carl.
std::vector<std::string> artist_packet(const CandidateHistory& history, std::string_view name) {
    std::string lowered = domain::to_lower_unicode(name);
    const auto packet = history.artist_packets.find(lowered);
    if (packet == history.artist_packets.end()) return {std::move(lowered)};
    if (holds(packet->second, lowered)) return packet->second;
    std::vector<std::string> names = {std::move(lowered)};
    names.insert(names.end(), packet->second.begin(), packet->second.end());
    return names;
}

// The cache key is table and id, not the row, so the first call for an element settles its list
// for the whole context.
const std::vector<std::string>& expanded_artists(RuleContext& context, const Candidate& candidate) {
    ElementKey key{std::string(candidate.table), candidate.id};
    if (const auto cached = context.artist_cache.find(key); cached != context.artist_cache.end())
        return cached->second.list();
    // Most elements' artists are in no packet and written in lower-case ASCII already: their
    // list is then the run's texts' own, each name once, with nothing to lower or copy.
    if (candidate.texts && std::all_of(candidate.texts->artists.begin(), candidate.texts->artists.end(),
                                       [&](const std::string& artist) {
                                           // Both tests are needed for artist_packet to return
                                           // just this name: a capital or non-ASCII letter might
                                           // be changed by lowering, and a packet could add names.
                                           // An empty artist list passes too.
                                           return is_lower_ascii(artist) && !context.history.artist_packets.contains(artist);
                                       })) {
        ExpandedArtists own;
        own.same_as_texts = &candidate.texts->artists;
        return context.artist_cache.emplace(std::move(key), std::move(own)).first->second.list();
    }
    ElementTexts spare;
    const ElementTexts& texts = texts_of(context, candidate, spare);
    // Packets can overlap, so repeats are skipped: artists a and b, both with the packet a, b,
    // expand to a, b again, which equals the texts and needs no second copy.
    ExpandedArtists expanded;
    for (const std::string& artist : texts.artists)
        for (std::string& name : artist_packet(context.history, artist))
            if (!holds(expanded.names, name)) expanded.names.push_back(std::move(name));
    // The run's texts stay while the context does; texts worked out into `spare` do not.
    if (candidate.texts && expanded.names == candidate.texts->artists) {
        expanded.same_as_texts = &candidate.texts->artists;
        expanded.names.clear();
        expanded.names.shrink_to_fit();
    }
    return context.artist_cache.emplace(std::move(key), std::move(expanded)).first->second.list();
}

// The result may refer to `spare`, so the caller must keep that alive and not reuse it while the
// reference is in use. Without texts, the candidate's row must not be null.
const ElementTexts& texts_of(const RuleContext& context, const Candidate& candidate, ElementTexts& spare) {
    if (candidate.texts) return *candidate.texts;
    spare = element_texts(context.history, candidate.table, *candidate.row, candidate.id);
    return spare;
}

const ElementTexts& run_texts(RuleContext& context, std::string_view table, const StoredRow& row,
                              std::int64_t id) {
    // The key holds the row's address, not its content: the row must stay alive and unchanged
    // while the context is used, and an equal copy elsewhere gets its own entry.
    auto [texts, added] = context.texts.try_emplace(ElementRowKey{&row, id, std::string(table)});
    if (added) texts->second = element_texts(context.history, table, row, id);
    return texts->second;
}

Candidate play_candidate(RuleContext& context, const HistoryEntry& play) {
    // A play of the run's history keeps its texts by its place, so that the tests that walk
    // thousands of plays look none of them up again.
    const std::vector<HistoryEntry>& plays = context.history.plays;
    const HistoryEntry* const first = plays.data();
    // std::less orders even pointers into unrelated arrays, where a plain < promises nothing. A
    // play from outside the history fails this range test and goes through run_texts each time.
    if (!plays.empty() && std::less_equal<const HistoryEntry*>{}(first, &play) &&
        std::less<const HistoryEntry*>{}(&play, first + plays.size())) {
        // Slots follow positions, the third play using slot 2, so plays already seen must not be
        // reordered or replaced; appended ones only lengthen the list.
        if (context.play_texts.size() < plays.size()) context.play_texts.resize(plays.size(), nullptr);
        // A reference to the slot, so the assignment below fills it for the next call.
        const ElementTexts*& texts = context.play_texts[static_cast<std::size_t>(&play - first)];
        if (!texts) texts = &run_texts(context, play.table, *play.row, play.id);
        return {play.table, play.row.get(), play.id, texts};
    }
    return {play.table, play.row.get(), play.id, &run_texts(context, play.table, *play.row, play.id)};
}

}  // namespace nuv::generate::rules

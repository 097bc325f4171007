/*
 * Holds the fixed list of tables that a channel copy offers and works out what one channel may
 * choose from it. peer_channels_of goes over the channels for the possible sources, then over the
 * list for the tables, asking the caller's `present` about the database. The lookups hand out
 * views of the static list, so nothing is copied or freed.
 */
#include "catalog/chcopy/copy_tables.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog::chcopy {

namespace {

// Columns: table, caption, RefChannel setting, detail table with its key column, and whether
// events rows belong to it. The row order is the order of the offer, and a sixteenth row needs the
// array size raised.
constexpr std::array<CopyTable, 15> kCopyTables = {{
    {"properties", "Proprietà", "", std::nullopt, false},
    {"automation", "Automazioni", "", std::nullopt, true},
    {"clips", "Clip", "RefChannel_Clip", std::nullopt, true},
    {"dcp", "Cinema digitale", "RefChannel_Dcp", std::nullopt, true},
    {"commercials", "Pubblicità", "RefChannel_Commercials", CopyDetail{"commercials_scheduling", "IDCommercial"}, true},
    {"voiceover", "Voice over", "RefChannel_VO", std::nullopt, true},
    {"announces", "Annunci", "", std::nullopt, true},
    {"songs", "Canzoni", "RefChannel_Songs", CopyDetail{"songs_artist", "IDSong"}, true},
    {"programs", "Programmi", "RefChannel_Programs", CopyDetail{"programs_segment", "ID_Element"}, true},
    {"compositions", "Composizioni", "RefChannel_Compositions", CopyDetail{"compositions_detail", "IDComposition"},
     false},
    {"manual_playlist", "Playlist manuali", "", CopyDetail{"manual_playlist_detail", "ID_Parent"}, false},
    {"rules", "Regole", "", CopyDetail{"rules_detail", "IDRules"}, false},
    {"filters", "Filtri", "", CopyDetail{"filters_detail", "IDFilter"}, false},
    {"clock_list", "Clock", "", CopyDetail{"clock_element", "ID_Clock"}, false},
    {"template", "Template", "", CopyDetail{"template_week", "ID_Template"}, false},
}};

// Whether the channel takes the table from another channel: it holds the setting (only
// non-blank settings are kept).
bool takes_from_another(const db::Channel& channel, std::string_view setting) {
    // A table without a setting, such as "rules", cannot be taken from another channel, so it
    // stays on offer.
    if (setting.empty()) return false;
    return std::any_of(channel.ref_settings.begin(), channel.ref_settings.end(),
                       [&](const auto& kept) { return domain::equals_ascii_ci(kept.first, setting); });
}

}  // namespace

std::span<const CopyTable> channel_copy_tables() { return kCopyTables; }

const CopyTable* find_copy_table(TableRef table) {
    const auto found = std::find_if(kCopyTables.begin(), kCopyTables.end(),
                                    [&](const CopyTable& entry) { return entry.table == table; });
    // The pointer leads into the static list and stays valid for the whole run.
    return found == kCopyTables.end() ? nullptr : &*found;
}

PeerChannels peer_channels_of(std::span<const db::Channel> channels, const db::Channel& own,
                              const TablePresent& present) {
    PeerChannels peers;
    for (const db::Channel& channel : channels) {
        // The channel itself is recognised by its acronym and not by its address, so `own` may be
        // a copy of the list's entry.
        if (domain::equals_ascii_ci(channel.acronym, own.acronym)) continue;
        // Only zero against non-zero counts: Types 1 and 3 are peers, 0 and 3 are not.
        if ((channel.type == 0) == (own.type == 0)) peers.channels.emplace_back(channel.acronym, channel.name);
    }
    for (const CopyTable& entry : kCopyTables) {
        // The setting is tested first, so `present` is not asked about a table that the channel
        // already takes from elsewhere.
        if (takes_from_another(own, entry.ref_setting) || !present(entry.table)) continue;
        peers.tables.emplace_back(entry.table.name(), entry.caption);
    }
    return peers;
}

}  // namespace nuv::catalog::chcopy

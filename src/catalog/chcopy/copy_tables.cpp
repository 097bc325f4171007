#include "catalog/chcopy/copy_tables.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <array>

namespace nuv::catalog::chcopy {

namespace {

constexpr std::array<CopyTable, 15> kCopyTables = {{
    {"properties", "Proprietà", ""},
    {"automation", "Automazioni", ""},
    {"clips", "Clip", "RefChannel_Clip"},
    {"dcp", "Cinema digitale", "RefChannel_Dcp"},
    {"commercials", "Pubblicità", "RefChannel_Commercials"},
    {"voiceover", "Voice over", "RefChannel_VO"},
    {"announces", "Annunci", ""},
    {"songs", "Canzoni", "RefChannel_Songs"},
    {"programs", "Programmi", "RefChannel_Programs"},
    {"compositions", "Composizioni", "RefChannel_Compositions"},
    {"manual_playlist", "Playlist manuali", ""},
    {"rules", "Regole", ""},
    {"filters", "Filtri", ""},
    {"clock_list", "Clock", ""},
    {"template", "Template", ""},
}};

// Whether the channel takes the table from another channel: it holds the setting (only
// non-blank settings are kept).
bool takes_from_another(const db::Channel& channel, std::string_view setting) {
    if (setting.empty()) return false;
    return std::any_of(channel.ref_settings.begin(), channel.ref_settings.end(),
                       [&](const auto& kept) { return domain::equals_ascii_ci(kept.first, setting); });
}

}  // namespace

std::span<const CopyTable> channel_copy_tables() { return kCopyTables; }

PeerChannels peer_channels_of(std::span<const db::Channel> channels, const db::Channel& own,
                              const TablePresent& present) {
    PeerChannels peers;
    for (const db::Channel& channel : channels) {
        if (domain::equals_ascii_ci(channel.acronym, own.acronym)) continue;
        if ((channel.type == 0) == (own.type == 0)) peers.channels.emplace_back(channel.acronym, channel.name);
    }
    for (const CopyTable& entry : kCopyTables) {
        if (takes_from_another(own, entry.ref_setting) || !present(entry.table)) continue;
        peers.tables.emplace_back(entry.table, entry.caption);
    }
    return peers;
}

}  // namespace nuv::catalog::chcopy

#pragma once
// The tables one channel can copy from another channel of the same kind, and what a channel
// is offered of them: the other channels as sources and the tables it does not take from
// another channel already.

#include "catalog/tables/table_ref.hpp"
#include "db/channels.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {

// The channel-copy options of a channel: (acronym, name) of the possible sources, and
// (table, caption) of the tables.
struct PeerChannels {
    std::vector<std::pair<std::string, std::string>> channels;
    std::vector<std::pair<std::string, std::string>> tables;

    friend bool operator==(const PeerChannels&, const PeerChannels&) = default;
};

}  // namespace nuv::catalog

namespace nuv::catalog::chcopy {

// The table that holds the details of a copied table's rows, and its column that holds the
// ID of the row they belong to.
struct CopyDetail {
    TableRef table;
    std::string_view key_column;
};

// One table a channel copy offers, and what a copy of it takes along.
struct CopyTable {
    TableRef table;
    std::string_view caption;  // as the options show it
    // The channel setting that makes a channel take the table from another channel; empty
    // when none does.
    std::string_view ref_setting;
    std::optional<CopyDetail> details;
    bool has_events = false;  // the table's elements have rows in the events table
};

// The fifteen tables, in the order they are offered.
std::span<const CopyTable> channel_copy_tables();

// The entry of a table; null when the copy does not offer the table.
const CopyTable* find_copy_table(TableRef table);

// Whether the database has the table.
using TablePresent = std::function<bool(TableRef)>;

// The options of `own`, one of `channels`: the other channels of its kind (Type 0 with Type
// 0, any other Type with any other), in list order; the tables the database has and that
// `own` does not take from another channel through a non-blank RefChannel setting.
PeerChannels peer_channels_of(std::span<const db::Channel> channels, const db::Channel& own,
                              const TablePresent& present);

}  // namespace nuv::catalog::chcopy

/*
 * Works out which channels a channel borrows its tables from, then reads the rows of the channels
 * a caller names. ref_channels needs only the channel list held by the backend and runs no
 * statement. The four table readers share one path: the table name is looked up, empty input
 * returns early, and only then is a pooled connection taken and one statement run. Channel names
 * travel as bound values, while a filter's condition is written into the statement as text. Rows
 * come back as separate maps, as template names, or as ElementRow items that share one
 * ElementTable.
 */
#include "catalog/mysql/generation_db/generator_inputs.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/mysql/generation_db/generation_sql.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <array>
#include <utility>

namespace nuv::catalog::mysql::generation_db {

namespace generator_inputs {
namespace {

// The tables a channel may take from another channel, with the setting that names it, in
// the order the generator walks them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kSharedTables{{
    {"songs", "RefChannel_Songs"},
    {"clips", "RefChannel_Clip"},
    {"dcp", "RefChannel_Dcp"},
    {"commercials", "RefChannel_Commercials"},
    {"voiceover", "RefChannel_VO"},
    {"announces", "RefChannel_Songs"},
    {"programs", "RefChannel_Programs"},
    {"programs_segment", "RefChannel_Programs"},
    {"shows", "RefChannel_Shows"},
    {"compositions", "RefChannel_Compositions"},
}};

// The week templates; the other types are the generator's own copies.
constexpr std::int64_t kWeekTemplate = 0;

// The piece in more is pasted directly after the channel condition, so it must be empty or begin
// with its own " AND", and it can hold no placeholder, because only the channel values are bound.
// Callers turn away an empty channel list before they get here.
CatalogResult<std::vector<RowMap>> channel_rows(Backend& backend, const std::string& table,
                                                std::span<const std::string> channels, std::string_view more) {
    const db::BoundSql in = bound_list("Channel", channels);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(
        "SELECT * FROM " + db::quote_ident(table) + " WHERE " + in.sql + std::string(more) + " ORDER BY ID",
        in.params()));
    // The rows are turned into maps while conn is still held. Since rows is declared after conn,
    // it is destroyed first, and the connection goes back to the pool with no result open on it.
    return rows_to_maps(rows);
}

}  // namespace

}  // namespace generator_inputs

// A table gets an entry only when its setting has a value, in the order of kSharedTables. One
// setting can serve two tables: RefChannel_Songs set to "X" gives the pairs songs/X and
// announces/X, with the entries of the tables between them in the middle.
std::optional<ChannelRefs> ref_channels(const Backend& backend, std::string_view channel) {
    const auto selection = resolve_channel(backend.channels(), channel);
    if (!selection || !selection->channel) return std::nullopt;
    const db::Channel& found = *selection->channel;
    ChannelRefs refs;
    refs.acronym = found.acronym;
    // The channel list keeps only the settings that are not blank, trimmed.
    for (const auto& [table, setting] : generator_inputs::kSharedTables)
        if (auto value = ref_setting(found, setting)) refs.table_channels.push_back({std::string(table), *value});
    // A missing playlist reference becomes an empty string here, whereas a missing table reference
    // has no entry in table_channels.
    refs.playlist_channel =
        std::string(domain::trim_white_space(ref_setting(found, "RefChannel_Playlist").value_or("")));
    refs.use_common_channel = found.use_common_channel;
    refs.is_tv = found.type == 2;
    return refs;
}

CatalogResult<std::vector<RowMap>> visible_rows(Backend& backend, std::string_view table,
                                                std::span<const std::string> channels,
                                                const FilterCondition& condition) {
    const auto listed = listed_table(backend, table);
    if (!listed || channels.empty() || condition.blank()) return std::vector<RowMap>();
    // The parentheses keep the condition whole. With "A OR B" and no parentheses, AND would bind
    // first, and a row that meets B would come back even if it is hidden or belongs to another
    // channel.
    return generator_inputs::channel_rows(backend, *listed, channels, " AND Hide=0 AND (" + condition.sql() + ")");
}

namespace {

// The result columns that tell which condition a row meets: "#m" and the condition's place
// among those asked. No column of a catalog table starts with "#".
constexpr std::string_view kMatchPrefix = "#m";

// Passed to RowMapKeys so that the marker columns stay out of the element's own columns.
bool is_element_column(std::string_view key) { return !key.starts_with(kMatchPrefix); }

}  // namespace

// Asks all the non-blank conditions in one statement. Each condition appears twice in the text: as
// a marker column that tells whether the row meets it, and in the OR list that selects the rows.
// Conditions hold no bound values, so the parameters are those of the channel list alone.
CatalogResult<std::vector<ConditionRow>> visible_rows_of_conditions(Backend& backend, std::string_view table,
                                                                    std::span<const std::string> channels,
                                                                    std::span<const FilterCondition> conditions) {
    std::vector<ConditionRow> found;
    std::vector<std::uint32_t> asked;
    // Blank conditions are dropped, but the original positions are kept. For {blank, A, B} asked
    // is {1, 2}: column #m0 stands for A and #m1 for B, and a row that meets only B reports
    // position 2, not 1.
    for (std::size_t i = 0; i < conditions.size(); ++i)
        if (!conditions[i].blank()) asked.push_back(static_cast<std::uint32_t>(i));
    const auto listed = listed_table(backend, table);
    if (!listed || channels.empty() || asked.empty()) return found;
    std::string select = "SELECT *";
    std::string any;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const std::string& sql = conditions[asked[k]].sql();
        select += ",(" + sql + ") AS `" + std::string(kMatchPrefix) + std::to_string(k) + "`";
        any += (k == 0 ? "(" : " OR (") + sql + ")";
    }
    const db::BoundSql in = bound_list("Channel", channels);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(select + " FROM " + db::quote_ident(*listed) + " WHERE " + in.sql +
                                            " AND Hide=0 AND (" + any + ") ORDER BY ID",
                                        in.params()));
    const RowMapKeys keys(rows.columns(), is_element_column);
    // The rows share ownership of this table, so the column names are held once and the table
    // lives as long as any row that refers to it.
    auto elements = std::make_shared<ElementTable>(keys.names());
    std::vector<db::ColumnRef> matches;
    // The marker columns are looked up once, in the order of asked, so that matches[k] and
    // asked[k] speak of the same condition in the loop below.
    for (std::size_t k = 0; k < asked.size(); ++k) matches.push_back(rows.column(std::string(kMatchPrefix) + std::to_string(k)));
    found.reserve(rows.size());
    for (db::Row row : rows) {
        ConditionRow& read = found.emplace_back();
        read.row = ElementRow(elements, keys.add_to(*elements, row));
        // A condition that is unknown (NULL) for the row is not met, as in a WHERE.
        for (std::size_t k = 0; k < asked.size(); ++k)
            if (db::column_i64(row, matches[k]) != 0) read.conditions.push_back(asked[k]);
    }
    return found;
}

// Has no Hide condition, so hidden rows are returned too, unlike in visible_rows.
CatalogResult<std::vector<RowMap>> rows_of_channels(Backend& backend, std::string_view table,
                                                    std::span<const std::string> channels) {
    const auto listed = listed_table(backend, table);
    if (!listed || channels.empty()) return std::vector<RowMap>();
    return generator_inputs::channel_rows(backend, *listed, channels, "");
}

CatalogResult<std::vector<TemplateName>> templates_of_type(Backend& backend, std::span<const std::string> channels) {
    std::vector<TemplateName> templates;
    const auto listed = listed_table(backend, "template");
    if (!listed || channels.empty()) return templates;
    const db::BoundSql in = bound_list("Channel", channels);
    // The channel placeholders come first in the statement and Type=? last, so the type must be
    // added after the channel values.
    std::vector<db::Param> params = in.params();
    params.emplace_back(generator_inputs::kWeekTemplate);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(
        "SELECT ID, Name FROM " + db::quote_ident(*listed) + " WHERE " + in.sql + " AND Type=? ORDER BY Name", params));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef name = rows.column("Name");
    for (db::Row row : rows) templates.push_back({db::column_i64(row, id), db::column_text(row, name).value_or("")});
    return templates;
}

}  // namespace nuv::catalog::mysql::generation_db

/*
 * Prepares the values a new element's sheet opens with; the record is returned to the caller and
 * no element row is inserted here. new_element checks the table and resolves the channel, then
 * NewElement::run gathers the channel, a code, a universal id, the default source and the validity
 * masks. Values are set without regard to the table's layout, and at the end retain_columns drops
 * those the table has no column for. The functions outside sheet_db answer which channel, source
 * and path apply, and report a missing answer as an empty optional or text instead of an error.
 */
#include "catalog/mysql/sheet_db/new_element.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/element_codes.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nuv::catalog::mysql {

namespace {

// The channel settings that name the default source of each table's new elements.
// The channel setting naming the source of a table's new elements.
struct SourceSetting {
    TableRef table;
    std::string_view setting;
};

// A table not listed here has no source setting, so source_for_table gives nothing and
// default_source goes on to the source table.
constexpr std::array<SourceSetting, 8> kSourceSettings = {{
    {"dcp", "Source_Dcp"},
    {"songs", "Source_Songs"},
    {"clips", "Source_Clip"},
    {"shows", "Source_Shows"},
    {"programs", "Source_Programs"},
    {"voiceover", "Source_VO"},
    {"announces", "Source_Announces"},
    {"commercials", "Source_Commercials"},
}};

// Every bit of the months (1 to 12) and of the day's hours (0 to 23): valid always.
constexpr std::int64_t kAllMonths = 0x1FFE;
// 0xFFFFFF has its 24 lowest bits set, with hour 0 at bit 0 and hour 23 at 0x800000. The months
// begin at bit 1, which is why 0x1FFE, or 8190, leaves bit 0 clear.
constexpr std::int64_t kAllHours = 0xFFFFFF;
// The execution mode of a voice-over: played over what runs.
constexpr std::int64_t kVoiceOverMode = 5;


}  // namespace

// Some tables can take their channel from a reference setting of the selected one; where there is
// no such setting or it gives nothing, the channel's own acronym is used. The text is empty when
// the selection names no channel.
std::string table_channel_of(const ChannelSelection& selection, TableRef table) {
    if (!selection.channel) return {};
    if (const auto setting = ref_channel_setting(table)) {
        if (auto ref = ref_setting(*selection.channel, *setting)) return std::move(*ref);
    }
    return selection.channel->acronym;
}

std::optional<std::int64_t> source_for_table(db::Connection& conn, const Backend& backend,
                                             const ChannelSelection& selection, TableRef table) {
    const auto setting = std::find_if(kSourceSettings.begin(), kSourceSettings.end(),
                                      [&](const SourceSetting& entry) { return entry.table == table; });
    if (setting == kSourceSettings.end() || !selection.channel) return std::nullopt;
    // The whole row is read because the wanted column changes with the table; it is then picked by
    // the setting's name.
    auto rows = conn.query("SELECT * FROM " + table_sql_name(backend.prefix(), "channel") + " WHERE Acronym=?",
                           {selection.channel->acronym});
    if (!rows || !rows->next()) return std::nullopt;
    const std::int64_t source = db::column_i64(rows->row(), setting->setting);
    // Zero counts as no source set, so the caller can fall back to another one.
    if (source == 0) return std::nullopt;
    return source;
}

std::optional<std::string> source_path(db::Connection& conn, const Backend& backend, std::int64_t source_id) {
    if (!backend.has_table("source")) return std::nullopt;
    auto rows = conn.query(fmt::format("SELECT Path FROM {} WHERE ID=?", table_sql_name(backend.prefix(), "source")),
                           {source_id});
    if (!rows || !rows->next()) return std::nullopt;
    // A source whose Path is NULL gives an empty text, while an empty optional means that the
    // source was not found or could not be read.
    return db::column_text(rows->row(), "Path").value_or("");
}

// For callers without a connection; one that already holds a connection can pass it to the other
// overload and take no second one from the pool.
std::optional<std::string> source_path(Backend& backend, std::int64_t source_id) {
    auto conn = backend.pool().acquire();
    if (!conn) return std::nullopt;
    return source_path(**conn, backend, source_id);
}

namespace sheet_db {

namespace {

class NewElement {
public:
    NewElement(Backend& backend, const NewElementRequest& request, ChannelSelection channel,
               ChannelKind kind)
        : backend_(backend),
          request_(request),
          table_(request.table),
          sql_table_(plain_sql_name(backend.prefix(), table_.name())),
          channel_(channel),
          kind_(kind) {}

    CatalogResult<ElementRecord> run();

private:
    std::string new_code(db::Connection& conn);
    std::optional<std::int64_t> default_source(db::Connection& conn);
    // Setting a key again replaces its value. The keys are written in lower case.
    void set(std::string_view key, domain::Value value) { record_.values.insert_or_assign(std::string(key), std::move(value)); }

    Backend& backend_;
    const NewElementRequest& request_;
    const TableRef table_;
    const std::string sql_table_;  // unquoted
    const ChannelSelection channel_;
    const ChannelKind kind_;
    ElementRecord record_;
};

// From the shared sequence unless the station numbers by the highest code; a sequence that
// cannot give a code (its lock held elsewhere, a failure, no next number) leaves the highest
// code to decide.
std::string NewElement::new_code(db::Connection& conn) {
    // A code given by the caller is used as it stands, and the sequence is not touched.
    if (request_.code) return *request_.code;
    if (request_.code_mode != 0) {
        std::vector<std::string> code_tables;
        // The sequence is shared, so it is given all the code tables the database has, not just
        // the new element's.
        for (const TableRef table : sheet_db::code_tables()) {
            if (backend_.has_table(table))
                code_tables.push_back(backend_.prefix() + "_" + std::string(table.name()));
        }
        const CodeSequence sequence{backend_.prefix() + "_parameters", code_tables, request_.code_mode,
                                    request_.code_chars, request_.computer};
        // Two tests in one: the call succeeded, and it actually produced a code. If either fails,
        // the highest code of this element's own table decides.
        if (auto code = next_free_code(conn, sequence); code && *code) return std::move(**code);
    }
    return next_code_by_max(conn, sql_table_);
}

// The channel's own setting wins. Otherwise the lowest positive ID of Type 0 is taken: among such
// sources numbered 3 and 7, it is 3.
std::optional<std::int64_t> NewElement::default_source(db::Connection& conn) {
    if (auto source = source_for_table(conn, backend_, channel_, table_)) return source;
    if (!backend_.has_table("source")) return std::nullopt;
    auto rows = conn.query("SELECT ID FROM " + table_sql_name(backend_.prefix(), "source") +
                           " WHERE ID>0 AND Type=0 ORDER BY ID");
    if (!rows || !rows->next()) return std::nullopt;
    return db::column_i64(rows->row(), db::ColumnRef(0));
}

CatalogResult<ElementRecord> NewElement::run() {
    set("channel", domain::Value::text(table_channel_of(channel_, table_)));
    // An automation starts with its channel alone, so it leaves before a connection is taken or a
    // code is drawn.
    if (table_ == "automation") return std::move(record_);

    db::PooledConnection conn = NUV_TRY(backend_.pool().acquire());
    std::string code = new_code(*conn);
    // A UUID is 36 characters long, four of them hyphens, so the id has 32 upper-case hexadecimal
    // digits.
    db::Rows universal = NUV_TRY(conn->query("SELECT UPPER(REPLACE(UUID(),'-',''))"));
    std::string universal_id = universal.next() ? db::column_text(universal.row(), db::ColumnRef(0)).value_or("") : "";
    const std::optional<std::int64_t> source = default_source(*conn);

    set("id_universal", domain::Value::text(std::move(universal_id)));
    set("code", domain::Value::text(code));
    set("creationdate", domain::Value::date_time(request_.created));
    set("year", domain::Value::integer(request_.created.year));
    set("validmonths", domain::Value::integer(kAllMonths));
    for (int day = 1; day <= 7; ++day) set(fmt::format("validhoursweekly{}", day), domain::Value::integer(kAllHours));
    set("source", domain::Value::text(source ? std::to_string(*source) : std::string()));
    // An element with a file of its own gets a file name from its code.
    if (has_own_file(table_)) set("filename", domain::Value::text(code + (kind_ == ChannelKind::Radio ? ".wav" : ".mp4")));
    if (table_ == "voiceover") set("executionmode", domain::Value::integer(kVoiceOverMode));

    // The real columns decide what stays, so the values above can be set for any table, even one
    // that lacks some of them.
    const std::vector<db::schema::ColumnDef> columns = NUV_TRY(db::schema::show_columns(*conn, sql_table_));
    retain_columns(record_.values, columns);
    return std::move(record_);
}

}  // namespace

void retain_columns(ColumnValues& values, std::span<const db::schema::ColumnDef> columns) {
    std::erase_if(values, [&](const auto& entry) { return !db::schema::find_column(columns, entry.first); });
}

CatalogResult<ElementRecord> new_element(Backend& backend, const NewElementRequest& request) {
    NUV_TRY(check_table(backend.tables(), request.table));
    // The channel is resolved twice for two different answers: this one gives its kind, which
    // picks ".wav" or ".mp4" for the file name, and the one below gives the selection that the
    // channel and source lookups use.
    const std::optional<ResolvedChannel> resolved = backend.resolve_channel(request.channel);
    if (!resolved) return fail(CatalogError::database(fmt::format("canale {} non trovato", request.channel)));
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), request.channel));
    return NewElement(backend, request, selection, resolved->kind).run();
}

}  // namespace sheet_db
}  // namespace nuv::catalog::mysql

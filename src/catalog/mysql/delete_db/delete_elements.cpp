/*
 * Deletes records with their link rows in one transaction and reports what was deleted, what was
 * refused and which media and files the caller is left to handle. delete_elements picks the plan
 * of the table and hands it to a Deletion, whose run narrows the requested ids step by step:
 * found, not locked by others, not used. For the ids that remain, delete_record and delete_links
 * fill the shared outcome_ and trail_, and run deletes the records themselves last. No file is
 * touched here: paths and references are only collected.
 */
#include "catalog/mysql/delete_db/delete_elements.hpp"

#include "catalog/elements/media_paths.hpp"
#include "catalog/elements/record_name.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/delete_db/delete_rules.hpp"
#include "catalog/mysql/delete_db/where_used.hpp"
#include "catalog/tables/number_list.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/locks.hpp"
#include "db/row_values.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nuv::catalog::mysql {

namespace {

constexpr std::uint8_t kDeleteLogKind = 7;
// Searched for in upper-cased paths, so it must itself stay in upper case. The closing backslash
// is part of the match.
constexpr std::string_view kMetadataFolder = "METADATA\\";

// What the deletion reads of a record (texts; a missing column or NULL is the empty text).
struct Record {
    std::string name;
    std::string channel;
    ElementMedia media;
    std::string image;
    std::string description;
};

bool in_metadata_folder(std::string_view path) {
    return domain::ascii_upper(path).find(kMetadataFolder) != std::string::npos;
}

// The media sources' root folders by their ID text.
using SourceRoots = std::unordered_map<std::string, std::string>;

// The source text is trimmed before the lookup, while the keys stand as read_sources read them. An
// unknown or empty source gives no root, which is passed on to resolve_root_path as such.
std::optional<std::string> root_of(const SourceRoots& roots, std::string_view source) {
    const auto found = roots.find(std::string(domain::trim_white_space(source)));
    if (found == roots.end()) return std::nullopt;
    return found->second;
}

// One deletion, to be run once: run moves outcome_ out at its end. The request and the plan are
// held by reference and must outlive the object.
class Deletion {
public:
    // sql_table_ is built from the member table_, not from the parameter, which has been moved
    // from by then. This relies on table_ being declared before sql_table_.
    Deletion(Backend& backend, const DeleteRequest& request, std::string table, const DeletePlan& plan)
        : backend_(backend),
          request_(request),
          table_(std::move(table)),
          sql_table_(fmt::format("{}_{}", backend.prefix(), table_)),
          plan_(plan),
          ids_(distinct_numbers(request.ids)) {}

    CatalogResult<DeleteOutcome> run();

private:
    std::vector<UsageScanTable> kept_scan_tables();
    UsageLabels usage_labels(std::span<const UsageScanTable> scans) const;
    CatalogResult<SourceRoots> read_sources(db::Connection& conn);
    CatalogResult<std::map<std::int64_t, Record>> lock_records(db::Connection& conn);
    CatalogResult<std::vector<std::int64_t>> refuse_locked(db::Connection& conn,
                                                           const std::map<std::int64_t, Record>& records);
    CatalogResult<void> delete_record(db::Connection& conn, std::int64_t id, const Record& record,
                                      const SourceRoots& roots);
    CatalogResult<void> delete_links(db::Connection& conn, std::int64_t id, const Record& record,
                                     const SourceRoots& roots);

    void log(std::string channel, std::string text) {
        trail_.log(std::move(channel), std::move(text), kDeleteLogKind);
    }
    // Compares full paths, so two references that split folder and name differently still count as
    // the same file. References of other kinds are passed over.
    bool listed(const file_ref::Path& path) const {
        return std::any_of(outcome_.files.begin(), outcome_.files.end(), [&](const EventsFileRef& file) {
            const auto* listed_path = std::get_if<file_ref::Path>(&file);
            return listed_path && listed_path->full() == path.full();
        });
    }

    Backend& backend_;
    const DeleteRequest& request_;
    const std::string table_;      // lower case
    const std::string sql_table_;  // "{prefix}_{table}", without backticks
    const DeletePlan& plan_;
    std::vector<std::int64_t> ids_;  // without repeats, in request order
    DeleteOutcome outcome_;
    WriteTrail trail_;
};

// Narrows the scan list of the usage class to tables that exist and have the column the usage
// check reads. For a Lookup on CopyR3, a table without a CopyR3 column is left out, since a query
// naming that column would fail on it. For classes with an empty scan list the column chosen here
// has no effect.
std::vector<UsageScanTable> Deletion::kept_scan_tables() {
    const UsageClass& usage = plan_.usage_class;
    const std::string_view column = usage.kind == UsageKind::Property      ? "Props"
                                    : usage.kind == UsageKind::ContentType ? "Content"
                                    : usage.kind == UsageKind::Lookup      ? usage.column
                                                                           : "Source";
    std::vector<UsageScanTable> kept;
    for (const UsageScanTable& scan : usage_scan_tables(usage)) {
        if (!backend_.has_table(scan.table)) continue;
        if (table_has_column(backend_, fmt::format("{}_{}", backend_.prefix(), scan.table.name()), column))
            kept.push_back(scan);
    }
    return kept;
}

UsageLabels Deletion::usage_labels(std::span<const UsageScanTable> scans) const {
    // Translates the fixed labels and the captions of the kept scans in advance. emplace keeps the
    // first entry when a caption comes up again, which is harmless because equal captions are
    // translated from the same key.
    UsageLabels labels;
    for (std::string_view key : {"Clock", "Playlist", "Filter", "Template", "Calendar events"})
        labels.emplace(key, backend_.translate(key));
    for (const UsageScanTable& scan : scans) labels.emplace(scan.caption, backend_.translate(scan.caption));
    return labels;
}

CatalogResult<SourceRoots> Deletion::read_sources(db::Connection& conn) {
    SourceRoots roots;
    // Without a source table the deletion goes on with no roots; every later root_of then answers
    // none.
    if (!backend_.has_table("source")) return roots;
    db::Rows rows =
        NUV_TRY(conn.query(fmt::format("SELECT ID, Path FROM {}", table_sql_name(backend_.prefix(), "source"))));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef path = rows.column("Path");
    for (db::Row row : rows)
        roots.emplace(db::column_text(row, id).value_or(""), db::column_text(row, path).value_or(""));
    return roots;
}

// The records to delete, their rows locked until the transaction ends: whoever else wants to
// change one of them (or lock it for editing the way that also takes its row) waits, and the
// checks that follow see everything committed before the wait ended.
CatalogResult<std::map<std::int64_t, Record>> Deletion::lock_records(db::Connection& conn) {
    db::Rows rows = NUV_TRY(conn.query(fmt::format("SELECT * FROM {} WHERE ID IN ({}) FOR UPDATE",
                                                   table_sql_name(backend_.prefix(), table_), db::join_ids(ids_))));
    const auto column = [&rows](std::string_view name) { return rows.column(name); };
    // The columns are found by name once for all rows. SELECT * lets a table lack any of the
    // optional ones: asking for a missing column by name in the SQL would fail, whereas here it
    // reads as the empty text. A plan with a single name column leaves the second part empty.
    const db::ColumnRef id = column("ID"), first = column(plan_.first_name_column),
                        second = plan_.second_name_column.empty() ? db::ColumnRef::none()
                                                                  : column(plan_.second_name_column),
                        channel = column("CHANNEL"), title = column("TITLE"), source = column("SOURCE"),
                        file_name = column("FILENAME"), audio = column("FILEAUDIO"), radio = column("RADIOFILEAUDIO"),
                        universal = column("ID_UNIVERSAL"), image = column("IMAGE"),
                        description = column("DESCRIPTION");
    const auto read = [](const db::Row& row, db::ColumnRef ref) { return db::column_text(row, ref).value_or(""); };
    std::map<std::int64_t, Record> records;
    for (db::Row row : rows) {
        // Keyed by ID, so the map follows ID order and not the request; refuse_locked restores the
        // request's order. An id without a row simply gets no entry.
        records[db::column_i64(row, id)] = Record{
            join_name_parts(read(row, first), read(row, second)), read(row, channel),
            ElementMedia{read(row, title), read(row, source), read(row, file_name), read(row, audio), read(row, radio),
                         read(row, universal)},
            read(row, image), read(row, description)};
    }
    return records;
}

// The records found that no other holder has locked, in request order; the others are
// refused. One read of the lock table, which also holds off new locks of these records until
// the transaction ends.
CatalogResult<std::vector<std::int64_t>> Deletion::refuse_locked(db::Connection& conn,
                                                                  const std::map<std::int64_t, Record>& records) {
    std::vector<std::int64_t> found;
    // Ids that have no row drop out here without a word: they end up neither deleted nor refused.
    for (std::int64_t id : ids_)
        if (records.contains(id)) found.push_back(id);
    const std::vector<std::int64_t> locked_list =
        NUV_TRY(db::locks::locked_by_others(conn, sql_table_, found, request_.lock_name));
    const std::unordered_set<std::int64_t> locked(locked_list.begin(), locked_list.end());
    std::vector<std::int64_t> candidates;
    for (std::int64_t id : found) {
        if (locked.contains(id)) outcome_.refused.push_back({records.at(id).name, "in modifica su un altro computer", id});
        else candidates.push_back(id);
    }
    return candidates;
}

// Does everything for one accepted record except removing its own row, which run does for all of
// them in a single statement at the end. The IMAGE count below depends on that delay.
CatalogResult<void> Deletion::delete_record(db::Connection& conn, std::int64_t id, const Record& record,
                                            const SourceRoots& roots) {
    log(record.channel, fmt::format("Remove element from {}: {}", sql_table_, record.name));
    // Shows and programs have the media flag set for the sake of their segments, whose media
    // delete_links collects; the record itself adds none.
    if (plan_.has_media && table_ != "shows" && table_ != "programs")
        outcome_.media.push_back(record.media);
    // Only for tables that stamps_channel names; it adds to the stamp of the whole table, which
    // run notes once after the final DELETE.
    if (stamps_channel(request_.table)) trail_.stamp_channel(sql_table_, record.channel);
    if (plan_.has_images && in_metadata_folder(record.image)) {
        // Still counted while the other rows of this call are in the table: an image that
        // another row names stays, also when that row goes too.
        const auto users = NUV_TRY(conn.query_i64(
            fmt::format("SELECT COUNT(*) FROM {} WHERE IMAGE=?", table_sql_name(backend_.prefix(), table_)),
            {record.image}));
        const file_ref::Path image =
            metadata_image(resolve_root_path(record.image, root_of(roots, record.media.source)));
        // The record's own row is still in the table, so a count of 1 means that no other row
        // names the image. If two records of one request share an image, each counts 2 and the
        // file is not listed. The listed check stops repeats when differing IMAGE texts lead to
        // the same full path.
        if (users.value_or(0) <= 1 && !listed(image)) outcome_.files.push_back(image);
    }
    log(record.channel, "Remove executed");
    // Noted before the links are removed; should that fail, the error leaves run before the commit
    // and this outcome is never returned.
    outcome_.deleted.push_back(id);
    return delete_links(conn, id, record, roots);
}

// Removes the rows that hang on one record, following the plan's links in their order, and
// collects the media and image files that segment rows name. It must run while the record's row
// still exists, because some conditions select through that row.
CatalogResult<void> Deletion::delete_links(db::Connection& conn, std::int64_t id, const Record& record,
                                           const SourceRoots& roots) {
    // A copy, because an empty channel turns into "CMN" at the first link table that is stamped by
    // channel and stays so for the links after it. The log line of that first table is still
    // written with the empty channel.
    std::string channel = record.channel;
    for (const LinkRule& link : plan_.links) {
        if (!backend_.has_table(link.table)) continue;
        const std::string link_sql = fmt::format("{}_{}", backend_.prefix(), link.table.name());
        // Two forms of one condition: this one, with the literal in place, goes into the log,
        // while the bound one, with a placeholder, goes to the database.
        const std::string condition = expand_link_condition(link, backend_.prefix(), table_, id);  // as logged
        const db::BoundSql bound = bound_link_condition(link, backend_.prefix(), table_, id);
        const std::vector<db::Param> params = bound.params();
        std::vector<file_ref::Path> images;
        // Segment rows name files, so they are read before the DELETE below removes them. The
        // file's source stands in the parent row, hence the join; it is a LEFT JOIN so that a
        // segment whose parent is gone is still read, with an empty source.
        if (link.parent) {
            // Every column of the segments, so that a table without one of the media columns
            // still reads (the column is then empty).
            std::string segment_condition = bound.sql;
            // Both joined tables may have a column of this name, so it is tied to the segment's
            // alias. The DELETE uses the unchanged bound.sql, as it has no alias s. The parameters
            // are the same for both statements.
            domain::replace_all(segment_condition, "ID_ELEMENT", "s.ID_ELEMENT");
            db::Rows rows = NUV_TRY(conn.query(
                fmt::format(
                    "SELECT p.SOURCE AS parent_source, s.* FROM {} s LEFT JOIN {} p ON s.ID_ELEMENT=p.ID WHERE {}",
                    db::quote_ident(link_sql), table_sql_name(backend_.prefix(), *link.parent), segment_condition),
                params));
            // The alias parent_source keeps the parent's SOURCE apart from a column of that name
            // that s.* may bring along.
            const db::ColumnRef source = rows.column("parent_source"), file_name = rows.column("FILENAME"),
                                image = rows.column("IMAGE"), audio = rows.column("FILEAUDIO"),
                                radio = rows.column("RADIOFILEAUDIO");
            for (db::Row row : rows) {
                const auto read = [&row](db::ColumnRef column) { return db::column_text(row, column).value_or(""); };
                if (plan_.has_media)
                    outcome_.media.push_back(
                        {record.name, read(source), read(file_name), read(audio), read(radio), ""});
                // Held back in images until the DELETE has removed rows, then moved into the
                // outcome.
                if (const std::string path = read(image); in_metadata_folder(path))
                    images.push_back(metadata_image(resolve_root_path(path, root_of(roots, read(source)))));
            }
        }
        const std::uint64_t removed =
            NUV_TRY(conn.execute(fmt::format("DELETE FROM {} WHERE {}", db::quote_ident(link_sql), bound.sql), params));
        // A link table that held nothing for this record gets no log line, no stamp and no file
        // reference.
        if (removed == 0) continue;
        log(channel, fmt::format("Remove element to link table {} {} Rows removed {}", link_sql, condition, removed));
        if (stamps_channel(link.table)) {
            // Must come before the channel is used for the stamp here and for the events reference
            // below.
            if (channel.empty()) channel = "CMN";
            trail_.stamp_channel(link_sql, channel);
        }
        trail_.stamp(link_sql);
        if (link.table == "events") outcome_.files.push_back(file_ref::ElementEvents{sql_table_, channel, id});
        for (file_ref::Path& image : images) outcome_.files.push_back(std::move(image));
    }
    // Only plans with a list kind, such as compositions, leave a named list behind. It is reported
    // with the record's own channel, not the "CMN" substitute, and only if that channel is one the
    // backend knows; a record with an unknown channel adds no reference.
    if (plan_.list_kind) {
        const auto& channels = backend_.channels();
        if (std::any_of(channels.begin(), channels.end(),
                        [&](const db::Channel& known) { return known.acronym == record.channel; }))
            outcome_.files.push_back(
                file_ref::NamedList{record.channel, std::string(*plan_.list_kind), record.description});
    }
    return {};
}

// Leads the deletion from the checks to the commit. Each NUV_TRY leaves at the first error, so an
// error on the way means no commit and no outcome for the caller.
CatalogResult<DeleteOutcome> Deletion::run() {
    // An empty request ends before a connection is taken, and before an empty IN list could be
    // written.
    if (ids_.empty()) return DeleteOutcome{};
    const std::vector<UsageScanTable> scans = kept_scan_tables();
    const UsageLabels labels = usage_labels(scans);

    db::PooledConnection pooled = NUV_TRY(backend_.pool().acquire());
    const SourceRoots roots = NUV_TRY(read_sources(*pooled));

    // The checks belong to the transaction and follow the locking of the records: a lock or a
    // placement committed while the deletion waited for a record's row is seen, not missed.
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    const std::map<std::int64_t, Record> records = NUV_TRY(lock_records(conn));
    const std::vector<std::int64_t> candidates = NUV_TRY(refuse_locked(conn, records));
    // The query refers to scans and labels rather than owning the labels, so both locals must live
    // until find_usages returns.
    const UsageQuery usage_query{candidates, sql_table_, plan_.usage_class, scans, &labels, request_.reference_time};
    const Usages usages = NUV_TRY(find_usages(conn, backend_, usage_query));

    for (std::int64_t id : candidates) {
        const Record& record = records.at(id);
        // A record in use is refused and the loop goes on: one refusal does not hold back the
        // others. With ids 4, 5 and 6 and only 5 in use, 4 and 6 are deleted and 5 is reported
        // with its user.
        if (const auto usage = usages.find(id); usage != usages.end()) {
            log(record.channel, fmt::format("Remove not executed because element used : {}", usage->second));
            outcome_.refused.push_back({record.name, fmt::format("usato da {}", usage->second), id});
            continue;
        }
        NUV_TRY(delete_record(conn, id, record, roots));
    }
    // When everything was refused there is nothing to delete or stamp, and join_ids would give an
    // empty list. The commit still follows and ends the transaction with its row locks.
    if (!outcome_.deleted.empty()) {
        NUV_TRY(conn.execute(fmt::format("DELETE FROM {} WHERE ID IN ({})", table_sql_name(backend_.prefix(), table_),
                                         db::join_ids(outcome_.deleted))));
        trail_.stamp(sql_table_);
        // Written on the transaction's connection before the commit, so the stamps become visible
        // together with the deletions they announce.
        NUV_TRY(trail_.touch_stamps(conn, request_.lock_name));
    }
    NUV_TRY(transaction.commit());
    // Taken only after the commit, so the lines handed out describe a finished deletion; they
    // include those of the records refused as used.
    outcome_.log = trail_.take_log();
    return std::move(outcome_);
}

}  // namespace

file_ref::Path metadata_image(std::string_view path) {
    const std::size_t at = domain::ascii_upper(path).rfind(kMetadataFolder);
    if (at == std::string::npos) return {"", std::string(path)};
    const std::size_t name_at = at + kMetadataFolder.size();
    return {std::string(path.substr(0, name_at)), std::string(path.substr(name_at))};
}

CatalogResult<DeleteOutcome> delete_elements(Backend& backend, const DeleteRequest& request) {
    NUV_TRY(check_table(backend.tables(), request.table));
    const std::optional<DeletePlan> plan = delete_plan(request.table);
    if (!plan) return fail(CatalogError::database(fmt::format("la cancellazione da {} non è prevista", request.table)));
    // The Deletion refers to the plan in the local optional, which outlives it because the object
    // is used up within this statement.
    return Deletion(backend, request, std::string(request.table.name()), *plan).run();
}

}  // namespace nuv::catalog::mysql

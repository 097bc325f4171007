/*
 * Finds out which catalog column takes which field of an imported record, and cuts that field's
 * text out of the record. A map comes from a section of the definition document or, when there is
 * no document, from built-in tables, and expand_now completes a copy of it for one record. Until
 * then sources such as "#NOW" and "?#?#?" are markers, not final texts. Song lines of the music
 * scheduler need no map: their pieces name the columns themselves. Names of columns, fields and
 * sections are compared without regard to ASCII case, and no state is kept between calls.
 */
#include "catalog/extdata/field_maps.hpp"

#include "catalog/extdata/row_import.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::extdata {

namespace field_maps {
namespace {

// The archive's own maps, used when a channel has no definition file. The media file's
// column is filled in by archive_defaults.
FieldMap archive_defaults(bool song, bool insert, bool radio) {
    // Songs and clips keep the file under different field names. Both file columns are always
    // mapped, and the one not used gets an empty source: a radio song has Filename from "NOMEFILE"
    // and Fileaudio from "".
    const std::string_view file_source = song ? "NOMEFILE" : "PERCORSO";
    const auto file_entries = [&](FieldMap& map) {
        map.push_back({"Filename", radio ? std::string(file_source) : std::string()});
        map.push_back({"Fileaudio", radio ? std::string() : std::string(file_source)});
    };
    const auto strings = [](FieldMap& map) {
        // String1 takes CAMPO1, and so on up to String20 with CAMPO20.
        for (int n = 1; n <= 20; ++n) map.push_back({fmt::format("String{}", n), fmt::format("CAMPO{}", n)});
    };
    FieldMap map;
    if (song) {
        // The song map ignores `insert`: CreationDate is read from DATAINS for new and existing
        // songs alike. One field may feed several columns, as ITALIANA does for National and
        // Country.
        map = {{"Title", "CANZONE"}, {"Artist", "AUTORE"},  {"Album", "DISCO"},      {"Source", "FONTE"},
               {"Code", "CODICEDISC"}, {"Track", "TRACCIA"}, {"Category", "GENERE_"}};
        file_entries(map);
        map.insert(map.end(), {{"Year", "ANNO"},
                               {"MarkIn", "ATTACCO"},
                               {"MarkOut", "STACCO"},
                               {"Intro", "INTRO"},
                               {"Outtro", "OUTTRO"},
                               {"Duration", "DURATA"},
                               {"National", "ITALIANA"},
                               {"Country", "ITALIANA"},
                               {"Bpm", "GRAD_MUSIC"},
                               {"Hide", "CODICEAUTO"},
                               {"Layer", "LAYER"}});
        strings(map);
        map.insert(map.end(), {{"Composer", "INIZIODESC"},
                               {"Label", "FINEDESC"},
                               {"MixIn", "INIZIOSEC"},
                               {"MixOut", "FINESEC"},
                               {"RefrainIn", "INIZIOLAP"},
                               {"RefrainOut", "FINELAP"},
                               {"Mood", "GRAD"},
                               {"Opener", "TIPOINIZIO"},
                               {"Energy", "TIPOFINE"},
                               {"ValidMonths", "MESE"}});
        // The seven columns share the one field ORARIO.
        for (int n = 1; n <= 7; ++n) map.push_back({fmt::format("ValidHoursWeekly{}", n), "ORARIO"});
        map.insert(map.end(), {{"CreationDate", "DATAINS"}, {"MediaExist", "#True"}});
        return map;
    }
    // Code and GroupName are placeholders here, which expand_now replaces with the record's own
    // code and group.
    map = {{"Title", "NOME"}, {"Code", ""}, {"GroupName", "?#?#?"}, {"Category", "GENERE_"}};
    file_entries(map);
    map.insert(map.end(), {{"MarkIn", "ATTACCO"},
                           {"MarkOut", "STACCO"},
                           {"Intro", "INTRO"},
                           {"Outtro", "OUTTRO"},
                           {"Duration", "DURATA"},
                           {"Hide", "CODICEAUTO"}});
    strings(map);
    map.push_back({"MixOut", "FINESEC"});
    // Only an insert maps it, so that updating a clip leaves its creation date alone.
    if (insert) map.push_back({"CreationDate", "#NOW"});
    map.push_back({"MediaExist", "#True"});
    return map;
}

// The first entry of the column (ASCII case folded); end() when there is none.
FieldMap::iterator find_column(FieldMap& map, std::string_view column) {
    // The iterator lets expand_now change the source in place. Adding an entry to the map makes it
    // invalid, so it must be used before the next insertion.
    return std::find_if(map.begin(), map.end(),
                        [&](const FieldMapEntry& entry) { return domain::equals_ascii_ci(entry.column, column); });
}

bool has_column(const FieldMap& map, std::string_view column) {
    return std::any_of(map.begin(), map.end(),
                       [&](const FieldMapEntry& entry) { return domain::equals_ascii_ci(entry.column, column); });
}

}  // namespace

}  // namespace field_maps

std::optional<std::size_t> section_start(std::string_view record, std::string_view field) {
    // Compared in place: an import looks up some sixty fields in each of thousands of records.
    const std::size_t tag = field.size() + 2;
    // The length test keeps the look at the closing bracket inside the record, and the loop can
    // stop there because a later "[" has even less text after it. For "Title" the tag is 7 long:
    // in "[A]x[TITLE]Hello" the "[" at 4 has its "]" at 10, and the result is 11.
    for (std::size_t at = record.find('['); at != std::string_view::npos && record.size() - at >= tag;
         at = record.find('[', at + 1))
        if (record[at + tag - 1] == ']' && domain::equals_ascii_ci(record.substr(at + 1, field.size()), field))
            return at + tag;
    return std::nullopt;
}

std::string section_text(std::string_view record, std::string_view field) {
    // Without this test an empty name would match a "[]" in the record.
    if (field.empty()) return {};
    const std::optional<std::size_t> start = section_start(record, field);
    if (!start) return {};
    // The count runs opposite to ordinary nesting: "]" raises it, "[" lowers it, and the text ends
    // where it reaches 0. In "x]y[z[B]" it goes to 2 at the "]", back to 1 at the first "[" and to
    // 0 at the second. With no such "[" the text runs to the record's end.
    int depth = 1;
    std::size_t end = *start;
    for (; end < record.size(); ++end) {
        if (record[end] == ']') ++depth;
        if (record[end] == '[' && --depth == 0) break;
    }
    return std::string(record.substr(*start, end - *start));
}

ArchiveFieldMap archive_field_map(const config::IniDoc* document, std::string_view section, bool radio) {
    ArchiveFieldMap result;
    // Only a missing document brings in the defaults. A document without the section gives an
    // empty map instead, and `from_file` is false in both cases.
    if (!document) {
        const std::string upper = domain::ascii_upper(section);
        // The space in " INS" is part of the test. "Promo INS" is no song name, so it gets the
        // clip map with a CreationDate.
        result.map = field_maps::archive_defaults(upper == "SONG INS" || upper == "SONG UPD", upper.ends_with(" INS"),
                                                  radio);
        return result;
    }
    const config::SettingsSection* found = config::first_section(document->sections, section);
    if (!found) return result;
    // The result is searched before each addition, so the first entry of a column keeps both its
    // spelling and its source.
    for (const auto& [key, value] : found->pairs())
        if (!field_maps::has_column(result.map, key)) result.map.push_back({key, value});
    result.from_file = !result.map.empty();
    return result;
}

std::optional<FieldMap> prefix_field_map(const config::IniDoc* document, std::string_view prefix,
                                         std::string_view operation, bool radio) {
    if (prefix.empty()) return std::nullopt;
    ArchiveFieldMap found = archive_field_map(document, fmt::format("{} {}", prefix, operation), radio);
    // Testing `from_file` and not the map's emptiness matters: without a document the map holds
    // the archive's defaults, which must not pass for the prefix's own map.
    if (!found.from_file) return std::nullopt;
    return std::move(found.map);
}

std::string source_of(const FieldMap& first, const FieldMap& second, std::string_view column) {
    // The first entry found decides even when its source is empty; the second map is then not
    // asked. The caller cannot tell that from a column neither map has.
    for (const FieldMap* map : {&first, &second})
        for (const FieldMapEntry& entry : *map)
            if (domain::equals_ascii_ci(entry.column, column)) return entry.source;
    return {};
}

ClipCode split_code(std::string_view stem, bool strip) {
    // Only the first dash splits: "Rock-12-b" gives the prefix "Rock" and, stripped, the code
    // "12-b". "-12" has no prefix and stays whole.
    const std::size_t dash = stem.find('-');
    if (dash == std::string_view::npos || dash == 0) return {"", std::string(stem)};
    const std::string_view rest = stem.substr(dash + 1);
    // A stem ending in "-" keeps its whole name as its code, whether or not the code is
    // stripped: "Rock-" never becomes "Rock-Rock-" nor an empty code.
    return {std::string(stem.substr(0, dash)), std::string(strip && !rest.empty() ? rest : stem)};
}

FieldMap expand_now(const FieldMap& map, bool clip, bool insert, const ExternalRowContext& context) {
    using field_maps::find_column;
    using field_maps::has_column;
    // The leading "#" marks the time as literal text, as it does for the other values put in
    // below.
    const std::string now = "#" + domain::format_date_time_pattern(context.now, "%Y-%m-%d %H:%M:%S");
    FieldMap expanded = map;
    // Each call goes in front of the one before, so the calls run in reverse of the final order:
    // Channel is put first and ends up behind Code, Track and ID_UNIVERSAL.
    const auto put_first = [&](std::string column, std::string source) {
        expanded.insert(expanded.begin(), FieldMapEntry{std::move(column), std::move(source)});
    };
    if (insert) {
        // Always in front, so that the channel of the import wins over one the map names.
        put_first("Channel", "#" + context.channel);
        // An entry for Code with an empty source counts as present here; for clips it is filled in
        // further down. An empty code in the context adds nothing.
        if (!context.code.empty() && !has_column(expanded, "Code")) put_first("Code", "#" + context.code);
        // A track of 0 or less means that there is none to write.
        if (!clip && context.track > 0 && !has_column(expanded, "Track"))
            put_first("Track", "#" + std::to_string(context.track));
        // A source other than "#NOW", such as "DATAINS", is left as it is, so the record's own
        // date is used.
        if (const auto created = find_column(expanded, "CreationDate"); created == expanded.end())
            expanded.push_back({"CreationDate", now});
        else if (domain::ascii_upper(created->source) == "#NOW")
            created->source = now;
        if (!has_column(expanded, "ID_UNIVERSAL")) put_first("ID_UNIVERSAL", "#" + context.universal_id);
    } else if (!has_column(expanded, "ModifyDate")) {
        // A ModifyDate that the map already names keeps its source; "#NOW" is not replaced for
        // this column.
        expanded.push_back({"ModifyDate", now});
    }
    if (!has_column(expanded, "ImportDate")) expanded.push_back({"ImportDate", now});
    if (clip) {
        // This applies to updates as well as inserts. The marker is compared exactly, so a
        // definition file that names another source for GroupName keeps it.
        if (const auto group = find_column(expanded, "GroupName"); group != expanded.end() && group->source == "?#?#?")
            group->source = "#" + context.group;
        if (const auto code = find_column(expanded, "Code"); code != expanded.end() && code->source.empty())
            code->source = "#" + context.code;
    }
    return expanded;
}

std::optional<MusicMasterLine> read_musicmaster_line(std::string_view line, std::span<const TableColumn> columns,
                                                     const domain::DateTime& now) {
    MusicMasterLine read;
    for (const std::string_view piece : domain::split_all(line, '~')) {
        // Pieces without "=" are passed over. Later ones belong to the value: "Title=a=b" gives
        // "a=b".
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = piece.substr(0, equals);
        const std::string_view value = piece.substr(equals + 1);
        // The code never goes into the values, even if the table has a column of that name. The
        // last one counts, so a later empty "Code=" makes the whole line give none.
        if (domain::equals_ascii_ci(name, "code")) {
            read.code = std::string(value);
            continue;
        }
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const TableColumn& candidate) {
            return domain::equals_ascii_ci(candidate.name, name);
        });
        if (column == columns.end()) continue;
        auto converted = convert_value(column->kind, value, now);
        // Leaving before the erase below means that a later piece that does not convert keeps the
        // column's earlier value.
        if (!converted) continue;
        // The last piece of a column wins and takes the place of that piece.
        std::erase_if(read.values, [&](const FieldValue& earlier) { return earlier.name == column->name; });
        // "Title=A~Year=1999~Title=B" gives Year and then Title with "B".
        read.values.push_back({column->name, std::move(converted).value()});
    }
    if (read.code.empty()) return std::nullopt;
    return read;
}

}  // namespace nuv::catalog::extdata

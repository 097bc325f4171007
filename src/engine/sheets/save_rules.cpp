/*
 * Sifts what the browser sends for a sheet into values that can be written, collecting refusals as
 * text in a shared list instead of stopping at the first. For ordinary fields, the answer of
 * live_source goes to sent_fields as its flag, and the caller converts the pairs that come back.
 * Segment rows are both checked and converted here, on top of the rows the sheet holds. The
 * functions that append to the error list still return normally, so a caller must look at that
 * list before it uses any result.
 */
#include "engine/sheets/save_rules.hpp"

#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/json_reading.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/sheets/state.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace nuv::engine {

namespace {

using domain::JsonValue;
using domain::Value;
using Tag = catalog::sheet::FieldKind::Tag;



// A non-negative integer member below the bound, as an index.
std::optional<std::size_t> index_member(const JsonValue& row, std::string_view name, std::size_t bound) {
    const JsonValue* member = catalog::sheet::json_member(row, name);
    if (!member) return std::nullopt;
    const std::optional<std::int64_t> index = catalog::sheet::json_i64(*member);
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one. With a bound of 3 the indexes 0 to 2 pass and 3 gives nothing; a bound of 0 refuses
    // every index.
    if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= bound) return std::nullopt;
    return static_cast<std::size_t>(*index);
}

}  // namespace

std::vector<catalog::ColumnValues> validate_segment_rows(const catalog::TablesAndChannels& catalog,
                                                         const OpenSheet& sheet, std::span<const JsonValue> rows,
                                                         config::ChannelKind kind, std::vector<std::string>& errors) {
    const std::vector<catalog::sheet::Field> fields = catalog::sheet::segment_fields(kind);
    std::vector<catalog::ColumnValues> converted;
    converted.reserve(rows.size());
    for (std::size_t n = 1; n <= rows.size(); ++n) {
        const JsonValue& row = rows[n - 1];
        catalog::ColumnValues values;
        // A row that is not an object still yields an entry holding just its segment number, so
        // the result has one entry for each row sent.
        if (row.if_object()) {
            // The base is copied whole, so columns the browser does not send, such as the id, keep
            // their values. An index out of range is no error: the row falls through to the
            // imported rows, then to an empty one.
            if (const auto current = index_member(row, "row", sheet.record.segments.size()))
                values = sheet.record.segments[*current];
            else if (const auto imported = index_member(row, "imported", sheet.imported_segments.size()))
                values = sheet.imported_segments[*imported];
            for (const catalog::sheet::Field& field : fields) {
                if (field.read_only || field.kind.tag == Tag::Stamp || field.kind.tag == Tag::Info) continue;
                const JsonValue* sent = catalog::sheet::json_member(row, field.name);
                // A field not sent keeps the value of the base, and a required one is not reported
                // either: the check below judges sent values alone.
                if (!sent) continue;
                const std::string label = fmt::format("Segmento {}, {}", n, catalog.translate(field.caption));
                if (field.required && blank(*sent)) {
                    errors.push_back(label + ": campo obbligatorio");
                    continue;
                }
                auto pairs = catalog::sheet::validate_field(field, label, *sent, sheet.length_format);
                if (!pairs) {
                    errors.push_back(std::move(pairs).error());
                    continue;
                }
                // Assigning, not just inserting, lets a sent value replace the one copied from the
                // base. Names are lowered so that one column cannot end up under two spellings.
                for (catalog::FieldValue& pair : *pairs)
                    values.insert_or_assign(domain::ascii_lower(pair.name), std::move(pair.value));
            }
        }
        // Set after the fields so that it overrides the number copied from the base: saved rows
        // sent back in the order 3, 1, 2 become segments 1, 2, 3.
        values.insert_or_assign("segment", Value::integer(static_cast<std::int64_t>(n)));
        converted.push_back(std::move(values));
    }
    return converted;
}

// Numbers and booleans are not blank, so 0 or false satisfies a required field.
bool blank(const JsonValue& value) {
    if (value.is_null()) return true;
    const std::string* text = value.if_string();
    return text && domain::trim_white_space(*text).empty();
}

bool live_source(const OpenSheet& sheet, const std::optional<std::string>& source) {
    if (!source) return false;
    // The text is looked up as given, so callers trim it first. An unknown source counts as not
    // live, just like no source at all.
    const auto type = sheet.sources.find(*source);
    return type != sheet.sources.end() && type->second == 1;
}

std::vector<catalog::sheet::Field> offered_fields(std::vector<catalog::sheet::Field> fields,
                                                  const std::optional<std::vector<std::string>>& columns,
                                                  std::vector<catalog::sheet::Field>& absent) {
    // Without a column list `absent` is left untouched, not cleared, so it should come in empty.
    if (!columns) return fields;
    catalog::sheet::FieldsOfTable split = catalog::sheet::fields_of_table(std::move(fields), *columns);
    absent = std::move(split.absent);
    // A member of a local is not moved implicitly on return; without the move the list would be
    // copied.
    return std::move(split.present);
}

void refuse_absent_fields(const catalog::TablesAndChannels& catalog, const OpenSheet& sheet,
                          const std::map<std::string, JsonValue>& values, std::vector<std::string>& errors) {
    std::vector<std::string_view> named;  // a column that two fields show is named once
    for (const catalog::sheet::Field& field : sheet.absent_fields) {
        // Being present is enough: a null sent under an absent field's name is refused too.
        if (!values.contains(field.name) || std::find(named.begin(), named.end(), field.name) != named.end()) continue;
        named.push_back(field.name);
        errors.push_back(fmt::format("{}: la tabella {} non ha questo campo, riapri la scheda",
                                         catalog.translate(field.caption), sheet.table));
    }
}

// The result points into the sheet's layout and into `values`, so both must outlive it and stay
// unchanged while it is used.
std::vector<SentField> sent_fields(const OpenSheet& sheet, const std::map<std::string, JsonValue>& values,
                                   bool live) {
    using catalog::sheet::FieldShow;
    std::vector<SentField> taken;
    for (const catalog::sheet::Field& field : sheet.layout.fields) {
        if (field.read_only || field.kind.tag == Tag::Stamp || field.kind.tag == Tag::Info) continue;
        if ((field.show == FieldShow::Files && live) || (field.show == FieldShow::Live && !live)) continue;
        const auto sent = values.find(field.name);
        if (sent != values.end()) taken.push_back({&field, &sent->second});
    }
    return taken;
}

}  // namespace nuv::engine

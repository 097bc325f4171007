/*
 * Defines the fields a rule detail may constrain and turns one submitted detail row into the form
 * that is stored. The field table is built once, and each entry's allowed rule types come from the
 * same exclusion function that callers can use. Parsing checks the type, then the field against
 * that table, and only then the values, filling a fresh record with what the type uses. The first
 * refusal ends the parse, and for a whole sheet it is returned with its row number.
 */
#include "catalog/filters/rule_fields.hpp"

#include "catalog/filters/detail_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace nuv::catalog::filters {

namespace {

constexpr std::int64_t kDay = 86'400'000;  // milliseconds
constexpr std::int64_t kMinute = 60'000;

// Compares exactly, case included, so the field must come in the table's upper case spelling.
bool is_one_of(std::string_view field, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), field) != names.end();
}

// The kind code that rule_types_for_field reads: 2 for range fields, 3 for filters and
// lengths, 0 for the others.
std::int64_t kind_code(RuleFieldKind kind) {
    switch (kind) {
    case RuleFieldKind::Range: return 2;
    case RuleFieldKind::Filter:
    case RuleFieldKind::Length: return 3;
    default: return 0;
    }
}

std::vector<RuleField> build_rule_fields() {
    struct Entry {
        std::string_view code;
        std::string_view caption;
        RuleFieldKind kind;
        std::optional<std::int64_t> max;
    };
    using K = RuleFieldKind;
    std::vector<Entry> entries = {
        {"ID", "ID", K::List, {}},
        {"CATEGORY", "Category", K::List, {}},
        {"GROUPNAME", "Group", K::List, {}},
        {"SOUNDCODE", "Sound code", K::List, {}},
        {"NATIONAL", "National", K::YesNo, {}},
        {"ARTIST", "Artist", K::List, {}},
        {"TITLE", "Title", K::List, {}},
        {"LABEL", "Label", K::List, {}},
        {"ALBUM", "Album", K::List, {}},
        {"COMPOSER", "Composer", K::List, {}},
        {"COUNTRY", "Country", K::List, {}},
        {"LAYER", "Layer", K::Range, 100},
        {"MOOD", "Mood", K::Range, 9},
        {"VOICE", "Voice", K::List, {}},
        {"ENERGY", "Energy", K::Range, 100},
        {"TEXTURE", "Texture", K::Range, 99},
        {"TEXTUREIN", "Texture IN", K::Range, 99},
        {"TEXTUREOUT", "Texture OUT", K::Range, 99},
        {"YEAR", "Year", K::Range, 2200},
        {"BPM", "BPM", K::Range, 999},
        {"FILTER-FLD", "Filter", K::Filter, {}},
    };
    std::vector<RuleField> fields;
    const auto add = [&](std::string code, std::string caption, RuleFieldKind kind, std::optional<std::int64_t> max) {
        // Starts from every type code, 0 to 5, and lets the exclusions thin the list. MOOD (kind
        // code 2) keeps all six, ID (0) keeps 0 and 1, TEXTURE keeps only 4, and LENGTH (3) keeps
        // only 3.
        std::array<std::int64_t, kRuleTypeCount> all{};
        for (std::int64_t i = 0; i < kRuleTypeCount; ++i) all[static_cast<std::size_t>(i)] = i;
        // Must come before the push below, which moves the code away.
        std::vector<std::int64_t> types = rule_types_for_field(all, code, kind_code(kind));
        fields.push_back({std::move(code), std::move(caption), kind, max ? std::optional<std::int64_t>(0) : std::nullopt,
                          max, std::move(types)});
    };
    for (const auto& e : entries) add(std::string(e.code), std::string(e.caption), e.kind, e.max);
    for (int i = 1; i <= 20; ++i) add(fmt::format("STRING{}", i), fmt::format("String{}", i), K::List, {});
    add("LENGTH", "Length", K::Length, {});
    return fields;
}

std::int64_t clamp(std::int64_t value, std::int64_t low, std::int64_t high) { return std::clamp(value, low, high); }

// A time distance: whole minutes within one day.
Result<std::int64_t, FilterError> check_distance(std::int64_t distance) {
    // Milliseconds in whole minutes, from 0 to 86,340,000 (23:59). A full day is refused, and so
    // is 90,000, which is a minute and a half.
    if (distance < 0 || distance > kDay - 1 || distance % kMinute != 0)
        return fail(FilterError(fmt::format("{}: il formato deve essere HH:MM", "Distanza")));
    return distance;
}

// The value members by the field's kind, into the normalised detail.
Result<void, FilterError> check_rule_value(const RuleField& field, const RuleDetail& given, std::int64_t low,
                                           std::int64_t high, RuleDetail& out) {
    switch (field.kind) {
    case RuleFieldKind::List: {
        // ID is stored as undefined whatever value came with it. The value itself is dropped, so
        // out.value stays empty.
        if (given.undefined || field.code == "ID") {
            out.undefined = true;
            return {};
        }
        const std::string_view value = domain::trim_white_space(given.value);
        // The limit counts characters of the trimmed text, so blanks around it do not use it up.
        if (domain::character_count(value) > 250) return fail(FilterError("Valore: al massimo 250 caratteri"));
        out.value = std::string(value);
        return {};
    }
    case RuleFieldKind::YesNo: {
        // Unlike a list field, an empty text here means undefined rather than an empty value.
        const std::string_view value = domain::trim_white_space(given.value);
        if (given.undefined || value.empty()) {
            out.undefined = true;
            return {};
        }
        if (value != "0" && value != "1")
            return fail(FilterError(fmt::format("valore {} non valido (1 o 0)", value)));
        out.value = std::string(value);
        return {};
    }
    case RuleFieldKind::Range:
        // Each bound is clamped on its own instead of being refused: within 0 to 9, a 12 becomes
        // 9.
        out.value_min = clamp(given.value_min, low, high);
        out.value_max = clamp(given.value_max, low, high);
        return {};
    // Fields of these two kinds allow only type 3, whose values go through check_range_value, so
    // no such field gets here from parse_rule_detail.
    case RuleFieldKind::Filter:
    case RuleFieldKind::Length: return {};
    }
    return {};
}

// The value members of Range and Step details.
Result<void, FilterError> check_range_value(const RuleField& field, const RuleDetail& given, std::int64_t low,
                                            std::int64_t high, RuleDetail& out) {
    switch (field.kind) {
    case RuleFieldKind::Filter:
        // For a filter field value_min carries the filter's id, not a bound, so it must be
        // positive and value_max stays 0.
        if (given.value_min <= 0) return fail(FilterError("Scegliere il filtro"));
        out.value_min = given.value_min;
        return {};
    case RuleFieldKind::Length: {
        // Lengths are milliseconds. Negatives become 0 first, then both must be whole seconds
        // below one day, and the smaller is stored as the minimum: 5,000 and 3,000 are kept as
        // 3,000 to 5,000.
        const std::int64_t first = std::max<std::int64_t>(given.value_min, 0);
        const std::int64_t second = std::max<std::int64_t>(given.value_max, 0);
        for (std::int64_t length : {first, second})
            if (length % 1000 != 0 || length >= kDay)
                return fail(FilterError("Valore: il formato deve essere HH:MM:SS"));
        out.value_min = std::min(first, second);
        out.value_max = std::max(first, second);
        return {};
    }
    default: return check_rule_value(field, given, low, high, out);
    }
}

}  // namespace

const std::vector<RuleField>& rule_field_column() {
    static const std::vector<RuleField> fields = build_rule_fields();
    return fields;
}

// Keeps the order of the given types, repeats included, and lets a code outside 0 to 5 through.
// Checking the type's range is therefore the work of parse_rule_detail.
std::vector<std::int64_t> rule_types_for_field(std::span<const std::int64_t> types, std::string_view field,
                                               std::int64_t kind_code) {
    std::vector<std::int64_t> allowed;
    for (std::int64_t type : types) {
        bool excluded = false;
        switch (type) {
        case 0:
        case 1: excluded = is_one_of(field, {"LENGTH", "FILTER-FLD", "TEXTURE"}); break;
        case 2:
        case 5: excluded = is_one_of(field, {"ID", "LENGTH", "FILTER-FLD", "TEXTURE"}); break;
        // Needs a kind code of at least 2, so text and yes/no fields cannot have a range. Type 4
        // below is stricter and takes range fields only, which also shuts out filters and lengths.
        case 3: excluded = kind_code < 2 || field == "TEXTURE"; break;
        case 4: excluded = kind_code != 2 || is_one_of(field, {"TEXTUREIN", "TEXTUREOUT"}); break;
        default: break;
        }
        if (!excluded) allowed.push_back(type);
    }
    return allowed;
}

Result<RuleDetail, FilterError> parse_rule_detail(const RuleDetail& detail) {
    const std::int64_t type = detail.rule_type;
    // Checked first because the cast to RuleType further down relies on a code from 0 to 5.
    if (type < 0 || type >= kRuleTypeCount)
        return fail(FilterError(fmt::format("tipo di regola {} non valido", type)));
    const std::string_view name = domain::trim_white_space(detail.fieldname);
    const RuleField* field = nullptr;
    for (const auto& candidate : rule_field_column()) {
        if (domain::equals_ascii_ci(candidate.code, name)) {
            field = &candidate;
            break;
        }
    }
    // An unknown field and a known field that does not allow this type get the same refusal, which
    // quotes the name as it was typed.
    if (!field || std::find(field->types.begin(), field->types.end(), type) == field->types.end())
        return fail(FilterError(fmt::format("campo {} non valido per questo tipo di regola", detail.fieldname)));

    // Starts from defaults, so a member the type does not use is stored as 0 or empty even when
    // the row carried a value for it.
    RuleDetail out;
    out.rule_type = type;
    out.fieldname = field->code;
    // Only a step may go below zero: for MOOD, with a maximum of 9, its bounds are clamped to -9
    // to 9, while the other types use 0 to 9.
    const std::int64_t low = (type == 4 && field->max) ? -*field->max : 0;
    // The 3000 stands in for fields without a maximum. Clamping happens only for range fields,
    // which all have one.
    const std::int64_t high = field->max.value_or(3000);
    const std::int64_t dt = detail.distance_type;
    const std::int64_t selection = detail.selection_mode > 0 ? 1 : 0;
    const std::int64_t apply = detail.apply_to > 0 ? 1 : 0;
    switch (static_cast<RuleType>(type)) {
    case RuleType::MinimumSeparation: {
        NUV_TRY(check_rule_value(*field, detail, low, high, out));
        // The distance type decides the unit. At 0 or below the distance is a time and can be
        // refused; above 0 it is a plain number, clamped to 0 to 1000. The raw dt is tested, and a
        // value such as 5 is then stored as 2.
        if (dt <= 0) out.distance = NUV_TRY(check_distance(detail.distance));
        else out.distance = clamp(detail.distance, 0, 1000);
        out.distance_type = clamp(dt, 0, 2);
        out.selection_mode = selection;
        break;
    }
    case RuleType::Offset:
        NUV_TRY(check_rule_value(*field, detail, low, high, out));
        out.distance = NUV_TRY(check_distance(detail.distance));
        out.max_number = clamp(detail.max_number, 0, 3650);
        // max_days is kept only with distance type 2. Every other distance type is stored as 1 and
        // leaves max_days at 0.
        if (dt == 2) out.max_days = clamp(detail.max_days, 0, 3650);
        out.distance_type = dt == 2 ? 2 : 1;
        out.selection_mode = selection;
        break;
    case RuleType::Sequence:
        NUV_TRY(check_rule_value(*field, detail, low, high, out));
        // Here the distance is a plain number and is clamped, so unlike an offset's it cannot
        // cause a refusal.
        out.distance = clamp(detail.distance, 0, 3650);
        out.max_number = clamp(detail.max_number, 0, 3650);
        out.distance_type = 2;
        out.selection_mode = selection;
        out.apply_to = apply;
        break;
    case RuleType::Range:
    case RuleType::Step:
        NUV_TRY(check_range_value(*field, detail, low, high, out));
        out.selection_mode = 1;
        // apply_to is kept for a step only; a range is stored with 0 whatever the row says.
        out.apply_to = (apply == 1 && type == 4) ? 1 : 0;
        break;
    case RuleType::Selection:
        NUV_TRY(check_rule_value(*field, detail, low, high, out));
        out.max_number = clamp(detail.max_number, 0, 100);
        out.distance_type = 2;
        out.selection_mode = 1;
        out.apply_to = apply;
        break;
    }
    return out;
}

// Stops at the first row that fails and returns none of the rows before it. No rows give an empty
// list, which is a success.
Result<std::vector<RuleDetail>, FilterError> collect_numbered_rows(std::span<const RuleDetail> rows) {
    std::vector<RuleDetail> details;
    details.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto parsed = parse_rule_detail(rows[i]);
        if (!parsed) return fail(FilterError(fmt::format("riga {}: {}", i + 1, parsed.error().message())));
        details.push_back(std::move(parsed).value());
    }
    return details;
}

}  // namespace nuv::catalog::filters

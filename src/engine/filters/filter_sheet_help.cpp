// What an open filter or rule sheet asks while the user edits it: the values a field takes
// ("field_values"), the properties and filters of an archive ("filter_archive") and the count
// and first rows of the conditions on screen ("filter_count"). They change nothing. A filter
// sheet reads only the archives it offered when it opened: the archive is the client's text,
// and any other table (one the user's rights refuse, or "users") is refused by name.

#include "catalog/filters/filter_elements.hpp"
#include "catalog/filters/rule_fields.hpp"
#include "catalog/filters/sheet_checks.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/filters/commands.hpp"
#include "engine/filters/sheet_properties.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace nuv::engine {

namespace {

// Passed as the last argument of distinct_values. The request has no say in it, unlike the preview
// below, whose row count the client sends.
constexpr std::uint64_t kValueLimit = 500;
// Ceiling on the preview rows a client may ask for: a request for 1000 is cut to 200, while a
// request for 50 stays 50.
constexpr std::uint64_t kPreviewLimit = 200;

// Shared by the two handlers that need a FilterForm. "field_values" has its own wording, because
// it accepts a rule sheet as well.
CommandError not_a_filter_sheet() { return CommandError::invalid("non è la scheda di un filtro"); }

// The archive in lower case when the sheet offered it; "archivio {} non valido" naming it as
// sent otherwise.
EngineResult<std::string> offered_archive(const FilterForm& form, std::string_view archive) {
    // The comparison ignores ASCII case, so "Songs" matches an offered "songs". With no archive in
    // the form, every name is refused.
    const bool offered = std::any_of(form.archives.begin(), form.archives.end(),
                                     [&](const std::string& table) { return domain::equals_ascii_ci(table, archive); });
    if (!offered) return fail(CommandError::invalid(fmt::format("archivio {} non valido", archive)));
    // Lowering the client's text is enough: it matched an offered name apart from case, so the
    // result is that name in lower case.
    return domain::ascii_lower(archive);
}

// Covers both a field the column does not know and one it knows but whose kind is not List.
CommandError no_values(std::string_view field) {
    return CommandError::invalid(fmt::format("campo {} senza valori", field));
}

}  // namespace

// The kind of sheet decides which tables are searched: a rule looks through several tables fixed
// by the channel, a filter through the one archive the request names. Both branches check the
// field against their own column first, so distinct_values is reached only with a listed field.
EngineResult<protocol::outcome::Values> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::FieldValues& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    std::vector<std::string> archives;
    // A rule is not tied to an archive, so an archive sent with the request is ignored here.
    if (std::holds_alternative<catalog::Rule>(sheet->form)) {
        const auto& fields = catalog::filters::rule_field_column();
        const bool text_field = std::any_of(fields.begin(), fields.end(), [&](const catalog::filters::RuleField& field) {
            // "ID" is left out even where its kind is List, so asking for it, in any letter case,
            // ends in the "senza valori" refusal.
            return field.kind == catalog::filters::RuleFieldKind::List && field.code != "ID" &&
                   domain::equals_ascii_ci(field.code, command.field);
        });
        if (!text_field) return fail(no_values(command.field));
        const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
        // A Tv channel searches three tables; every other kind searches four, with songs first.
        if (channel.kind != catalog::ChannelKind::Tv) archives.push_back("songs");
        for (const char* table : {"clips", "commercials", "programs"}) archives.push_back(table);
    } else if (const auto* form = std::get_if<FilterForm>(&sheet->form)) {
        const auto& elements = catalog::filters::filter_field_column();
        const bool text_field =
            std::any_of(elements.begin(), elements.end(), [&](const catalog::filters::ElementDef& element) {
                return element.kind == catalog::filters::ElementKind::List &&
                       domain::equals_ascii_ci(element.code, command.field);
            });
        // The field is checked before the archive, so a request wrong in both is told about the
        // field.
        if (!text_field) return fail(no_values(command.field));
        if (!command.archive) return fail(CommandError::invalid("archivio mancante"));
        archives.push_back(NUV_TRY(offered_archive(*form, *command.archive)));
    } else {
        // Other kinds of sheet stop here, before any values are read.
        return fail(CommandError::invalid("non è la scheda di un filtro o di una regola"));
    }
    protocol::outcome::Values reply;
    reply.values =
        NUV_TRY(filters(engine).distinct_values(context.channel, archives, command.field, command.text, kValueLimit));
    return reply;
}

// Makes the same catalog call as the opening of the filter sheet, for the archive now on screen.
// The archive is not stored in the sheet, so later requests must name it again.
EngineResult<protocol::outcome::ArchiveLists> handle(Engine& engine, const SessionContext& context,
                                                     const protocol::command::FilterArchive& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const auto* form = std::get_if<FilterForm>(&sheet->form);
    if (!form) return fail(not_a_filter_sheet());
    const std::string archive = NUV_TRY(offered_archive(*form, command.archive));
    // The sheet's element goes along so that a stored filter is not offered as a condition of
    // itself; it is empty for a filter not saved yet.
    const catalog::FilterDetailChoices choices =
        NUV_TRY(filters(engine).filter_detail_choices(context.channel, archive, sheet->element));
    return protocol::outcome::ArchiveLists{sheet_properties(choices.properties), sheet_properties(choices.filters)};
}

// Builds a throwaway filter from the request, validates it, runs it and turns the preview into the
// reply. The open sheet's own filter is neither used nor altered, so unsaved conditions can be
// counted freely.
EngineResult<protocol::FilterCountOut> handle(Engine& engine, const SessionContext& context,
                                              const protocol::command::FilterCount& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const auto* form = std::get_if<FilterForm>(&sheet->form);
    if (!form) return fail(not_a_filter_sheet());
    const std::string archive = NUV_TRY(offered_archive(*form, command.archive));
    // The conditions on screen pass the save's checks; the description is not theirs to fail.
    catalog::Filter provisional;
    provisional.description = "-";
    provisional.table_element = archive;
    provisional.details = command.details;
    // The archive has already been matched against the sheet's list, so the validator needs only
    // this one name.
    const std::string archives[] = {archive};
    auto checked = catalog::filters::validate_filter(provisional, archives);
    if (!checked) return fail(CommandError::invalid(checked.error().message()));
    // Runs the details that came out of the validation, not those of the request, as a save stores
    // the validated ones too.
    const catalog::FilterPreview preview =
        NUV_TRY(filters(engine).apply_filter(context.channel, checked->table_element, checked->details,
                                             std::min(command.preview.value, kPreviewLimit)));
    protocol::FilterCountOut reply;
    reply.count = preview.count;
    reply.columns = preview.columns;
    reply.rows.reserve(preview.rows.size());
    for (const std::vector<std::string>& row : preview.rows) {
        std::vector<domain::JsonValue> cells;
        cells.reserve(row.size());
        // Cells travel as JSON strings whatever the column holds: a cell reading 12 is sent as
        // "12", not as a number.
        for (const std::string& text : row) cells.push_back(domain::JsonValue::string(text));
        reply.rows.push_back(std::move(cells));
    }
    // Taken from the same checked details as the count, so the split and the rows describe the
    // same conditions.
    reply.split = catalog::filters::split_elements(checked->details);
    return reply;
}

}  // namespace nuv::engine

// The modules' hooks (core/module_hooks.hpp), each row naming a module's own functions.

#include "catalog/setup/setup_tables.hpp"
#include "engine/clocks/commands.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/element_openers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/module_hooks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/database/backup_restore.hpp"
#include "engine/devmgr/dev_edits.hpp"
#include "engine/devmgr/dev_tabs.hpp"
#include "engine/filters/commands.hpp"
#include "engine/schedule/commercials_export.hpp"
#include "engine/imports/adv_import.hpp"
#include "engine/packets/commands.hpp"
#include "engine/playlists/commands.hpp"
#include "engine/recycle/after_deletion.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine/setup/channel_folders.hpp"
#include "engine/setup/rights_mass_change.hpp"
#include "engine/setup/setup_sheet.hpp"
#include "engine/setup/table_exports.hpp"
#include "engine/setup/user_guards.hpp"
#include "engine/templates/commands.hpp"
#include "engine/sheets/files_beside_saves.hpp"

namespace nuv::engine {

namespace {

// A restore the server was stopped in the middle of left its scratch schema behind.
void drop_scratch_schemas_of_stopped_restores(Engine& engine) {
    if (engine.start.site) drop_left_scratch_schemas(*schema_swap(engine), *engine.start.site);
}

bool is_users_table(catalog::TableRef table) { return table == "users"; }

constexpr GridSource kGridSources[] = {
    // The device manager's lists are read from their files, by their tabs.
    {.serves = is_device_manager_list,
     .open = open_dev_list_rows,
     .close = close_dev_mgr_tab,
     .refresh = refresh_dev_list,
     .remove = delete_dev_list_rows},
    // The setup tables whose stored cells are not what a user reads.
    {.serves = decorates_setup_rows, .decorate = decorate_setup_rows},
    // The recycle bin's rows are files: a deletion deletes them from the bin.
    {.serves = is_recycle_bin_list, .remove = delete_recyclebin_rows},
    // A packet is several rows, deleted together by the packets module.
    {.serves = is_packet_table, .remove = delete_packet_rows},
    // Nobody deletes their own user or the last manager.
    {.serves = is_users_table, .check_delete = check_users_delete},
    // The commercials' grid offers the import of the commercials' lists.
    {.serves = is_adv_import_table, .offers_import = adv_import_available},
};

// A backup or safety dump the server was stopped in the middle of left its partial file.
void remove_partial_files_of_stopped_backups(Engine& engine) {
    if (engine.start.site) remove_partial_backups(*engine.start.site);
}

constexpr StartStep kStartSteps[] = {drop_scratch_schemas_of_stopped_restores, remove_partial_files_of_stopped_backups};

// Sessions are checked against the users and rights the engine holds: a change of them
// counts from the next request. A failed read keeps what the engine has.
void reload_rights_after_write(Engine& engine, const SessionContext&, catalog::TableRef, const WriteDetails&,
                               std::vector<std::string>&) {
    (void)reload_rights(engine);
}

using enum catalog::WriteStep;

// In the order their notes reach the reply: the playout's files, the desktop program's,
// the rights, then one record's folders and files.
constexpr AfterWriteStep kAfterWriteSteps[] = {
    // A deletion's files first: their notes say what went to the recycle bin.
    {.step = NoSteps, .of = StepOf::DeletedRecords, .run = deleted_records_after_write},
    {.step = AddXml, .of = StepOf::Table, .run = add_xml_after_write},
    {.step = AutomationLists, .of = StepOf::Table, .run = automation_lists_after_write},
    {.step = CommercialsSchedule, .of = StepOf::Table, .run = commercials_schedule_after_write},
    {.step = SetupTableText, .of = StepOf::Table, .run = setup_table_text_after_write},
    {.step = SourceConfiguration, .of = StepOf::Table, .run = source_configuration_after_write},
    {.step = SettingsTables, .of = StepOf::Table, .run = settings_tables_after_write},
    {.step = Rights, .of = StepOf::Table, .run = reload_rights_after_write},
    {.step = ChannelFolders, .of = StepOf::Records, .run = channel_folders_after_write},
    {.step = CompositionFile, .of = StepOf::Records, .run = composition_file_after_write},
};

bool is_setup_table(catalog::TableRef table) { return catalog::setup::setup_table(table.name()).has_value(); }

// The tables whose rows open in a module's own tab.
constexpr ElementOpener kElementOpeners[] = {
    {.opens = [](catalog::TableRef table) { return table == "rules"; },
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(open_rule_sheet(engine, context, element.id, element.read_only_right));
     }},
    {.opens = [](catalog::TableRef table) { return table == "filters"; },
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(open_filter_sheet(engine, context, element.id, element.read_only_right));
     }},
    {.opens = is_setup_table,
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(build_setup_sheet(engine, context, element.grid, element.id, element.read_only_right));
     }},
    // Several rows of the users' rights change together in a setup sheet of their own.
    {.opens = [](catalog::TableRef table) { return table == "userrights"; },
     .open_many = [](Engine& engine, const SessionContext& context, std::uint64_t grid,
                     std::span<const domain::Value> ids, bool read_only_right) {
         return opened_as(open_rights_mass_change(engine, context, grid, ids, read_only_right));
     }},
    {.opens = [](catalog::TableRef table) { return table == "template"; },
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(open_template(engine, context, element.id));
     }},
    {.opens = [](catalog::TableRef table) { return table == "compositions"; },
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(open_composition(engine, context, element.id));
     }},
    {.opens = [](catalog::TableRef table) { return table == "clock_list"; },
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(open_clock(engine, context, element.id, false));
     }},
    {.opens = [](catalog::TableRef table) { return table == "manual_playlist"; },
     .open = [](Engine& engine, const SessionContext& context, const ElementToOpen& element) {
         return opened_as(open_playlist(engine, context, element.id, false));
     }},
};

}  // namespace

std::span<const ElementOpener> element_openers() { return kElementOpeners; }

const ModuleHooks& module_hooks() {
    static const ModuleHooks hooks{kGridSources, kStartSteps, kAfterWriteSteps};
    return hooks;
}

}  // namespace nuv::engine

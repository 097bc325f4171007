#pragma once
// The copies of catalog tables the desktop program reads from the shared folder: each table
// a tab-separated text file described by its section of the folder's Schema.ini, under
// Data/Database (the common setup tables) or Data/Database/{acronym} (a channel's rows), and
// the media sources as Config/Source_Configuration.xml. Rewritten after the setup tables
// change. Every file is written whole through the atomic write: a full disk or a read-only
// folder leaves the old Schema.ini and the old table file as they were, never a truncated
// one, and an unchanged table structure leaves Schema.ini byte for byte.

#include "catalog/tables/table_ref.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
struct TableRows;
class DailyPlaylists;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// Writes the table's file "{table}.txt" and its Schema.ini section into the folder (a path
// built under the shared folder, reached beneath it with links refused), made with its
// parents when missing. Schema.ini is rewritten only when the section changed, and before the
// table file: when it cannot be written, the table file is not touched. The error's text on
// failure.
std::optional<std::string> export_table_text(const std::filesystem::path& shared, const std::filesystem::path& folder,
                                             const catalog::TableRows& table);

// After a common setup table changed: the table's file in Data/Database when its writes owe
// one (catalog::WriteStep::SetupTableText), and Source_Configuration.xml when they owe that
// (the sources); nothing for any other table or without a shared folder. The notes tell what
// failed.
std::vector<std::string> export_setup_table(Engine& engine, catalog::TableRef table);

// After the settings changed: the settings rows of the channel (none or empty: of every
// channel of the catalog) in Data/Database/{acronym}, read as the channel's database export
// mode says (its own rows only for 2, with the common ones otherwise). The notes tell what
// failed; nothing without a shared folder.
std::vector<std::string> export_settings_tables(Engine& engine, const std::optional<std::string>& channel);

// The channel whose settings a change made on the session's channel concerns: the acronym
// it resolves to; none for the common channel and for all channels, and when it does not
// resolve.
std::optional<std::string> settings_export_channel(const Engine& engine, std::string_view channel);

// The steps after a write (core/after_write.hpp): the table's text file; Source_Configuration.xml;
// the settings files of the record's stored channel when the write names it, else of the
// channel settings_export_channel gives for the session's.
void setup_table_text_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                  std::vector<std::string>& notes);
void source_configuration_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                      std::vector<std::string>& notes);
void settings_tables_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table, const WriteDetails& details,
                                 std::vector<std::string>& notes);

// Source_Configuration.xml in the shared folder's Config: one section "Row{ID}" per media
// source with ID, Type, Name, Path, Path1, Path2, Path3 and CommandIN. The error's text on
// failure.
std::optional<std::string> write_source_configuration(catalog::DailyPlaylists& catalog,
                                                      const std::filesystem::path& shared);

}  // namespace nuv::engine

#pragma once
// The choices of the last media import and of the last commercials import, kept in this
// computer's configuration (sections "Import" and "Import_Adv") so that the import dialog
// opens with them. Written at the end of every such import, finished or cancelled.

#include "catalog/tables/table_ref.hpp"
#include "config/settings_doc.hpp"
#include "protocol/requests/import_records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct ImportJob;

// Sets the keys of a media import into `doc`: "Import" with ConversionMediaProfile,
// Operation, Source, SubFolder, Folder (the folder of the first file, only when there are
// files) and Name-Songs (only for the tables "songs" and "clips"), ExistingFile, Duplicate.
void set_media_import_settings(config::SettingsDoc& doc, const protocol::ImportSettings& settings,
                               catalog::TableRef table, const std::vector<std::string>& files);

// The text of a path before its last "\" or "/"; empty without either.
std::string folder_of(std::string_view path);

// Saves the job's settings into the computer's configuration; nothing without a site. A
// configuration that exists but cannot be read is left alone (saving would lose its other
// sections): the save is skipped with a kind-8 log line "{path}: {error}", as is a failed
// write. The job's status is never changed.
void save_import_settings(Engine& engine, const ImportJob& job);

}  // namespace nuv::engine

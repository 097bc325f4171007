#pragma once
// The import of one media file once its worker has ended, on the engine thread: the file's
// element inserted or replaced in the catalog (an import from a grid) or the values of a new
// segment prepared for the open sheet (an import into a sheet's segments), the source file
// removed after a move when the worker wrote the destination from it, the engine log lines
// and the file's one line in the job's status.

#include "catalog/elements/element_records.hpp"
#include "engine/imports/import_job.hpp"

#include <string>
#include <utility>
#include <vector>

namespace nuv::engine {

struct Engine;

// Ends the file's work: exactly one line is added to the job, whatever happened.
void import_file(Engine& engine, ImportJob& job, const std::string& file, ImportFile import, ImportedMedia media);

// The (name, value) pairs of a field map, each copied, passing over the entry named "id".
std::vector<catalog::FieldValue> next_field_except_id(const catalog::ColumnValues& values);

}  // namespace nuv::engine

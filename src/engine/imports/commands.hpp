#pragma once
// The media import and its job slot: the handlers of "import_options", "import_subfolders",
// "browse", "import", "import_status" and "import_cancel"; the segment import of a sheet
// ("segment_sources", "import_segments"); the external data ("external_options",
// "external_import", "external_export").

#include "engine/imports/external_export.hpp"
#include "engine/imports/external_import.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/imports/import_options.hpp"
#include "engine/imports/segment_import.hpp"

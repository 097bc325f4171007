#pragma once
// The media import and its job slot: the handlers of "import_options", "import_subfolders",
// "browse", "import", "import_status" and "import_cancel"; the segment import of a sheet
// ("segment_sources", "import_segments").

#include "engine/imports/import_job.hpp"
#include "engine/imports/import_options.hpp"
#include "engine/imports/segment_import.hpp"

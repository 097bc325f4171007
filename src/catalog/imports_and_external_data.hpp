#pragma once
// What the imports ask of the catalog: the media import (conversion profiles, elements by
// file, codes present, the metadata written into records: catalog/import/), the channel's
// folders of commercial lists and data files, and the external data imported and exported
// (catalog/extdata/).

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "catalog/import/code_check.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class ImportsAndExternalData {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~ImportsAndExternalData() = default;

    // The operations are the rows of imports_and_external_data.def, each with its answer on a catalog
    // with no database behind it.
#define NUV_AREA_OPERATIONS "catalog/imports_and_external_data.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog

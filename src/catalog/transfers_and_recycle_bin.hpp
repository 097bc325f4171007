#pragma once
// What moves between channels and into the recycle bin: a channel's tables copied from another
// channel's (catalog/chcopy/: the tables copied, ids remapped, the copy for a worker), the
// copies of elements sent to other channels (catalog/send/), and the recycle bin of media
// files, the list `recyclebin` with the records that still name a file (catalog/recycle/).

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/chcopy/remap.hpp"
#include "catalog/chcopy/table_copy.hpp"
#include "catalog/recycle/bin_paths.hpp"
#include "catalog/send/send_records.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog {

class TransfersAndRecycleBin {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~TransfersAndRecycleBin() = default;

    // The operations are the rows of transfers_and_recycle_bin.def. On a catalog with no database
    // behind it: nothing is copied or sent, and the recycle bin, a database table, is not there.
#define NUV_AREA_OPERATIONS "catalog/transfers_and_recycle_bin.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog

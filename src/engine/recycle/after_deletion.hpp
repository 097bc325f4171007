#pragma once
// What a grid's deletion of records owes their files once the catalog has deleted them: the
// events files that named them go, the desktop program's export and the fingerprints of the
// media learn of it, the lines of the deletion are logged, and the media files go to the
// recycle bin, each checked against the records that still name it. A step after a write of
// the deleted records (core/after_write.hpp), so the grid's command only deletes.

#include "catalog/tables/table_ref.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;
struct WriteDetails;

// The step; the bin's notes ("Nel cestino: ...", a file kept and why) join the notes.
void deleted_records_after_write(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                 const WriteDetails& details, std::vector<std::string>& notes);

}  // namespace nuv::engine

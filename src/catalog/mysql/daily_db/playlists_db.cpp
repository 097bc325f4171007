// The daily playlists area (catalog.daily_playlists()) on the MySQL backend: each operation
// runs over the backend context with the statements of the module folders. The class is seen
// only here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/daily_playlists.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/daily_db/carried_edits.hpp"
#include "catalog/mysql/daily_db/channel_settings.hpp"
#include "catalog/mysql/daily_db/day_exports.hpp"
#include "catalog/mysql/daily_db/day_notices.hpp"
#include "catalog/mysql/daily_db/day_rows.hpp"
#include "catalog/mysql/daily_db/day_save.hpp"
#include "catalog/mysql/daily_db/day_status.hpp"
#include "catalog/mysql/daily_db/element_lookups.hpp"
#include "catalog/mysql/daily_db/filter_lookups.hpp"
#include "catalog/mysql/daily_db/media_file_list.hpp"
#include "catalog/mysql/daily_db/reference_tables.hpp"
#include "catalog/mysql/history_db/history_reads.hpp"
#include "catalog/mysql/plupdate_db/playlist_rewrites.hpp"

namespace nuv::catalog::mysql {

namespace {

class PlaylistsDb final : public DailyPlaylists {
public:
    explicit PlaylistsDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/daily_playlists.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<DailyPlaylists> make_playlists_db(Backend& backend) {
    return std::make_unique<PlaylistsDb>(backend);
}

}  // namespace nuv::catalog::mysql

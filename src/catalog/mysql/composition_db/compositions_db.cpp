// The compositions and manual playlists area (catalog.compositions_and_playlists()) on the
// MySQL backend: each operation runs over the backend context with the statements of
// composition_db/ and manualpl_db/. The class is seen only here; the catalog gets it from its
// factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/compositions_and_playlists.hpp"
#include "catalog/mysql/composition_db/composition_reading.hpp"
#include "catalog/mysql/composition_db/composition_save.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_reading.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_save.hpp"

namespace nuv::catalog::mysql {

namespace {

class CompositionsDb final : public CompositionsAndPlaylists {
public:
    explicit CompositionsDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/compositions_and_playlists.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<CompositionsAndPlaylists> make_compositions_db(Backend& backend) {
    return std::make_unique<CompositionsDb>(backend);
}

}  // namespace nuv::catalog::mysql

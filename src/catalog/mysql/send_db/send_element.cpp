#include "catalog/mysql/send_db/send_element.hpp"

namespace nuv::catalog::mysql::send_db {

CatalogResult<SendOutcome> send_element(Backend&, const SendRequest&) {
    return fail(CatalogError::composed("non ancora"));
}

CatalogResult<std::vector<std::string>> codes_in_use(db::Connection&, const Backend&, std::string_view,
                                                     std::string_view, std::string_view, std::uint64_t) {
    return fail(CatalogError::composed("non ancora"));
}

}  // namespace nuv::catalog::mysql::send_db

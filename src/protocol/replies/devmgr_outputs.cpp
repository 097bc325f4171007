/*
 * Writes a device-manager instance as a JSON array of two strings, the first built by manager_key.
 */
#include "protocol/replies/devmgr_outputs.hpp"

#include "protocol/json/json_writer.hpp"

#include <fmt/format.h>

namespace nuv::protocol {

std::string manager_key(std::string_view computer, std::string_view suffix) {
    // The bar stays even when the suffix is empty: "PC1" gives "PC1|".
    return fmt::format("{}|{}", computer, suffix);
}

void wire::Codec<config::devmgr::DevManagerEndpoint>::write(JsonWriter& writer,
                                                            const config::devmgr::DevManagerEndpoint& endpoint) {
    writer.begin_array();
    // Key before label: the array has no names, so position alone distinguishes them.
    writer.string(manager_key(endpoint.computer, endpoint.suffix));
    writer.string(config::devmgr::manager_label(endpoint));
    writer.end_array();
}

}  // namespace nuv::protocol

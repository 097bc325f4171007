/*
 * Builds the Invalid form where CatalogError is complete, since the header only forward-declares
 * it.
 */
#include "protocol/replies/command_error.hpp"

#include "catalog/catalog_error.hpp"

namespace nuv::protocol {

CommandError::CommandError(const catalog::CatalogError& error) : form(Invalid{error.message()}) {}

}  // namespace nuv::protocol

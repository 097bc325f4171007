/*
 * Defines StartConfig's special members where catalog::Catalog is complete, which destroying its
 * unique_ptr member requires.
 */
#include "engine/core/start_config.hpp"

#include "catalog/catalog.hpp"

namespace nuv::engine {

StartConfig::StartConfig() = default;
StartConfig::StartConfig(StartConfig&&) noexcept = default;
StartConfig& StartConfig::operator=(StartConfig&&) noexcept = default;
StartConfig::~StartConfig() = default;

}  // namespace nuv::engine

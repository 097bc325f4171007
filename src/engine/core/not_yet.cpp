#include "engine/core/not_yet.hpp"

#include "catalog/elements/element_records.hpp"
#include "domain/value.hpp"
#include "engine/core/tabs.hpp"
#include "protocol/replies/grid_outputs.hpp"
#include "protocol/replies/schedule_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <fmt/format.h>

namespace nuv::engine::not_yet {

namespace {

CommandError not_built(std::string_view name) {
    return CommandError::internal(fmt::format("comando non ancora disponibile: {}", name));
}

std::string not_available(std::string_view what) { return fmt::format("non ancora disponibile: {}", what); }


}  // namespace

CommandError command_not_built(std::string_view name) { return not_built(name); }

std::string database_export_mode_reason() { return not_available("esportazione del database"); }


}  // namespace nuv::engine::not_yet

/*
 * Builds the errors of the configuration readers and turns them into user text. The factories put
 * finished wording in detail, except for Xml, whose prefix message() adds.
 */
#include "config/config_error.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <system_error>

namespace nuv::config {

ConfigError ConfigError::io(int error_number) {
    return {Kind::Io, std::generic_category().message(error_number), error_number};
}

ConfigError ConfigError::xml(std::string description) { return {Kind::Xml, std::move(description), 0}; }

ConfigError ConfigError::too_large(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // The path goes through to_valid_utf8 because a file name may hold bytes that are not UTF-8.
    return {Kind::TooLarge,
            fmt::format("il file {} supera il limite di {} byte", domain::to_valid_utf8(path.string()), max_bytes), 0};
}

ConfigError ConfigError::outside(std::string_view path) {
    return {Kind::Outside, fmt::format("{}: è un collegamento o porta fuori dalla sua cartella", domain::to_valid_utf8(path)),
            0};
}

std::string ConfigError::message() const {
    return kind == Kind::Xml ? fmt::format("XML: {}", detail) : detail;
}

}  // namespace nuv::config

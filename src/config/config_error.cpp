#include "config/config_error.hpp"

#include <fmt/format.h>

#include <system_error>

namespace nuv::config {

ConfigError ConfigError::io(int error_number) {
    return {Kind::Io, std::generic_category().message(error_number)};
}

ConfigError ConfigError::xml(std::string description) { return {Kind::Xml, std::move(description)}; }

std::string ConfigError::message() const {
    return kind == Kind::Xml ? fmt::format("XML: {}", detail) : detail;
}

}  // namespace nuv::config

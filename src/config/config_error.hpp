#pragma once
// ConfigError: why reading or writing one of the installation's files failed. Only the
// operating system and malformed XML make these operations fail; content never does
// (a missing key or a text that is no number reads as its documented default).

#include "domain/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace nuv::config {

struct ConfigError {
    enum class Kind : std::uint8_t {
        Io,   // an operating-system error: file not readable, folder not creatable, rename refused
        Xml,  // a document that is not well-formed, or one that could not be written well-formed
        TooLarge,  // a file larger than its reader takes
        Outside,   // a path beneath a folder that meets a link or would leave the folder
    };

    Kind kind;
    // The operating system's own text for Io, the description of the XML problem for Xml,
    // the whole text for TooLarge and Outside.
    std::string detail;
    // The system's error number of Io (0 for the other kinds), so that a caller can tell a
    // missing file from one it may not read.
    int error_number = 0;

    static ConfigError io(int error_number);
    static ConfigError xml(std::string description);
    static ConfigError too_large(const std::filesystem::path& path, std::uint64_t max_bytes);
    static ConfigError outside(std::string_view path);

    // The text shown to users: Io as the system's text, Xml as "XML: {}", TooLarge as
    // "il file {path} supera il limite di {max} byte", Outside as "{path}: è un collegamento o
    // porta fuori dalla sua cartella".
    std::string message() const;

    friend bool operator==(const ConfigError&, const ConfigError&) = default;
};

// What reading or writing one of the installation's files gives back.
template <class T>
using ConfigResult = Result<T, ConfigError>;

}  // namespace nuv::config

#pragma once
// The media file names that records being saved name, so that files no longer named by
// any record can be found.

#include "domain/value.hpp"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace nuv::catalog {

// A record's fields by lower-case column name.
using FieldMap = std::map<std::string, domain::Value, std::less<>>;

// For each record in order, the values under "filename", "fileaudio" and "radiofileaudio"
// (in that order, absent keys skipped) as texts trimmed of white space; empty texts are
// kept.
std::vector<std::string> media_file_names(std::span<const FieldMap> records);

}  // namespace nuv::catalog

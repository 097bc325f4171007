#pragma once
// The web client (the index page, its scripts and its style sheet) as the program carries
// it: compiled in from web/ at build time and served from memory, never read from disk.

#include "server/web_server.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::server {

// The stored index page with "__NUV_VERSION__" replaced by the version, then
// "__NUV_VERSION_DATE__" by the build date.
std::string index_page(std::string_view stored, std::string_view version, std::string_view date);

// The script that gives the client the table of tables (TABLE_TRAITS: for each table with any,
// which of own_file, segments, play, history, send, import, filter and packet it has), made
// from the server's own table so that the client keeps no list of table names.
std::string table_traits_script();

// The client's files in the order of their routes: "/" (the index page, built once with this
// program's version and build date), the table script, then the scripts of web/ and the style
// sheet, each with its content type. The texts live as long as the program.
const std::vector<StaticFile>& web_client_files();

}  // namespace nuv::server

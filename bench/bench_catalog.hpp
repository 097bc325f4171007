#pragma once
// The MySQL catalog of a benchmark's own schema, for the benchmarks that call the catalog.

#include "bench_database.hpp"

#include "catalog/channels/channel_scope.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace nuv::bench {

// Connected to the schema with the channels of `scope` (by default every channel); none, with
// the reason on the standard error, when it cannot be opened.
inline std::unique_ptr<catalog::mysql::MysqlCatalog> open_bench_catalog(
    const BenchServer& server, std::string_view schema, const catalog::ChannelScope& scope = catalog::ChannelScope::all()) {
    auto opened = catalog::mysql::connect(server.settings(schema), scope, {});
    if (!opened) {
        std::fprintf(stderr, "cannot open the catalog: %s\n", opened.error().message().c_str());
        return nullptr;
    }
    for (const std::string& warning : opened->warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    return std::move(opened->catalog);
}

}  // namespace nuv::bench

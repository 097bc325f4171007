#pragma once
// An engine on the MySQL catalog of a scratch schema of the harness's MariaDB, with a site on
// computer "regia" (its locks are "REGIA"), as the sheet tests of every module drive it:
// commands as JSON text, the record locks, the statements sent, today's engine log.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "config/open_folder.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"
#include "engine/core/engine.hpp"
#include "engine/site/engine_log.hpp"
#include "engine_commands.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::testing {

namespace fs = std::filesystem;
using nlohmann::json;

inline nlohmann::json parsed(const std::string& reply) {
    nlohmann::json value = nlohmann::json::parse(reply, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << reply;
    return value;
}

inline std::string invalid(std::string_view reason) {
    return R"({"Err":{"type":"invalid","reason":")" + std::string(reason) + "\"}}";
}

class EngineOnDatabase : public ::testing::Test {
protected:
    // A scratch schema of that name holding the data, and the engine on it.
    void start(std::string_view schema, const char* data) {
        schema_ = std::make_unique<ScratchSchema>(schema);
        schema_->run(data);
        start_engine();
    }

    // An engine on the schema with a site on computer "regia" (its locks are "REGIA") and
    // a pool of one connection, so that every statement of the engine's catalog runs on it.
    // The scope is the channel of the requests without a session.
    void start_engine(catalog::ChannelScope scope = catalog::ChannelScope::all()) {
        engine_.reset();
        db::DbSettings settings = schema_->settings();
        settings.max_connections = 1;
        auto opened = catalog::mysql::connect(settings, std::move(scope), {});
        ASSERT_TRUE(opened) << opened.error().message();
        catalog_ = opened->catalog.get();
        engine::StartConfig config;
        config.catalog = std::move(opened->catalog);
        config.site = engine::Site{shared(), "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
        engine_ = std::make_unique<engine::Engine>(std::move(config), engine::Clock::now());
    }

    fs::path shared() const { return folder_.path() / "shared"; }

    std::string run(std::string_view command, std::optional<std::string> session = std::nullopt) {
        return run_command(*engine_, command, std::move(session), events_);
    }
    std::string login(std::string_view user, std::string_view channel = "RDX") {
        return session_of(run(login_command(user, user.substr(0, 1), channel)));
    }
    // Opens a grid of the table and gives its id.
    std::uint64_t grid(std::string_view table, const std::optional<std::string>& session) {
        json opened = parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "{}"}})", table), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("grid", std::uint64_t{0});
    }
    nlohmann::json open(std::uint64_t grid, std::int64_t id, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})", grid, id), session));
    }
    std::string close(std::uint64_t sheet, const std::optional<std::string>& session) {
        return run(fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", sheet), session);
    }
    std::string save(std::uint64_t sheet, std::string_view members, const std::optional<std::string>& session) {
        return run(fmt::format(R"({{"cmd": "save_element", "sheet": {}, {}}})", sheet, members), session);
    }

    // The record locks, as "table/id/holder" in the table's order.
    std::vector<std::string> locks() {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query("SELECT TABLE_NAME, ID_ELEMENT, LOCK_NAME FROM " + schema_->name() +
                                   ".table_record_lock ORDER BY TABLE_NAME, ID_ELEMENT");
        EXPECT_TRUE(rows);
        for (db::Row row : *rows)
            found.push_back(fmt::format("{}/{}/{}", db::column_text(row, "TABLE_NAME").value_or(""),
                                        db::column_i64(row, "ID_ELEMENT"), db::column_text(row, "LOCK_NAME").value_or("")));
        return found;
    }

    // The first column of every row the statement gives, NULL as "NULL".
    std::vector<std::string> first_column(const std::string& sql) {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(sql);
        EXPECT_TRUE(rows) << sql;
        if (!rows) return found;
        for (db::Row row : *rows) found.push_back(db::column_text(row, db::ColumnRef(0)).value_or("NULL"));
        return found;
    }

    // The statements the engine's catalog has sent on its one connection so far, less the
    // ones that asked for the count.
    std::int64_t statements() {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query("SHOW SESSION STATUS LIKE 'Questions'");
        EXPECT_TRUE(rows && rows->next());
        return db::column_i64(rows->row(), db::ColumnRef(1)) - ++counts_;
    }

    std::string text_of(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string todays_log() {
        const domain::DateTime today = domain::local_now();
        const fs::path log = shared() / "Log" / "Application" / "Zentaro" / fmt::format("{:04}", today.year) / "regia" /
                             fmt::format("{:04}{:02}{:02}.txt", today.year, today.month, today.day);
        const auto folder = config::OpenFolder::open_root(log.parent_path());
        if (!folder) return "";
        return engine::read_text_utf8_or_cp1252(*folder, log.filename().string()).value_or("");
    }

    TempFolder folder_;
    std::unique_ptr<ScratchSchema> schema_;
    catalog::mysql::MysqlCatalog* catalog_ = nullptr;  // owned by the engine's start record
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::SeqEvent> events_;
    std::int64_t counts_ = 0;
};

}  // namespace nuv::testing

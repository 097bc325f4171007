#pragma once
// An engine on a TestCatalog, driven request by request on the test's own thread (no engine
// thread), with each command written as JSON and each result read back as the HTTP
// endpoint's JSON text.

#include "engine_commands.hpp"
#include "test_catalog.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::testing {

class TestEngine {
public:
    explicit TestEngine(TestCatalog::State state = {}, std::optional<engine::Site> site = std::nullopt)
        : catalog_(new TestCatalog(std::move(state))), engine_(start(catalog_, std::move(site)), engine::Clock::now()) {}

    TestCatalog& catalog() { return *catalog_; }
    engine::Engine& engine() { return engine_; }

    // The result of one command ({"Ok": ...} or {"Err": ...}); the events it produced are
    // kept in events().
    std::string run(std::string_view command, std::optional<std::string> session = std::nullopt) {
        return run_command(engine_, command, std::move(session), events_);
    }

    // Logs in and gives the session id ("" with a test failure when the login is refused).
    std::string login(std::string_view user, std::string_view password, std::string_view channel = "") {
        const std::string result = run(login_command(user, password, channel));
        const std::string session = session_of(result);
        if (session.empty()) ADD_FAILURE() << "login refused: " << result;
        return session;
    }

    const std::vector<engine::SeqEvent>& events() const { return events_; }

private:
    static engine::StartConfig start(TestCatalog* catalog, std::optional<engine::Site> site) {
        engine::StartConfig config;
        config.catalog.reset(catalog);
        config.site = std::move(site);
        return config;
    }

    TestCatalog* catalog_;  // owned by the engine's start record
    engine::Engine engine_;
    std::vector<engine::SeqEvent> events_;
};

// The table names of TableChanged events.
inline std::vector<std::string> changed_tables(const std::vector<engine::SeqEvent>& events) {
    std::vector<std::string> tables;
    for (const auto& event : events)
        if (const auto* changed = std::get_if<engine::TableChanged>(&event.event)) tables.emplace_back(changed->table.name());
    return tables;
}

}  // namespace nuv::testing

#pragma once
// What the benchmarks that need MariaDB share: the server that scripts/bench starts (passed
// in the NUV_TEST_DB_* variables), a schema of the benchmark's own loaded from the tests'
// schema.sql, the mariadb command-line client run without a shell, and the server's count
// of the statements it executed.

#include "db/connection.hpp"
#include "db/db_settings.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::bench {

struct BenchServer {
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;

    // From the environment; none, with a message on the standard error, when unset.
    static std::optional<BenchServer> from_environment(std::string_view bench_name);

    // A connection without a default schema.
    db::DbResult<db::Connection> connect() const;
    // The catalog settings on a schema: prefix "zn", two connections.
    db::DbSettings settings(std::string_view schema) const;
    // The mariadb client's arguments for the schema (the password goes in the environment).
    std::vector<std::string> client_arguments(std::string_view schema) const;
};

// How a child process ended: its exit status (none when it was killed at the time limit or
// could not start) and its peak resident memory.
struct ChildRun {
    std::optional<int> status;
    long peak_rss_kib = 0;
};

// Runs a program found on PATH with an argument vector (no shell), standard input from a
// file or /dev/null and standard output to /dev/null, the password in the environment;
// killed at the time limit, always reaped.
ChildRun run_client(const std::vector<std::string>& arguments, const std::string& password, const char* input,
                    std::chrono::seconds limit);

// The longest a run of the mariadb client may take before it is killed.
inline constexpr std::chrono::seconds kClientTimeLimit{300};

// Creates the schema afresh with the tables of tests/db/schema.sql and returns a connection
// that uses it; none, with a message on the standard error, on failure.
std::optional<db::Connection> create_bench_schema(const BenchServer& server, std::string_view schema);

// Drops the schema (nothing is reported).
void drop_bench_schema(const BenchServer& server, std::string_view schema);

// Runs a statement of the preparation; false, with the error on the standard error, when it fails.
bool run_statement(db::Connection& conn, const std::string& sql);

// The statements the server has executed since it started ("Questions": every statement a
// client sent, prepared executions included, pings and prepares not).
std::int64_t statements_executed(db::Connection& conn);

// The table of the rows that went on air, as the playout system keeps it with its keys; the
// shared schema leaves it out, so a benchmark about plays creates it.
inline constexpr const char* kTransmittedTable = R"(CREATE TABLE IF NOT EXISTS zn_transmitted (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  DT_Element date DEFAULT NULL,
  RunTime int(11) DEFAULT 0,
  DT_StartAt datetime DEFAULT NULL,
  Segment int(11) DEFAULT 0,
  Duration int(11) DEFAULT 0,
  Table_Element varchar(100) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  Title varchar(255) DEFAULT NULL,
  PRIMARY KEY (ID),
  KEY Day (DT_Element, Channel),
  KEY Element (Table_Element, ID_Element, DT_Element)
) ENGINE=InnoDB DEFAULT CHARSET=utf8)";

// The console report, keeping the median real time of each benchmark by its function name
// (a benchmark run once is its own median), for the comparisons printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.aggregate_name == "median" || (run.repetitions == 1 && run.aggregate_name.empty()))
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// The main of a benchmark that needs the database: the registered benchmarks run between
// prepare and finish (finish runs also when prepare fails, and the exit status is then 1);
// `after` reads the reporter's figures before finish drops the schema.
int run_with_database(int argc, char** argv, const std::function<bool()>& prepare, const std::function<void()>& finish,
                      benchmark::BenchmarkReporter* reporter = nullptr, const std::function<void()>& after = {});

}  // namespace nuv::bench

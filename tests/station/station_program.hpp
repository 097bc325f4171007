#pragma once
// The built nuv-server on a station's installation, reached as a browser reaches it: started
// on a free loopback port of its own choice, its commands posted to /api/command and its
// other routes fetched with curl. The process is ended when the object goes.

#include "start/program_process.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace nuv::testing {

class StationProgram {
public:
    // The program on the installation's root as the station's computer; `address()` is empty
    // when it did not come up (the test has failed then).
    StationProgram(const std::filesystem::path& root, const std::string& computer)
        : server_(kProgram, {"--root", root.string(), "--computer", computer, "--web", "127.0.0.1:0"}) {
        if (!server_.started()) {
            ADD_FAILURE() << "nuv-server did not start";
            return;
        }
        const std::string marker = "Interfaccia web su ";
        for (int i = 0; i < 12 && address_.empty(); ++i) {
            const auto line = server_.next_line();
            if (!line) {
                ADD_FAILURE() << server_.error_output_after(std::chrono::seconds(1));
                return;
            }
            lines_.push_back(*line);
            if (line->starts_with(marker)) address_ = line->substr(marker.size());
        }
        if (address_.ends_with('/')) address_.pop_back();
    }

    const std::string& address() const { return address_; }
    // The lines of the start-up summary, up to the web server's.
    const std::vector<std::string>& summary() const { return lines_; }

    // One request with curl (its arguments after the output options): the status code and the body.
    std::pair<std::string, std::string> request(const std::vector<std::string>& arguments) {
        const std::string body = (scratch_ / "body").string();
        std::vector<std::string> all = {"-s", "-o", body, "-w", "%{http_code}"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ProgramProcess curl("/usr/bin/curl", all);
        curl.wait();
        return {curl.rest_of_output(), TempFolder::read(body)};
    }

    // A command as the client sends it over HTTP; the reply's "result" member.
    nlohmann::json command(const std::string& body, const std::string& session = {}) {
        std::vector<std::string> arguments = {"-X", "POST", "-H", "content-type: application/json", "--data", body};
        if (!session.empty()) arguments.insert(arguments.end(), {"-H", "x-nuv-session: " + session});
        arguments.push_back(address_ + "/api/command");
        const auto [status, text] = request(arguments);
        EXPECT_EQ(status, "200") << text;
        const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
        EXPECT_FALSE(reply.is_discarded()) << text;
        return reply.is_object() && reply.contains("result") ? reply["result"] : nlohmann::json();
    }

    // The session of a user's login on the channel; empty when refused.
    std::string login(const std::string& user, const std::string& password, const std::string& channel) {
        const nlohmann::json logged = command(
            nlohmann::json{{"cmd", "login"}, {"user", user}, {"password", password}, {"channel", channel}}.dump());
        const std::string session = logged.contains("Ok") ? logged["Ok"].value("session", "") : "";
        EXPECT_FALSE(session.empty()) << logged.dump();
        return session;
    }

private:
    ProgramProcess server_;
    std::string address_;
    std::vector<std::string> lines_;
    TempFolder scratch_;
};

}  // namespace nuv::testing

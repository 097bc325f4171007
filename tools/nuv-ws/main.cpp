// nuv-ws: a WebSocket client for trying the server by hand.
//
//   nuv-ws [--header NAME:VALUE]... [--wait MS] HOST PORT [TARGET]
//
// Connects to TARGET (default /api/ws), sends each line of standard input as one text
// message and prints every message received, one per line, until standard input ends and
// nothing more came for MS milliseconds (default 500).

#include "ws_client.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    nuv::tools::WsConnectOptions options;
    std::chrono::milliseconds wait{500};
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--header" && i + 1 < argc) {
            const std::string header = argv[++i];
            const auto colon = header.find(':');
            if (colon == std::string::npos) {
                std::cerr << "nuv-ws: a header is NAME:VALUE\n";
                return 2;
            }
            options.headers.emplace_back(header.substr(0, colon), header.substr(colon + 1));
        } else if (argument == "--wait" && i + 1 < argc) {
            wait = std::chrono::milliseconds(std::atol(argv[++i]));
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() < 2 || positional.size() > 3) {
        std::cerr << "usage: nuv-ws [--header NAME:VALUE]... [--wait MS] HOST PORT [TARGET]\n";
        return 2;
    }
    const std::string target = positional.size() == 3 ? positional[2] : "/api/ws";
    auto client = nuv::tools::WsClient::connect(positional[0], static_cast<std::uint16_t>(std::atoi(positional[1].c_str())),
                                                target, options);
    if (!client) {
        std::cerr << "nuv-ws: " << client.error() << '\n';
        return 1;
    }
    // The first message (the snapshot) comes without asking.
    std::string line;
    const auto drain = [&](std::chrono::milliseconds quiet) {
        for (;;) {
            auto message = client->receive(quiet);
            if (!message) {
                if (message.error() != "timeout") {
                    std::cout << "# " << message.error() << '\n';
                    return false;
                }
                return true;
            }
            std::cout << *message << '\n' << std::flush;
        }
    };
    if (!drain(wait)) return 0;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        if (auto sent = client->send(line); !sent) {
            std::cerr << "nuv-ws: " << sent.error() << '\n';
            return 1;
        }
        if (!drain(wait)) return 0;
    }
    client->close();
    return 0;
}

// nuv-server: the media library and scheduling server of a radio or TV station.

#include "server/program_start.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return nuv::server::run_program(arguments);
}

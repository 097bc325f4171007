// nuv-proto: drives the protocol's readers from files, for tests and reviewers.
//
//   nuv-proto read RECORD < document.json   prints "ok RECORD <canonical JSON>" (exit 0)
//                                           or "error <full error text>" (exit 1)
//   nuv-proto records                       lists the record kinds, one a line
//   nuv-proto read-message < message.json   reads a client message: "ok ClientMessage
//                                           <canonical JSON>" or "error <full error text>"
//   nuv-proto list-commands                 lists the commands' wire names, in order
//   nuv-proto sample-outcome KIND --form ws|http
//                                           prints {"Ok":...} of a sample outcome of the kind,
//                                           as the WebSocket (ws) or the HTTP endpoint sends it
//   nuv-proto list-outcomes                 lists the outcome kinds ("type"), one a line
//
// The canonical JSON writes every member in declaration order (none as null).

#include "outcome_samples.hpp"
#include "protocol/commands/client_message.hpp"
#include "protocol/commands/command.hpp"
#include "record_kinds.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::cerr << "usage: nuv-proto read RECORD < document.json\n"
                 "       nuv-proto records\n"
                 "       nuv-proto read-message < message.json\n"
                 "       nuv-proto list-commands\n"
                 "       nuv-proto sample-outcome KIND --form ws|http\n"
                 "       nuv-proto list-outcomes\n";
    return 2;
}

std::string read_standard_input() {
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int read_message() {
    using namespace nuv::protocol;
    const auto message = read_client_message(read_standard_input());
    if (!message) {
        std::cout << "error " << message.error().message() << '\n';
        return 1;
    }
    JsonWriter writer;
    write_client_message(writer, *message);
    std::cout << "ok ClientMessage " << writer.text() << '\n';
    return 0;
}

int sample_outcome(std::string_view type, std::string_view form) {
    using namespace nuv::protocol;
    const auto kind = outcome_kind(type);
    if (!kind) {
        std::cerr << "nuv-proto: unknown outcome kind " << type << " (nuv-proto list-outcomes lists them)\n";
        return 2;
    }
    if (form != "ws" && form != "http") return usage();
    JsonWriter writer(form == "ws" ? OutputForm::Tree : OutputForm::Text);
    write_reply_result(writer, samples::sample_outcome(*kind));
    std::cout << writer.text() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nuv::protocol;
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "records" && argc == 2) {
        for (const RecordKind& kind : record_kinds()) std::cout << kind.name << '\n';
        return 0;
    }
    if (command == "list-commands" && argc == 2) {
        for (const std::string_view name : command_names) std::cout << name << '\n';
        return 0;
    }
    if (command == "read-message" && argc == 2) return read_message();
    if (command == "list-outcomes" && argc == 2) {
        for (const std::string_view type : kOutcomeTypes) std::cout << type << '\n';
        return 0;
    }
    if (command == "sample-outcome" && argc == 5 && std::string_view(argv[3]) == "--form")
        return sample_outcome(argv[2], argv[4]);
    if (command != "read" || argc != 3) return usage();
    const RecordKind* kind = find_record_kind(argv[2]);
    if (!kind) {
        std::cerr << "nuv-proto: unknown record " << argv[2] << " (nuv-proto records lists them)\n";
        return 2;
    }
    const auto result = read_record_text(*kind, read_standard_input());
    if (!result) {
        std::cout << "error " << result.error().message() << '\n';
        return 1;
    }
    std::cout << "ok " << kind->name << ' ' << *result << '\n';
    return 0;
}

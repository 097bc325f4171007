// nuv-proto: drives the protocol's readers from files, for tests and reviewers.
//
//   nuv-proto read RECORD < document.json   prints "ok RECORD <canonical JSON>" (exit 0)
//                                           or "error <full error text>" (exit 1)
//   nuv-proto records                       lists the record kinds, one a line
//
// The canonical JSON writes every member in declaration order (none as null).

#include "protocol/record_kinds.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::cerr << "usage: nuv-proto read RECORD < document.json\n"
                 "       nuv-proto records\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nuv::protocol;
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "records" && argc == 2) {
        for (const RecordKind& kind : record_kinds()) std::cout << kind.name << '\n';
        return 0;
    }
    if (command != "read" || argc != 3) return usage();
    const RecordKind* kind = find_record_kind(argv[2]);
    if (!kind) {
        std::cerr << "nuv-proto: unknown record " << argv[2] << " (nuv-proto records lists them)\n";
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto result = read_record_text(*kind, text);
    if (!result) {
        std::cout << "error " << result.error().full_text() << '\n';
        return 1;
    }
    std::cout << "ok " << kind->name << ' ' << *result << '\n';
    return 0;
}

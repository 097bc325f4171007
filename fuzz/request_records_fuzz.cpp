// Every request record kind read from arbitrary JSON: the first byte picks the kind, the
// rest is the document. Besides the sanitizers, it checks that a record that reads writes
// back as canonical JSON that reads as the same record.

#include "record_kinds.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto kinds = nuv::protocol::record_kinds();
    const auto& kind = kinds[data[0] % kinds.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto record = nuv::protocol::read_record_text(kind, text);
    if (!record) {
        if (!record.error().position) std::abort();
        return 0;
    }
    auto again = nuv::protocol::read_record_text(kind, *record);
    if (!again || *again != *record) std::abort();
    return 0;
}

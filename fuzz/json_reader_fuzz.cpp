// Arbitrary bytes through the reader of client messages. Besides the sanitizers, it checks
// that whatever reads writes back as text that reads as the same value, and that every
// error carries a position inside the text.

#include "protocol/json/json_reader.hpp"
#include "protocol/json/json_writer.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void describe_all(const nuv::protocol::JsonValue& value) {
    (void)nuv::protocol::describe(value);
    if (const auto* items = value.if_array())
        for (const auto& item : *items) describe_all(item);
    if (const auto* members = value.if_object())
        for (const auto& member : *members) describe_all(member.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = nuv::protocol::parse_json(text);
    if (!value) {
        const auto& position = value.error().position;
        if (!position || position->line < 1 || position->column > size) std::abort();
        return 0;
    }
    describe_all(*value);
    nuv::protocol::JsonWriter writer;
    write_json_value(writer, *value);
    auto again = nuv::protocol::parse_json(writer.text());
    if (!again || !(*again == *value)) std::abort();
    return 0;
}

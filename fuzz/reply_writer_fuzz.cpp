// Arbitrary bytes as the texts, names and numbers of a reply. The writers must never fail:
// both forms must read back as JSON (valid UTF-8 included) holding the same values, the
// tree form with its members in name order.

#include "protocol/json_reader.hpp"
#include "protocol/reply_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace nuv::protocol;

// The value with every object's members sorted by name (a repeated name keeps the last).
JsonValue sorted(const JsonValue& value) {
    if (const auto* items = value.if_array()) {
        JsonValue::Array out;
        for (const auto& item : *items) out.push_back(sorted(item));
        return JsonValue::array(std::move(out));
    }
    if (const auto* members = value.if_object()) {
        JsonValue::Object out;
        for (const auto& member : *members) out.push_back({member.name, sorted(member.value)});
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        JsonValue::Object unique;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (i + 1 == out.size() || out[i + 1].name != out[i].name) unique.push_back(std::move(out[i]));
        return JsonValue::object(std::move(unique));
    }
    return value;
}

std::string written(const CommandResult& result, OutputForm form) {
    JsonWriter writer(form);
    write_reply_result(writer, result);
    return writer.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t half = size / 2;
    double number = 0;
    std::memcpy(&number, bytes.data(), std::min(size, sizeof number));
    float small = 0;
    std::memcpy(&small, bytes.data(), std::min(size, sizeof small));

    outcome::MediaEdit edit;
    edit.values = {{bytes.substr(0, half), JsonValue::string(bytes.substr(half))}, {bytes, JsonValue::real(number)}};
    edit.notes = {bytes};
    RowOut row{nuv::domain::Value::text(bytes), {nuv::domain::Value::real(number)}, {bytes}, true, bytes, std::nullopt};

    for (const CommandResult& result : {CommandResult(edit), CommandResult(Rows{size, {row}}),
                                        CommandResult(nuv::fail(CommandError::invalid(bytes)))}) {
        const auto text = parse_json(written(result, OutputForm::Text));
        const auto tree = parse_json(written(result, OutputForm::Tree));
        if (!text || !tree || !(sorted(*text) == *tree)) std::abort();
    }
    JsonWriter text(OutputForm::Text), tree(OutputForm::Tree);
    text.real(small);
    tree.real(small);
    if (!parse_json(text.text()) || !parse_json(tree.text())) std::abort();
    return 0;
}

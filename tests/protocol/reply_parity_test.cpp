// Every outcome kind written in both forms: the two texts read back (by this protocol's
// reader and by nlohmann-json) as equal JSON values; the tree form has every object's
// members in ascending byte order of their names, the text form has "type" first.

#include "outcome_samples.hpp"
#include "protocol/json/json_reader.hpp"
#include "protocol/replies/reply_writer.hpp"
#include "reply_goldens.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace reply_parity_test {

using namespace nuv::protocol;
using nuv::protocol::testing::written;

// Objects with their members sorted by name, as a map would hold them.
JsonValue sorted(const JsonValue& value) {
    if (const JsonValue::Array* items = value.if_array()) {
        JsonValue::Array out;
        for (const JsonValue& item : *items) out.push_back(sorted(item));
        return JsonValue::array(std::move(out));
    }
    if (const JsonValue::Object* members = value.if_object()) {
        JsonValue::Object out;
        for (const JsonMember& member : *members) out.push_back({member.name, sorted(member.value)});
        std::stable_sort(out.begin(), out.end(), [](const JsonMember& a, const JsonMember& b) { return a.name < b.name; });
        return JsonValue::object(std::move(out));
    }
    return value;
}

// Every object of the value has its members in strictly ascending byte order of names.
bool names_ascend(const JsonValue& value) {
    if (const JsonValue::Array* items = value.if_array())
        return std::all_of(items->begin(), items->end(), names_ascend);
    if (const JsonValue::Object* members = value.if_object()) {
        for (std::size_t i = 0; i < members->size(); ++i) {
            if (i > 0 && !((*members)[i - 1].name < (*members)[i].name)) return false;
            if (!names_ascend((*members)[i].value)) return false;
        }
    }
    return true;
}

TEST(ReplyParity, EveryKindInBothForms) {
    ASSERT_EQ(kOutcomeKinds, 74u);
    for (std::size_t k = 0; k < kOutcomeKinds; ++k) {
        const auto kind = static_cast<OutcomeKind>(k);
        const std::string type(kOutcomeTypes[k]);
        const CommandResult result = samples::sample_outcome(kind);
        const std::string text = written(result, OutputForm::Text);
        const std::string tree = written(result, OutputForm::Tree);

        const auto text_value = parse_json(text);
        const auto tree_value = parse_json(tree);
        ASSERT_TRUE(text_value) << type << ": " << text;
        ASSERT_TRUE(tree_value) << type << ": " << tree;
        EXPECT_EQ(sorted(*text_value), *tree_value) << type;
        EXPECT_TRUE(names_ascend(*tree_value)) << type << ": " << tree;

        // An independent reader agrees, and writes the tree form back unchanged (its
        // objects are sorted maps, and its numbers are the samples' integers and short
        // decimals).
        EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(tree)) << type;
        EXPECT_EQ(nlohmann::json::parse(tree).dump(), tree) << type;

        EXPECT_EQ(text.rfind(R"({"Ok":{"type":")" + type + '"', 0), 0u) << text;
        // A real sample: every kind but the unit one writes members beside its "type".
        const JsonValue::Object* outcome = (*tree_value->if_object())[0].value.if_object();
        ASSERT_NE(outcome, nullptr) << type;
        EXPECT_EQ(outcome->size() > 1, kind != OutcomeKind::Done) << type << ": " << tree;
        EXPECT_EQ(result->kind(), kind);
        EXPECT_EQ(outcome_kind(type), kind);
    }
    EXPECT_EQ(outcome_kind("Done"), std::nullopt);
}

// The golden file of a kind in a form; empty when there is none.
std::string golden(const std::string& type, const char* form) {
    const char* fixtures = std::getenv("NUV_TEST_FIXTURES");
    std::ifstream file(std::string(fixtures ? fixtures : "") + "/protocol/outcomes/" + type + "." + form + ".json");
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    if (!content.empty() && content.back() == '\n') content.pop_back();
    return content;
}

// The samples byte for byte as the golden files hold them (what `nuv-proto sample-outcome
// TYPE --form http|ws` prints). A kind has a WebSocket golden of its own only where the
// forms differ beyond the order of members (32-bit floats); otherwise its HTTP golden
// sorted is the WebSocket form.
TEST(ReplyParity, SamplesMatchTheirGoldenFiles) {
    for (std::size_t k = 0; k < kOutcomeKinds; ++k) {
        const std::string type(kOutcomeTypes[k]);
        const CommandResult result = samples::sample_outcome(static_cast<OutcomeKind>(k));
        const std::string http = golden(type, "http");
        ASSERT_FALSE(http.empty()) << type << " has no golden file";
        const std::string ws = golden(type, "ws");
        EXPECT_EQ(written(result, OutputForm::Text), http) << type;
        EXPECT_EQ(written(result, OutputForm::Tree), ws.empty() ? nuv::protocol::testing::sorted_form(http) : ws) << type;
        if (!ws.empty()) {
            EXPECT_NE(ws, nuv::protocol::testing::sorted_form(http)) << type << ": its WebSocket golden is its HTTP one sorted";
        }
    }
}

}  // namespace reply_parity_test

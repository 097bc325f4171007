#pragma once
// Replies compared byte for byte in both forms: the HTTP endpoint's text (declaration
// order, "type" first) and the WebSocket's tree (members sorted by name at every depth).
// The tree form of a golden is derived from its text form (every object's members sorted,
// read and written by the protocol's own JSON reader and writer) unless the golden gives
// it: the two forms write 32-bit floats differently, and only there need both be written.

#include "protocol/json/json_reader.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace nuv::protocol::testing {

inline std::string written(const CommandResult& result, OutputForm form) {
    JsonWriter writer(form);
    write_reply_result(writer, result);
    return writer.text();
}

// The tree form of a text: its objects' members sorted by name at every depth.
inline std::string sorted_form(const std::string& text) {
    JsonReader reader(text);
    auto value = reader.parse_value();
    if (!value) return "unreadable golden: " + value.error().message();
    JsonWriter writer(OutputForm::Tree);
    write_json_value(writer, *value);
    return writer.text();
}

struct Golden {
    std::string what;
    CommandResult result;
    std::string http;  // the text form
    std::string ws{};  // the tree form, when it is not the text form sorted
};

// The cases are built in place (an outcome is never copied).
inline void expect_goldens(std::initializer_list<Golden> goldens) {
    for (const Golden& g : goldens) {
        EXPECT_EQ(written(g.result, OutputForm::Text), g.http) << g.what;
        EXPECT_EQ(written(g.result, OutputForm::Tree), g.ws.empty() ? sorted_form(g.http) : g.ws) << g.what;
    }
}

// The reply in each form holds the given text (members of a larger record).
inline void expect_holds(const CommandResult& result, const std::string& http, const std::string& ws) {
    const std::string text = written(result, OutputForm::Text);
    const std::string tree = written(result, OutputForm::Tree);
    EXPECT_NE(text.find(http), std::string::npos) << text;
    EXPECT_NE(tree.find(ws), std::string::npos) << tree;
}

}  // namespace nuv::protocol::testing

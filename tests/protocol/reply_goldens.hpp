#pragma once
// Replies compared byte for byte in both forms: the HTTP endpoint's text (declaration
// order, "type" first) and the WebSocket's tree (members sorted by name at every depth).

#include "protocol/replies/reply_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::protocol::testing {

inline std::string written(const CommandResult& result, OutputForm form) {
    JsonWriter writer(form);
    write_reply_result(writer, result);
    return writer.text();
}

struct Golden {
    std::string what;
    CommandResult result;
    std::string http;  // the text form
    std::string ws;    // the tree form
};

inline void expect_goldens(const std::vector<Golden>& goldens) {
    for (const Golden& g : goldens) {
        EXPECT_EQ(written(g.result, OutputForm::Text), g.http) << g.what;
        EXPECT_EQ(written(g.result, OutputForm::Tree), g.ws) << g.what;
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

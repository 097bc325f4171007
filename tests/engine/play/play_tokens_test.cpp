// Pre-listening tokens and "play_file": a token answers only to the session that made it,
// gives its file with forward slashes, and the oldest unused of 200 tokens makes way.

#include "engine/play/commands.hpp"
#include "engine_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// The token is pasted into the JSON unescaped, so it must hold no quotes or backslashes. Leaving
// out the session sends the request without one.
std::string play_file(TestEngine& engine, const std::string& token, std::optional<std::string> session = std::nullopt) {
    return engine.run(R"({"cmd":"play_file","token":")" + token + "\"}", std::move(session));
}

// Compared as the whole reply, so an inequality check against it shows only that this refusal did
// not come, not that a path did.
constexpr std::string_view kGone = R"({"Err":{"type":"invalid","reason":"file non più disponibile"}})";

TEST(Play, TokensAnswerToTheirOwnSession) {
    TestCatalog::State state;
    state.rights.users = {{"anna", "pw", "M"}};
    TestEngine engine(state);
    const std::string anna = engine.login("anna", "pw");
    // A second login of the same user: the refusal below shows that a token is bound to the
    // session, not to the user.
    const std::string other = engine.login("anna", "pw");
    const std::string token = nuv::engine::register_play_token(engine.engine(), anna, R"(C:\Media\a.mp3)");
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(play_file(engine, token, anna), R"({"Ok":{"type":"play_file","path":"C:/Media/a.mp3"}})");
    EXPECT_EQ(play_file(engine, token, other), kGone);
    EXPECT_EQ(play_file(engine, "unknown", anna), kGone);
}

TEST(Play, WithoutSessionAndWithTheSitesFfmpeg) {
    nuv::engine::Site site;
    site.shared_folder = "/nonexistent-shared";
    TestEngine engine({}, site);
    engine.engine().start.media_tools.ffmpeg = "/usr/bin/ffmpeg";
    // Registered with no session, the token answers a request that has none.
    const std::string token = nuv::engine::register_play_token(engine.engine(), std::nullopt, "/m/a.wav");
    EXPECT_EQ(play_file(engine, token), R"({"Ok":{"type":"play_file","path":"/m/a.wav","ffmpeg":"/usr/bin/ffmpeg"}})");
}

TEST(Play, TheLeastRecentlyUsedOf200MakesWay) {
    TestEngine engine;
    auto& state = engine.engine();
    std::vector<std::string> tokens;
    for (int i = 0; i < 200; ++i) {
        // Each token gets its own time, token i at i + 1 seconds from the start, so which one is
        // oldest is never a tie.
        state.now += std::chrono::seconds(1);
        tokens.push_back(nuv::engine::register_play_token(state, std::nullopt, "/m/" + std::to_string(i)));
    }
    // The first token, used now, outlives the second, which was not.
    state.now += std::chrono::seconds(1);
    // This request is itself the use that moves token 0 from second 1 to second 201, leaving token
    // 1, at second 2, as the oldest when the 201st token comes.
    ASSERT_NE(play_file(engine, tokens[0]), kGone);
    state.now += std::chrono::seconds(1);
    tokens.push_back(nuv::engine::register_play_token(state, std::nullopt, "/m/200"));
    EXPECT_EQ(state.play_tokens.size(), 200u);
    EXPECT_NE(play_file(engine, tokens[0]), kGone);
    EXPECT_EQ(play_file(engine, tokens[1]), kGone);
    EXPECT_NE(play_file(engine, tokens[200]), kGone);
}

}  // namespace

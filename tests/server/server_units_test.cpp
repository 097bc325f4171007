// The web server's pieces that need no socket: byte ranges, media types, query strings, the
// access check, the WebSocket upgrade's checks, the reading of requests, the connection
// cap, the listening address, the peaks' reduction and the copies' folder.

#include "server/access_check.hpp"
#include "byte_range_cases.hpp"
#include "server/byte_range.hpp"
#include "server/connection_cap.hpp"
#include "server/frame_watch.hpp"
#include "server/message_budget.hpp"
#include "engine/site/process_runner.hpp"
#include "server/media_copies.hpp"
#include "server/query_string.hpp"
#include "request_reading.hpp"
#include "server/routes.hpp"
#include "server/waveform_peaks.hpp"
#include "server/web_address.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <string>

namespace nuv::server {
namespace server_units_test {

// The cases are kept in a table in byte_range_cases.hpp, and EXPECT rather than ASSERT lets the
// loop go on after a mismatch, so one run names each header that is read differently from its row.
// An absent header prints as "(none)".
TEST(ByteRange, FitsTheFirstRangeToTheFile) {
    for (const ByteRangeCase& c : kByteRangeCases)
        EXPECT_EQ(parse_byte_range(c.header, c.size), c.expected) << c.header.value_or("(none)") << " of " << c.size;
}

// Frames as a client sends them, their bytes handed over in pieces of every size: the
// watch refuses from the first header that announces more than the limit (100 here), and
// tells whether a message is under way (its last frame not yet whole) and how much data
// payload came.
TEST(FrameWatch, RefusesTheFirstFrameLongerThanTheLimit) {
    using Bytes = std::vector<unsigned char>;
    // A masked frame header announcing `length` (in the shortest form unless `form` says
    // 16 or 64 bits), then `payload` bytes of it.
    const auto frame = [](std::uint64_t length, std::size_t payload, int form = 0) {
        // 0x81 is a whole text message in one frame: the FIN bit with opcode 1.
        Bytes bytes{0x81};
        if (form == 0 && length < 126) {
            // The top bit says that a mask follows, as in frames from a client; the low seven bits
            // are the length itself up to 125, since 126 and 127 announce a longer length field.
            bytes.push_back(static_cast<unsigned char>(0x80 | length));
        } else {
            // A forced form may be longer than needed: 100 with form 16 takes two length bytes and
            // with form 64 eight, so the limit is tested on the number announced and not on how it
            // is written.
            const int width = form == 64 || (form == 0 && length > 0xffff) ? 8 : 2;
            // 0xff is the mask bit with 127, announcing eight length bytes; 0xfe is the mask bit
            // with 126, announcing two.
            bytes.push_back(width == 8 ? 0xff : 0xfe);
            // The length goes out with its highest byte first, as WebSocket wants it: 300 becomes
            // 0x01, 0x2c.
            for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<unsigned char>(length >> (8 * i)));
        }
        bytes.insert(bytes.end(), {1, 2, 3, 4});  // the mask
        // `payload` may be less than `length`: frame(101, 0) is a header alone, which is enough to
        // be refused.
        bytes.insert(bytes.end(), payload, 'x');
        return bytes;
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // `accepted` is the verdict after the last byte: Pass when true, TooLong when false.
    struct Case {
        std::string name;
        Bytes bytes;
        bool accepted;
    };
    // The limit is inclusive: 100 passes in each of the three forms, 101 does not. In the case
    // with header-like bytes, frame(6, 0) announces six bytes and the six literal ones are that
    // payload, so the next real header is the one of 101. The header cut short has two of its
    // eight length bytes: its length is not known yet, and so nothing is refused.
    const std::vector<Case> cases{
        {"short frames", join({frame(0, 0), frame(5, 5), frame(100, 100)}), true},
        {"at the limit in 16 bits", frame(100, 100, 16), true},
        {"at the limit in 64 bits", frame(100, 100, 64), true},
        {"one past the limit", frame(101, 0), false},
        {"past the limit in 16 bits", frame(300, 0), false},
        {"past the limit after a frame whose payload holds header-like bytes",
         join({frame(6, 0), Bytes{0x81, 0xff, 0xff, 0xff, 0xff, 0xff}, frame(101, 0)}), false},
        {"the largest 64-bit length", frame(~std::uint64_t{0}, 0, 64), false},
        {"a header cut short", Bytes{0x81, 0xff, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // A piece of one byte cuts each header at every possible place; the piece as long as the
        // whole input hands everything over in one call.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.bytes.size()}) {
            // The watch carries its position in the frames from one call to the next, so each way
            // of cutting starts with a new one.
            nuv::server::FrameWatch watch(100);
            FrameWatch::Verdict verdict = FrameWatch::Verdict::Pass;
            // Each call overwrites the verdict and just the last one is compared. A refusal must
            // therefore last: with pieces of one byte, frame(101, 0) is already too long at its
            // second byte, and the four mask bytes after it must still give TooLong.
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                verdict = watch.take(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
            EXPECT_EQ(verdict, c.accepted ? FrameWatch::Verdict::Pass : FrameWatch::Verdict::TooLong)
                << c.name << ", pieces of " << piece;
        }
    }
}

// The payload of the data frames is charged as it arrives, never as a header announces it:
// a header of 1,000 bytes followed by 10 holds 10. Control frames are not charged; the first
// bytes the budget has no room for are refused, however the bytes are cut into reads.
TEST(FrameWatch, ChargesThePayloadThatArrivesNotWhatAHeaderAnnounces) {
    using Bytes = std::vector<unsigned char>;
    // A masked frame of that first byte (FIN and opcode) announcing `length` bytes of
    // payload, followed by `sent` of them.
    const auto frame = [](unsigned char first, std::uint16_t length, std::size_t sent) {
        // The first byte is the caller's here, because the cases need fragments and pings: 0x01
        // opens a text message without ending it, 0x00 continues it, 0x80 ends it, 0x89 is a ping.
        Bytes made{first};
        if (length < 126) {
            made.push_back(static_cast<unsigned char>(0x80 | length));
        } else {
            // 16 bits are enough for the lengths used here, so there is no 64-bit form: 1,000 goes
            // out as 0xfe, 0x03, 0xe8.
            made.insert(made.end(), {0xfe, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
        }
        made.insert(made.end(), {1, 2, 3, 4});
        // `sent` is independent of `length`, which lets a case stop in the middle of a payload or
        // right after the header.
        made.insert(made.end(), sent, 'x');
        return made;
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // A text message in three frames with a ping between the first two: 100 bytes of data.
    const Bytes message = join({frame(0x01, 40, 40), frame(0x89, 100, 100), frame(0x00, 50, 50), frame(0x80, 10, 10)});
    // `charged` and `in_message` are compared just for the cases that pass; in a refused one they
    // are placeholders.
    struct Case {
        std::string name;
        Bytes bytes;
        std::uint64_t budget;
        FrameWatch::Verdict verdict;
        std::uint64_t charged;  // when it passes; refused, at most the budget
        bool in_message = false;  // when it passes
    };
    // The message charges 40 + 50 + 10 = 100 and its ping of 100 nothing, so a budget of 100 is
    // just enough and 99 is one short. `in_message` stays true after a whole first frame without
    // FIN, and a ping changes nothing in it; a frame of 1,000 with 10 sent is under way too. An
    // empty message is over as soon as its header is read, and a ping alone never starts one.
    const std::vector<Case> cases{
        {"a message of 100 bytes and a ping", message, 100, FrameWatch::Verdict::Pass, 100},
        {"a message of 100 bytes, room for 99", message, 99, FrameWatch::Verdict::NoRoom, 0},
        {"1,000 bytes announced, 10 sent", frame(0x82, 1000, 10), 100, FrameWatch::Verdict::Pass, 10, true},
        {"1,000 bytes announced, 101 sent", frame(0x82, 1000, 101), 100, FrameWatch::Verdict::NoRoom, 0},
        {"1,000 bytes announced, none sent, no room at all", frame(0x82, 1000, 0), 0, FrameWatch::Verdict::Pass, 0,
         true},
        {"a message's first frame, whole", frame(0x01, 40, 40), 100, FrameWatch::Verdict::Pass, 40, true},
        {"its first frame and a ping", join({frame(0x01, 40, 40), frame(0x89, 5, 5)}), 100,
         FrameWatch::Verdict::Pass, 40, true},
        {"an empty message", frame(0x81, 0, 0), 100, FrameWatch::Verdict::Pass, 0},
        {"a ping alone, part of it", frame(0x89, 5, 2), 100, FrameWatch::Verdict::Pass, 0},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, c.bytes.size()}) {
            std::uint64_t charged = 0;
            // The limit of 1,000 equals the longest frame announced in the cases, so a refusal
            // here comes from the budget and never from the length. The callback refers to
            // `charged` and `c`, which both outlive the watch.
            nuv::server::FrameWatch watch(1000, [&](std::uint64_t bytes) {
                // Comparing with what is left avoids a sum that could overflow, and the
                // subtraction cannot wrap because `charged` never passes the budget. With a budget
                // of 100 and 90 charged, 10 more are taken and 11 refused.
                if (bytes > c.budget - charged) return false;
                charged += bytes;
                return true;
            });
            FrameWatch::Verdict verdict = FrameWatch::Verdict::Pass;
            // As above, the last call's verdict counts, so NoRoom must hold for the bytes that
            // come after the refusal.
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                verdict = watch.take(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
            EXPECT_EQ(verdict, c.verdict) << c.name << ", pieces of " << piece;
            if (c.verdict == FrameWatch::Verdict::Pass) {
                EXPECT_EQ(charged, c.charged) << c.name << ", pieces of " << piece;
                // The watch's own count must agree with what the callback granted, pings left out
                // of both.
                EXPECT_EQ(watch.payload_seen(), c.charged) << c.name << ", pieces of " << piece;
                EXPECT_EQ(watch.in_message(), c.in_message) << c.name << ", pieces of " << piece;
            } else {
                // How much was charged before the refusal depends on the cut: with room for 99,
                // single bytes can fill the budget to the last one, while a larger piece may be
                // refused whole. Only the upper bound is the same for every cut.
                EXPECT_LE(charged, c.budget) << c.name << ", pieces of " << piece;
            }
        }
    }
}

// What a connection holds past its own 64 KiB comes from the pool, and, once it logged in as
// a user, from that user's share, which all the user's connections draw on together. A step
// refused takes nothing; what is given back makes room again; the empty name is no user.
TEST(MessageBudget, EachConnectionsOwnBytesThePoolAndEachUsersShare) {
    // The sums below are written with kOwn and kKiB apart, so that each expected total shows how
    // much comes from the connections' own bytes and how much from the pool.
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kOwn = kConnectionAllowance;
    // The pool is 1,024 KiB and each user's share of it 256 KiB: four full shares would exhaust
    // it.
    MessageBudget budget(1024 * kKiB, 256 * kKiB);
    // The pointers let one connection end before the others. The vector is declared after the
    // budget, so the shares are destroyed first and can still give back what they hold.
    std::vector<std::unique_ptr<BudgetShare>> shares;
    // The position is what the steps refer to: 0, 1 and 5 are ospite's, 2 is mario's, 3 and 4 have
    // no user.
    for (const std::string user : {"ospite", "ospite", "mario", "", "", "ospite"}) {
        shares.push_back(std::make_unique<BudgetShare>(budget));
        shares.back()->belongs_to(user);
    }
    shares[5]->belongs_to("mario");  // the first name stays
    // The steps run in order on the same shares, each starting from what the ones before it left;
    // `share` is an index into `shares`.
    struct Step {
        std::string what;
        std::size_t share;
        std::int64_t bytes;  // taken; negative: given back
        bool taken;
        std::size_t held;  // all the budget holds after the step
    };
    // Only what exceeds kOwn counts against the pool and the user. Ospite's 256 KiB, mario's 256
    // and the 512 of the connection without a user fill the pool's 1,024. When ospite gives back
    // 100, the pool is at 924 and she is at 156, but mario is still at his 256 and gets not even a
    // byte. Share 5 then takes the 100, which works only if it still counts as ospite's after the
    // second belongs_to.
    const std::vector<Step> steps{
        {"ospite takes her whole share", 0, kOwn + 256 * kKiB, true, kOwn + 256 * kKiB},
        {"her second connection: its own bytes", 1, kOwn, true, 2 * kOwn + 256 * kKiB},
        {"and a byte of the pool, past her share", 1, 1, false, 2 * kOwn + 256 * kKiB},
        {"mario takes his share beside hers", 2, kOwn + 256 * kKiB, true, 3 * kOwn + 512 * kKiB},
        {"no user: the rest of the pool", 3, kOwn + 512 * kKiB, true, 4 * kOwn + 1024 * kKiB},
        {"the pool is full for another's large message", 4, kOwn + 1, false, 4 * kOwn + 1024 * kKiB},
        {"but its small one comes", 4, kOwn, true, 5 * kOwn + 1024 * kKiB},
        {"ospite gives back a part", 0, -static_cast<std::int64_t>(100 * kKiB), true, 5 * kOwn + 924 * kKiB},
        {"the pool has room, her share too, not mario's", 2, 1, false, 5 * kOwn + 924 * kKiB},
        {"her third connection takes it", 5, kOwn + 100 * kKiB, true, 6 * kOwn + 1024 * kKiB},
        {"a share gives back no more than it holds", 4, -static_cast<std::int64_t>(10 * kOwn), true,
         5 * kOwn + 1024 * kKiB},
    };
    for (const Step& step : steps) {
        // In the last step share 4 holds kOwn and is told to give back ten times that: the total
        // falls by one kOwn, from six to five. Without that bound the budget would forget bytes
        // that other connections still hold.
        BudgetShare& share = *shares[step.share];
        // `take` is checked against `taken`; giving back has no result to compare, so for those
        // steps the total alone tells.
        if (step.bytes < 0) share.give_back(static_cast<std::size_t>(-step.bytes));
        else EXPECT_EQ(share.take(static_cast<std::uint64_t>(step.bytes)), step.taken) << step.what;
        // After a refused step the total must equal the previous step's: a connection's own bytes
        // are not taken either when the rest does not fit, as with share 4 asking for kOwn + 1.
        EXPECT_EQ(budget.held(), step.held) << step.what;
    }
    // A connection that ends gives back all it held, to the pool and to its user.
    shares[0].reset();
    // Share 1 has used its own bytes already, so all 156 KiB must come from the pool. Before the
    // reset ospite was at 156 + 100 = 256; the end of share 0 leaves her at 100, and 156 more
    // bring her exactly to 256 again.
    EXPECT_TRUE(shares[1]->take(156 * kKiB)) << "what her first connection held is free again";
    // Ending the remaining connections must bring the total back to zero; anything left would be
    // room lost for as long as the budget lives.
    shares.clear();
    EXPECT_EQ(budget.held(), 0u);
}

// The two functions answer an unknown extension differently: for media there is always a type,
// application/octet-stream at worst, while for images nullopt lets the caller refuse the file. A
// trailing dot or no dot at all counts as no known extension.
TEST(MediaTypes, ByExtensionCaseIgnored) {
    EXPECT_EQ(media_mime_type("/m/SONG.MP3"), "audio/mpeg");
    EXPECT_EQ(media_mime_type("clip.M4V"), "video/mp4");
    EXPECT_EQ(media_mime_type("a.ogv"), "application/octet-stream");
    EXPECT_EQ(media_mime_type("noextension"), "application/octet-stream");
    EXPECT_EQ(media_mime_type("ends."), "application/octet-stream");
    EXPECT_EQ(image_mime_type("C:/pics/cover.JPG"), "image/jpeg");
    EXPECT_EQ(image_mime_type("a.tiff"), "image/tiff");
    EXPECT_EQ(image_mime_type("a.jpe"), std::nullopt);
    EXPECT_EQ(image_mime_type("a.svg"), std::nullopt);
    EXPECT_EQ(image_mime_type("/folder/file"), std::nullopt);
    EXPECT_EQ(image_mime_type("a."), std::nullopt);
}

// Decoding is lenient, so that no query is an error at this level; the readers of single routes
// decide later what is missing or repeated.
TEST(QueryString, DecodesFormEncoding) {
    // An empty piece between two "&" gives no pair, and "c" without "=" gives an empty value. "+"
    // is a space and %2B a plus; "%zz" is not an escape and stays as written; %FF is not valid
    // UTF-8 and becomes U+FFFD. Only the first "=" splits, so g's value is "h=i".
    const QueryPairs pairs = parse_query("a=1&&b=x+y%2Bz&c&d=%zz&e=%C3%A8&f=%FF&g=h=i");
    const QueryPairs expected{{"a", "1"},    {"b", "x y+z"}, {"c", ""},    {"d", "%zz"},
                              {"e", "\xc3\xa8"}, {"f", "\xef\xbf\xbd"}, {"g", "h=i"}};
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(target_path("/api/media?token=a"), "/api/media");
    // Only the first "?" separates path from query; a later one belongs to the value.
    EXPECT_EQ(target_query("/api/media?token=a?b"), "token=a?b");
    EXPECT_EQ(target_query("/api/media"), "");
}

TEST(QueryString, MediaQueryMembers) {
    struct Case {
        std::string_view query;
        std::string expected;  // token/session/copy, or the error
    };
    // Names are matched with their case, so TOKEN does not count as the token, and a member the
    // route does not know, as "other", is ignored. A repeated known member is an error even when
    // both values are equal.
    const Case cases[] = {
        {"token=t", "t/-/-"},
        {"session=s&token=t&copy=1&other=x", "t/s/1"},
        {"session=s", "missing field `token`"},
        {"token=a&token=b", "duplicate field `token`"},
        {"token=a&copy=1&copy=1", "duplicate field `copy`"},
        {"TOKEN=a", "missing field `token`"},
    };
    for (const Case& c : cases) {
        const auto read = read_media_query(parse_query(c.query));
        // "-" stands for an absent member, which keeps it apart from one given with no value.
        const std::string got = read ? read->token + "/" + read->session.value_or("-") + "/" + read->copy.value_or("-")
                                     : read.error();
        EXPECT_EQ(got, c.expected) << c.query;
    }
    // Just "1" and "true" in lower case ask for a copy. Other values are read without an error and
    // mean no copy.
    for (const auto& [copy, wanted] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"true", true}, {"0", false}, {"yes", false}, {"TRUE", false}, {"", false}}) {
        // The result is used without a check, which holds because each of these queries has one
        // token and one copy.
        EXPECT_EQ(read_media_query(parse_query("token=t&copy=" + copy))->wants_copy(), wanted) << copy;
    }
}

TEST(QueryString, ImageQueryMembers) {
    struct Case {
        std::string_view query;
        std::string expected;
    };
    // `grid` is an unsigned 64-bit number: 18446744073709551615 is the largest taken and one more
    // is an error, not a wrap to 0. A leading plus is accepted, but must be sent as %2B, since a
    // bare "+" would arrive as a space. The id is not parsed: its quotes come through as they are.
    // With several members missing, `grid` is the one named.
    const Case cases[] = {
        {"grid=3&id=42&column=Cover&session=s", "3/42/Cover/s"},
        {"grid=%2B3&id=%2242%22&column=C", "3/\"42\"/C/-"},
        {"grid=3&column=C&session=s", "missing field `id`"},
        {"column=C", "missing field `grid`"},
        {"grid=&id=1&column=C", "cannot parse integer from empty string"},
        {"grid=-1&id=1&column=C", "invalid digit found in string"},
        {"grid=18446744073709551616&id=1&column=C", "number too large to fit in target type"},
        {"grid=18446744073709551615&id=1&column=C", "18446744073709551615/1/C/-"},
        {"grid=1&grid=2&id=1&column=C", "duplicate field `grid`"},
        {"", "missing field `grid`"},
    };
    for (const Case& c : cases) {
        const auto read = read_image_query(parse_query(c.query));
        const std::string got = read ? std::to_string(read->grid) + "/" + read->id + "/" + read->column + "/" +
                                           read->session.value_or("-")
                                     : read.error();
        EXPECT_EQ(got, c.expected) << c.query;
    }
}

// Two steps are tested together: whether the request may pass, and which "token" values the route
// still sees afterwards, since a route can have a token of its own under the same name.
TEST(AccessCheck, TokenInHeaderOrQuery) {
    using Kind = AccessDecision::Kind;
    // The "+" is there on purpose: it makes a query that forgets to write it as %2B fail, while
    // the header carries it as it is.
    const std::optional<std::string> token = "s3cr+t";
    struct Case {
        std::string_view query;
        std::optional<std::string_view> authorization;
        std::optional<std::string> configured;
        Kind expected;
        std::string left;  // the "token" values left for the route
    };
    // With a token configured, a query value equal to it opens the door and is taken out, wherever
    // it stands: "play" remains in both orders. When the header is the one that matches, the
    // query's values are left alone, even two of them. A wrong header does not spoil a right
    // query. With no token configured nothing is taken out. The header needs "Bearer", with that
    // case, and a single space.
    const Case cases[] = {
        {"", std::nullopt, std::nullopt, Kind::Pass, ""},
        {"token=a&token=b", std::nullopt, std::nullopt, Kind::BadQuery, ""},
        {"token=anything", std::nullopt, std::nullopt, Kind::Pass, "anything"},
        {"", std::nullopt, token, Kind::Refused, ""},
        {"a=1&token=s3cr%2Bt&b=2", std::nullopt, token, Kind::Pass, ""},
        {"token=s3cr+t", std::nullopt, token, Kind::Refused, ""},  // "+" reads as a space
        {"token=s3cr%2B", std::nullopt, token, Kind::Refused, ""},
        {"TOKEN=s3cr%2Bt", std::nullopt, token, Kind::Refused, ""},
        {"", "Bearer s3cr+t", token, Kind::Pass, ""},
        {"", "bearer s3cr+t", token, Kind::Refused, ""},
        {"", "Bearer  s3cr+t", token, Kind::Refused, ""},
        {"token=s3cr%2Bt", "Bearer wrong", token, Kind::Pass, ""},
        {"token=play", "Bearer s3cr+t", token, Kind::Pass, "play"},
        {"token=play&token=s3cr%2Bt", std::nullopt, token, Kind::Pass, "play"},
        {"token=s3cr%2Bt&token=play", std::nullopt, token, Kind::Pass, "play"},
        {"token=play&token=other", std::nullopt, token, Kind::Refused, ""},
        {"token=play&token=other", "Bearer s3cr+t", token, Kind::Pass, "play,other"},
        {"token=a&token=s3cr%2Bt&token=b", std::nullopt, token, Kind::BadQuery, ""},
    };
    for (const Case& c : cases) {
        const AccessDecision decision = check_access(c.query, c.authorization, c.configured);
        EXPECT_EQ(decision.kind, c.expected) << c.query << " / " << c.authorization.value_or("-");
        // The message is compared for BadQuery alone, the one outcome whose text is fixed here.
        if (decision.kind == Kind::BadQuery) {
            EXPECT_EQ(decision.message, "duplicate field `token`");
        }
        // Only a request that passes goes on to a route, so `left` has a meaning for Pass only.
        if (decision.kind != Kind::Pass) continue;
        std::string left;
        // The remaining values are joined in the order of the query, so the check covers their
        // order as well as their number.
        for (const auto& [key, value] : decision.pairs)
            if (key == "token") left += (left.empty() ? "" : ",") + value;
        EXPECT_EQ(left, c.left) << c.query;
    }
}

// The Host check is what stops a page from another site whose name was made to resolve to this
// machine: its requests arrive here, but with its own name in Host.
TEST(AccessCheck, HostAndOrigin) {
    // The name may be the listening address or localhost, in any case, and the port must be there
    // and be the server's: 8098 or none at all is refused for 8097. A request without Host passes.
    EXPECT_TRUE(host_allowed("127.0.0.1:8097", "127.0.0.1", 8097));
    EXPECT_TRUE(host_allowed("LOCALHOST:8097", "127.0.0.1", 8097));
    EXPECT_TRUE(host_allowed(std::nullopt, "127.0.0.1", 8097));
    EXPECT_TRUE(host_allowed("[::1]:9000", "::1", 9000));
    EXPECT_FALSE(host_allowed("evil.example:8097", "127.0.0.1", 8097));
    EXPECT_FALSE(host_allowed("127.0.0.1:8098", "127.0.0.1", 8097));
    EXPECT_FALSE(host_allowed("127.0.0.1", "127.0.0.1", 8097));
    // An Origin without a port gets its scheme's, 80 for http and 443 for https, before it is
    // compared with Host. "null", which browsers send for opaque origins, matches nothing, and
    // neither does any origin when Host is absent.
    EXPECT_TRUE(origin_matches_host("http://127.0.0.1:8097", "127.0.0.1:8097"));
    EXPECT_TRUE(origin_matches_host("http://Example.org", "example.org:80"));
    EXPECT_TRUE(origin_matches_host("https://example.org", "example.org:443"));
    EXPECT_FALSE(origin_matches_host("http://evil.example:8097", "127.0.0.1:8097"));
    EXPECT_FALSE(origin_matches_host("null", "127.0.0.1:8097"));
    EXPECT_FALSE(origin_matches_host("http://127.0.0.1:8097", std::nullopt));
    // Both a different last character and a longer value with the same beginning must count as
    // different.
    EXPECT_TRUE(same_secret("abc", "abc"));
    EXPECT_FALSE(same_secret("abc", "abd"));
    EXPECT_FALSE(same_secret("abc", "abcd"));
}

TEST(WebSocketUpgrade, TheKeyIsTheBase64OfSixteenBytes) {
    struct Case {
        std::optional<std::string> key;
        std::optional<std::string> refusal;
    };
    // A header that is absent and one whose value is wrong get different texts, both with status
    // 400.
    const std::string invalid = "`Sec-WebSocket-Key` header is not valid";
    // Sixteen bytes are 128 bits, written in 22 characters of 6 bits and "==": 132 bits, so the
    // last four must be zero. "Q" is 010000 and passes; "R" is 010001 and is refused as a second
    // spelling of the same bytes. The all-ones key ends in "w", 110000, for the same reason.
    const std::vector<Case> cases{
        {"dGhlIHNhbXBsZSBub25jZQ==", std::nullopt},
        {"AAAAAAAAAAAAAAAAAAAAAA==", std::nullopt},
        {"/////////////////////w==", std::nullopt},
        {std::nullopt, "`Sec-WebSocket-Key` header missing"},
        {"", invalid},
        {"x", invalid},
        {"dGhlIHNhbXBsZSBub25jZQ=", invalid},     // 23 characters
        {"dGhlIHNhbXBsZSBub25jZQ===", invalid},   // 25
        {"dGhlIHNhbXBsZSBub25jZQAA", invalid},    // 18 bytes
        {"dGhlIHNhbXBsZSBub25jZR==", invalid},    // stray bits in the last character
        {"dGhlIHNhbXBsZSBub25j=Q==", invalid},    // "=" inside
        {"dGhlIHNhbXBsZSBub25jZ-==", invalid},    // the URL alphabet
        {"dGhlIHNhbXBsZSBub2 5jZQ==", invalid},
    };
    for (const Case& c : cases) {
        // The other upgrade headers are right in each case, so a refusal can come from the key
        // alone.
        HttpRequest request{"GET", "/api/ws", {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"}}, {}};
        if (c.key) request.headers.emplace_back("Sec-WebSocket-Key", *c.key);
        const auto refused = check_ws_upgrade(request);
        // ASSERT is needed here: once both are known to be present or absent together,
        // `*c.refusal` can be read below.
        ASSERT_EQ(refused.has_value(), c.refusal.has_value()) << c.key.value_or("(none)");
        if (refused) {
            EXPECT_EQ(refused->status, 400u);
            EXPECT_EQ(refused->body, *c.refusal) << c.key.value_or("(none)");
        }
    }
}

// Requests as a client sends them, read the way a connection reads them, their bytes
// handed over in pieces of several sizes: the same requests, refusals and ends come out
// however the bytes are cut.
TEST(RequestReader, ReadsRequestsWithinTheServersLimits) {
    // `fields` holds whole header lines, each with its own CRLF; the last "\r\n" is the blank line
    // that ends the header.
    const auto get = [](const std::string& target, const std::string& fields = "") {
        return "GET " + target + " HTTP/1.1\r\nHost: h\r\n" + fields + "\r\n";
    };
    // Nothing computes the body's length: each case writes its own Content-Length or chunked
    // coding, which lets it lie or leave the body out.
    const auto post = [](const std::string& fields, const std::string& body) {
        return "POST /api/command HTTP/1.1\r\nHost: h\r\nContent-Type: application/json\r\n" + fields + "\r\n" + body;
    };
    // A header of exactly `size` bytes, and a last chunk with its trailer of exactly `size`.
    const auto header_of = [](std::size_t size) {
        // The 4 are the closing CRLF pair. The head is 27 bytes, so a header of 16,384 gets 16,353
        // "h". `size` must be at least 31, or the subtraction wraps.
        const std::string head = "GET /api/info HTTP/1.1\r\nX: ";
        return head + std::string(size - head.size() - 4, 'h') + "\r\n\r\n";
    };
    const auto trailer_of = [](std::size_t size) {
        // The 10 are "0\r\nX: " and the closing CRLF pair: the last chunk's own line counts in
        // `size`. For 16,384 the value has 16,374 "t".
        return "0\r\nX: " + std::string(size - 10, 't') + "\r\n\r\n";
    };
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    const std::string logout = R"({"cmd":"logout"})";
    const std::string too_large = "refused 431 intestazione troppo grande";
    const std::string malformed = "refused 400 richiesta non valida";
    const std::string too_long = "refused 413 Failed to buffer the request body: length limit exceeded";
    // `lines` is what read_requests reports, in order: a line per request with method, target and
    // body, or an upgrade or refusal, and "ended" or "close" where the connection stops.
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The logout body is 16 bytes, or chunks of 6 and 0xa = 10. A declared length is refused from
    // the header alone: 2,097,153 is 2 MiB and one byte, and no body follows it. A chunked body
    // announces no total, so it is refused when the chunks add up to 65,536 + 1. After
    // "Connection: close" the pipelined /b is not read. After an upgrade, the bytes already
    // received are handed over untouched; the literal is split there because "\x85abcdef" would
    // read as a single escape.
    const std::vector<Case> cases{
        {"nothing", "", {"ended"}},
        {"one request", get("/api/info"), {"request GET /api/info ", "ended"}},
        {"pipelined", get("/a") + get("/b"), {"request GET /a ", "request GET /b ", "ended"}},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", {"request GET / ", "close"}},
        {"Connection: close", get("/", "Connection: close\r\n") + get("/b"), {"request GET / ", "close"}},
        {"a body by its length", post("Content-Length: 16\r\n", logout) + get("/b"),
         {"request POST /api/command " + logout, "request GET /b ", "ended"}},
        {"a chunked body and its trailer",
         post(chunked, "6\r\n{\"cmd\"\r\na;ext=1\r\n:\"logout\"}\r\n0\r\nX-Sum: 1\r\n\r\n"),
         {"request POST /api/command " + logout, "ended"}},
        {"a header of 16 KiB", header_of(16384), {"request GET /api/info ", "ended"}},
        {"a header of 16 KiB and a byte", header_of(16385), {too_large}},
        {"a trailer of 16 KiB", post(chunked, trailer_of(16384)), {"request POST /api/command ", "ended"}},
        {"a trailer of 16 KiB and a byte", post(chunked, trailer_of(16385)), {too_large}},
        {"a trailer field of 65,534 bytes", post(chunked, "0\r\nX: " + std::string(65534, 'v') + "\r\n\r\n"), {too_large}},
        {"a trailer name of 65,534 bytes", post(chunked, "0\r\n" + std::string(65534, 'n') + ": v\r\n\r\n"), {too_large}},
        {"a chunk line over 16 KiB", post(chunked, "1;" + std::string(16384, 'e') + "\r\nx\r\n0\r\n\r\n"), {too_large}},
        {"the command route's body past the other routes' limit",
         post("Content-Length: 100000\r\n", std::string(100000, ' ')),
         {"request POST /api/command " + std::string(100000, ' '), "ended"}},
        {"a declared length past the command route's", post("Content-Length: 2097153\r\n", ""), {too_long}},
        {"another route's body of 64 KiB", get("/api/info", "Content-Length: 65536\r\n") + std::string(65536, 'b'),
         {"request GET /api/info " + std::string(65536, 'b'), "ended"}},
        {"another route's body of 64 KiB and a byte", get("/api/info", "Content-Length: 65537\r\n"), {too_long}},
        {"another route's chunked body past its limit",
         get("/api/info", chunked) + "10000\r\n" + std::string(65536, 'c') + "\r\n1\r\nc\r\n0\r\n\r\n", {too_long}},
        {"Content-Length and Transfer-Encoding", post("Content-Length: 3\r\n" + chunked, "0\r\n\r\n"), {malformed}},
        {"Transfer-Encoding and Content-Length", post(chunked + "Content-Length: 3\r\n", "0\r\n\r\n"), {malformed}},
        {"gzip alone", post("Transfer-Encoding: gzip\r\n", logout), {malformed}},
        {"chunked not last", post("Transfer-Encoding: chunked, gzip\r\n", "0\r\n\r\n"), {malformed}},
        {"a bad chunk size", post(chunked, "g\r\nx\r\n0\r\n\r\n"), {"refused 400 Failed to buffer the request body: bad chunk"}},
        {"a body cut short", post("Content-Length: 16\r\n", "{\"cmd\""),
         {"refused 400 Failed to buffer the request body: partial message"}},
        {"a header cut short", "GET /api/info HTTP/1.1\r\nHo", {malformed}},
        {"HTTP/1.2", "GET / HTTP/1.2\r\n\r\n", {malformed}},
        {"a space in a field name", get("/", "A B: c\r\n"), {malformed}},
        {"HTTP/2's preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", {"ended"}},
        {"an upgrade and its first frames", get("/api/ws", "Upgrade: websocket\r\n") + "\x81\x85" + "abcdefghi",
         {"upgrade /api/ws \x81\x85" "abcdefghi"}},
    };
    // One byte at a time puts a cut inside each CRLF, number and name; kReadBytes is the size a
    // connection reads with, and 7 falls out of step with the lines.
    for (const Case& c : cases)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, kReadBytes})
            EXPECT_EQ(read_requests(c.bytes, piece), c.lines) << c.name << " in pieces of " << piece;
}

// Each connection's give-way is recorded by its name.
TEST(ConnectionCap, TheFirstNotLoggedInGivesWayAndLoggedInOnesStay) {
    // Three places and no reserve: connections not logged in may fill them all, so a give-way
    // happens only when the cap is full.
    const auto cap = std::make_shared<ConnectionCap>(3, 0);
    std::vector<std::string> gave_way;
    // The name is captured by value because the callback runs long after `admit` has returned; the
    // vector is captured by reference and declared before the places, so it outlives them.
    const auto admit = [&](std::string name) { return cap->admit([&gave_way, name] { gave_way.push_back(name); }); };
    auto a = admit("a");
    auto b = admit("b");
    auto c = admit("c");
    ASSERT_TRUE(a && b && c);
    // Logging in takes "a" out of the line of those who may give way, so the oldest left is "b".
    a->logged_in();
    auto d = admit("d");
    ASSERT_TRUE(d);
    EXPECT_EQ(gave_way, (std::vector<std::string>{"b"}));
    // A connection that gave way holds nothing, whatever it does after.
    b->logged_in();
    // Its place already went to "d". If the late login or the end of "b" were still counted,
    // held() would fall below the three that are really open (a, c and d), and the cap would let
    // in one too many.
    b.reset();
    EXPECT_EQ(cap->held(), 3u);
    auto e = admit("e");
    ASSERT_TRUE(e);
    EXPECT_EQ(gave_way, (std::vector<std::string>{"b", "c"}));
    d->logged_in();
    e->logged_in();
    // Every place held by a connection that logged in: none for a newcomer.
    EXPECT_FALSE(admit("f"));
    EXPECT_EQ(cap->held(), 3u);
    // With everyone logged in there is nobody to choose, and the call says so instead of dropping
    // a logged-in connection.
    EXPECT_FALSE(cap->give_way_oldest());
    // The end of a logged-in connection frees its place, so "g" comes in without anyone giving
    // way.
    a.reset();
    auto g = admit("g");
    ASSERT_TRUE(g);
    EXPECT_EQ(cap->not_logged_in(), 1u);
    EXPECT_TRUE(cap->give_way_oldest());
    EXPECT_EQ(gave_way, (std::vector<std::string>{"b", "c", "g"}));
    // Only "d" and "e" remain; the place of "g" was free from the moment it gave way, though the
    // test still holds the object.
    EXPECT_EQ(cap->held(), 2u);
}

// Connections not logged in hold at most the cap less its reserve: past that the first of
// them gives way below the cap too, and the reserve is left to those that log in. A place
// handed over gives way through its new owner, unless it gave way before.
TEST(ConnectionCap, TheReserveIsLeftToConnectionsThatLogIn) {
    // Four places with two in reserve leave 4 - 2 = 2 for connections not logged in.
    const auto cap = std::make_shared<ConnectionCap>(4, 2);
    std::vector<std::string> gave_way;
    const auto admit = [&](std::string name) { return cap->admit([&gave_way, name] { gave_way.push_back(name); }); };
    auto a = admit("a");
    auto b = admit("b");
    auto c = admit("c");
    ASSERT_TRUE(a && b && c);
    // "c" would be the third not logged in, so "a" gives way with only two of the four places
    // taken.
    EXPECT_EQ(gave_way, (std::vector<std::string>{"a"}));
    EXPECT_EQ(cap->held(), 2u);
    // Once "b" and "c" are logged in they no longer count against the two, so "d" and "e" come in
    // without a give-way and fill the cap.
    b->logged_in();
    c->logged_in();
    auto d = admit("d");
    auto e = admit("e");
    ASSERT_TRUE(d && e);
    EXPECT_EQ(gave_way, (std::vector<std::string>{"a"}));
    EXPECT_EQ(cap->held(), 4u);

    // The new owner's callback replaces the first one, but "e" keeps its turn: "d" is older and
    // still goes first when "f" arrives.
    EXPECT_TRUE(e->hand_over([&gave_way] { gave_way.push_back("e, handed over"); }));
    auto f = admit("f");
    ASSERT_TRUE(f);
    EXPECT_EQ(gave_way, (std::vector<std::string>{"a", "d"}));
    // "d" has already given way, so the hand-over fails and its new callback is never called; the
    // caller must not go on with that connection.
    EXPECT_FALSE(d->hand_over([&gave_way] { gave_way.push_back("d, handed over"); }));
    // Now "e" is the oldest, and the give-way reaches it through the callback of its new owner.
    auto g = admit("g");
    ASSERT_TRUE(g);
    EXPECT_EQ(gave_way, (std::vector<std::string>{"a", "d", "e, handed over"}));
    // A logged-in connection never gives way, whoever holds it.
    EXPECT_TRUE(b->hand_over([&gave_way] { gave_way.push_back("b, handed over"); }));
    // "f" and "g" are not logged in, "b" and "c" are: handing "b" over changed neither count.
    EXPECT_EQ(cap->not_logged_in(), 2u);
    EXPECT_EQ(cap->held(), 4u);
}

TEST(WebAddress, PortsAddressesAndTheTokenRule) {
    struct Case {
        std::optional<std::string> web;
        std::optional<std::string> token;
        std::string expected;  // the address, or the error
    };
    // The tail of the error is the same in each case where other computers could reach the server;
    // the address before it is the one parsed.
    const std::string needs_token = " risponde anche ad altri computer: serve un token (--token o NUV_TOKEN)";
    const Case cases[] = {
        {std::nullopt, std::nullopt, "127.0.0.1:8097"},
        {"8080", std::nullopt, "127.0.0.1:8080"},
        {"+8080", std::nullopt, "127.0.0.1:8080"},
        {"0", std::nullopt, "127.0.0.1:0"},
        {"127.5.5.5:9000", std::nullopt, "127.5.5.5:9000"},
        {"[::1]:9000", std::nullopt, "[::1]:9000"},
        {"65536", std::nullopt, "indirizzo web 65536 non valido: invalid socket address syntax"},
        {"127.0.0.1", std::nullopt, "indirizzo web 127.0.0.1 non valido: invalid socket address syntax"},
        {"localhost:8097", std::nullopt, "indirizzo web localhost:8097 non valido: invalid socket address syntax"},
        {"0.0.0.0:8097", std::nullopt, "il server web su 0.0.0.0:8097" + needs_token},
        {"0.0.0.0:8097", "", "il server web su 0.0.0.0:8097" + needs_token},
        {"0.0.0.0:8097", "t", "0.0.0.0:8097"},
        {"[::ffff:127.0.0.1]:9000", std::nullopt, "il server web su [::ffff:127.0.0.1]:9000" + needs_token},
        {"nonsense", "t", "indirizzo web nonsense non valido: invalid socket address syntax"},
    };
    for (const Case& c : cases) {
        const auto checked = check_web_address(c.web, c.token);
        // Address and error share one column, so a case that should fail but is accepted shows the
        // address it got.
        EXPECT_EQ(checked ? checked->address.text() : checked.error(), c.expected) << c.web.value_or("(none)");
    }
    EXPECT_EQ(check_web_address(std::nullopt, "").value().token, std::nullopt);
}

// The bytes as 16-bit little-endian PCM: 129 becomes 0x81 0x00 and -32768 becomes 0x00 0x80. Going
// through the unsigned type keeps the sign out of the shift.
std::string samples(std::initializer_list<std::int16_t> values) {
    std::string bytes;
    for (const std::int16_t value : values) {
        const auto bits = static_cast<std::uint16_t>(value);
        bytes += static_cast<char>(bits & 0xff);
        bytes += static_cast<char>(bits >> 8);
    }
    return bytes;
}

// A peak is the largest magnitude in its window, scaled to a byte and rounded down.
TEST(WaveformPeaks, WindowsAndScale) {
    struct Case {
        std::int16_t sample;
        std::uint8_t peak;
    };
    // The values agree with magnitude * 255 / 32768: 32767 gives 254.99, so 254; 128 gives 0.996,
    // so 0; 129 gives 1.004, so 1. Only -32768 reaches 255, and its magnitude does not fit in 16
    // signed bits, so it must be widened before the sign is dropped.
    for (const Case c : {Case{-32768, 255}, Case{32767, 254}, Case{128, 0}, Case{129, 1}, Case{0, 0}}) {
        PeakReducer reducer;
        // One sample is far from a whole window of 20; finish() must still count the window begun.
        reducer.feed(samples({c.sample}));
        const auto peaks = reducer.finish();
        ASSERT_TRUE(peaks);
        EXPECT_EQ(peaks->values, std::vector<std::uint8_t>{c.peak}) << c.sample;
    }

    // 30 samples: two windows of 20 and 10; each sample's bytes split over two pieces.
    PeakReducer reducer;
    std::string bytes;
    // Sample 25 falls in the second window, so the first keeps the peak 1 of its 129s and the
    // second gets 255.
    for (int i = 0; i < 30; ++i) bytes += samples({static_cast<std::int16_t>(i == 25 ? -32768 : 129)});
    // Pieces of three bytes end in the middle of a sample every other time, so the reducer has to
    // keep the odd byte until the next piece.
    for (std::size_t at = 0; at < bytes.size(); at += 3) reducer.feed(std::string_view(bytes).substr(at, 3));
    reducer.feed("\x01");  // a last single byte is dropped
    const auto peaks = reducer.finish();
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->values, (std::vector<std::uint8_t>{1, 255}));
    // 30 samples last 15 ms, two per millisecond, so a full window of 20 is 10 ms. The dropped
    // byte adds nothing to the duration.
    EXPECT_EQ(peaks->duration_ms, 15);

    // Without any sample there is no result at all, which differs from a silent one, whose peaks
    // are zeros.
    EXPECT_FALSE(PeakReducer().finish());
}

TEST(WaveformPeaks, ManyWindowsReduceToTheLargestOfEach) {
    // 6,000 windows: peak 0 covers windows 0 to 2, peak 1 windows 3 to 6.
    PeakReducer reducer;
    std::string window;
    for (int w = 0; w < 6000; ++w) {
        window.clear();
        // 6,000 windows over 1,600 peaks are 3.75 each: peak 0 ends before window 3.75 rounded
        // down, 3, and peak 1 before 7.5 rounded down, 7. Windows 2 and 6 are the last of their
        // groups, so a boundary off by one would move 254 or 255 to a neighbour.
        const std::int16_t level = w == 2 ? 32767 : w == 6 ? -32768 : 0;
        // Only the first sample of a window is loud, so taking an average or the last sample would
        // show.
        for (int s = 0; s < 20; ++s) window += samples({s == 0 ? level : std::int16_t{0}});
        reducer.feed(window);
    }
    const auto peaks = reducer.finish();
    ASSERT_TRUE(peaks);
    // The checks below index the first three values, so the size has to be asserted first.
    ASSERT_EQ(peaks->values.size(), 1600u);
    EXPECT_EQ(peaks->values[0], 254);
    EXPECT_EQ(peaks->values[1], 255);
    EXPECT_EQ(peaks->values[2], 0);
    EXPECT_EQ(peaks->duration_ms, 60'000);
}

TEST(ChildProcess, TheChildGetsNoneOfTheServersDescriptors) {
    // A descriptor without close-on-exec, as the server's sockets are.
    const int inherited = ::open("/dev/null", O_RDONLY);
    // Below 3 it would have taken the place of a standard descriptor, and a leak could not be told
    // from the child's own input or output.
    ASSERT_GE(inherited, 3);
    std::string listing;
    // The output arrives through the callback in pieces of unknown size, so it is gathered and
    // compared after the program has ended. The descriptor stays open until then: closed earlier,
    // it could not be inherited and the test would prove nothing.
    const auto ran = engine::run_program({"/bin/sh", "-c", "ls /proc/self/fd"}, std::chrono::seconds(30),
                               [&](std::string_view piece) { listing += piece; });
    ::close(inherited);
    ASSERT_TRUE(ran.succeeded());
    // The shell's three, and the one ls opened to list the folder.
    EXPECT_EQ(listing, "0\n1\n2\n3\n");
}

// The file at the path as the engine opens it for the route; none when it opens none.
std::shared_ptr<const config::OpenedFile> opened_as_the_engine_does(const std::filesystem::path& path) {
    // The folder is opened first and the file by its name inside it, so the file is found relative
    // to a folder already held.
    auto folder = config::OpenFolder::open_root(path.parent_path());
    if (!folder) return nullptr;
    auto file = folder->open_file(path.filename().string());
    // There are two ways to have no file: an error, or a success that holds none. Both become a
    // null pointer here.
    if (!file || !*file) return nullptr;
    return std::make_shared<const config::OpenedFile>(std::move(**file));
}

TEST(ImageFile, TheEnginesFileOrItsRefusal) {
    testing::TempFolder folder;
    const auto picture = folder.write("Cover.JPG", std::string(1000, 'x'));
    // The temporary pointer is gone at the end of this statement, yet the answer's file is used
    // below: the answer must keep the file open by itself. The limit of 1,000 equals the size, so
    // it is inclusive.
    const HttpAnswer served = image_file_answer(picture.string(), opened_as_the_engine_does(picture).get(), 1000);
    EXPECT_EQ(served.status, 200u);
    EXPECT_EQ(served.headers, (std::vector<std::pair<std::string, std::string>>{
                                  {"Content-Type", "image/jpeg"}, {"Cache-Control", "private, max-age=300"}}));
    ASSERT_TRUE(served.file);
    EXPECT_EQ(served.file->offset, 0u);
    EXPECT_EQ(served.file->length, 1000u);
    EXPECT_TRUE(served.file->file->local());

    // The file the engine opened is the one sent, whatever takes its name afterwards.
    const auto held = opened_as_the_engine_does(picture);
    const auto other = folder.write("other.jpg", "SECRET");
    std::filesystem::remove(picture);
    std::filesystem::create_symlink(other, picture);
    // The path now leads to other.jpg with its 6 bytes. It still serves for the media type, while
    // length and content come from the open file, so 1,000 is expected.
    const HttpAnswer swapped = image_file_answer(picture.string(), held.get(), 1000);
    ASSERT_TRUE(swapped.file);
    EXPECT_EQ(swapped.file->length, 1000u);
    char first[6] = {};
    // Reading from the descriptor itself shows which file would be sent; pread takes its offset as
    // an argument and does not move the file's position.
    ASSERT_EQ(::pread(swapped.file->file->fd(), first, sizeof first, 0), 6);
    EXPECT_EQ(std::string(first, 6), "xxxxxx");
    // The link is replaced by a plain file of 1,000 bytes, which the first case below needs to
    // fail on its size alone.
    std::filesystem::remove(picture);
    folder.write("Cover.JPG", std::string(1000, 'x'));

    // The folder's name ends in .png, so it cannot be refused for its extension and the answer
    // depends on what it is.
    std::filesystem::create_directory(folder / "album.png");
    struct Case {
        std::filesystem::path path;
        std::uint64_t max_bytes;
        std::string body;
    };
    // A file too large, a missing one and a folder get the same text, so the answer does not tell
    // which it was. The last two files exist and are small enough: what refuses them is the
    // extension.
    const Case cases[] = {
        {picture, 999, "file non trovato"},  // larger than the limit
        {folder / "missing.png", 1000, "file non trovato"},
        {folder / "album.png", 1000, "file non trovato"},  // a folder
        {folder.write("notes.svg", "x"), 1000, "non è un'immagine"},
        {folder.write("photo.", "x"), 1000, "non è un'immagine"},
    };
    for (const Case& c : cases) {
        // The pointer is null for a file that could not be opened, and the answer must take that
        // as not found.
        const HttpAnswer refused = image_file_answer(c.path.string(), opened_as_the_engine_does(c.path).get(), c.max_bytes);
        EXPECT_EQ(refused.status, 404u) << c.path;
        EXPECT_EQ(refused.body, c.body) << c.path;
        EXPECT_FALSE(refused.file) << c.path;
    }
}

TEST(MediaCopies, KeysAndNames) {
    testing::TempFolder folder;
    const auto file = folder.write("a.wav", "12345");
    const auto key = media_key(file.string());
    ASSERT_TRUE(key);
    // The key begins with the path and the size between bars, "|5|" being the three characters
    // added to the length. What follows is not compared, because it changes from run to run.
    EXPECT_EQ(key->substr(0, file.string().size() + 3), file.string() + "|5|");
    // Without a file there is no version to name, and so no key.
    EXPECT_FALSE(media_key((folder / "missing.wav").string()));
    EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325");
    // These are the standard results of 64-bit FNV-1a, in sixteen lower-case hex digits. Copies
    // are named through stable values like these, so a change in the hash would show here.
    EXPECT_EQ(fnv1a_hex("a"), "af63dc4c8601ec8c");
    // The effective user's number in the name gives each user a folder of their own under a shared
    // parent.
    EXPECT_EQ(copy_folder_path("/var/tmp"), "/var/tmp/nuv-play-" + std::to_string(::geteuid()));
}

TEST(MediaCopies, TheFolderIsThisUsersOwn) {
    testing::TempFolder folder;
    const auto copies = folder / "copies";
    ASSERT_TRUE(prepare_copy_folder(copies));
    // `struct` is needed because a function has the same name as the type.
    struct stat info {};
    // lstat looks at the entry itself; stat would follow a link and report on its target.
    ASSERT_EQ(::lstat(copies.c_str(), &info), 0);
    // The mask leaves the permissions and drops the bits that tell the kind of file.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Group and other permissions are taken away from an existing folder.
    ASSERT_EQ(::chmod(copies.c_str(), 0777), 0);
    // Calling it again on an existing folder succeeds and repairs the permissions, so it can run
    // at each start.
    ASSERT_TRUE(prepare_copy_folder(copies));
    ASSERT_EQ(::lstat(copies.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A symbolic link (to a folder someone else prepared) is refused, and so is a file.
    const auto elsewhere = folder / "elsewhere";
    // The target is an ordinary folder of this user, so the link itself is the only reason left to
    // refuse.
    std::filesystem::create_directory(elsewhere);
    const auto link = folder / "link";
    std::filesystem::create_directory_symlink(elsewhere, link);
    const auto refused = prepare_copy_folder(link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "cartella delle copie non sicura: " + link.string());
    EXPECT_FALSE(prepare_copy_folder(folder.write("plain", "x")));

    // A folder of another user is refused.
    const auto foreign = folder / "foreign";
    std::filesystem::create_directory(foreign);
    // Only root can give a folder away, so for other users this part is skipped without a failure.
    // The user is checked first, and chown is not even tried otherwise.
    if (::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0) {
        EXPECT_FALSE(prepare_copy_folder(foreign));
    }
}

TEST(MediaCopies, CleaningRemovesFilesOlderThanADay) {
    testing::TempFolder folder;
    // One moment serves both to set the ages and to clean, so the time the test takes does not
    // shift the result.
    const auto now = std::chrono::system_clock::now();
    const auto old_file = folder.write("old.mp3", "x");
    const auto young_file = folder.write("young.mp3", "x");
    const auto set_age = [&](const std::filesystem::path& path, long seconds) {
        // The fraction of the second is cut off, which makes a file up to a second older than
        // asked: 86,399 stays under 86,400, the seconds in a day, and 86,401 stays over it.
        const auto when = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() - seconds;
        // Access and modification time are set alike, so the case does not depend on which one the
        // cleaning reads.
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    set_age(old_file, 86'401);
    set_age(young_file, 86'399);
    clean_copy_folder(folder.path(), now);
    EXPECT_FALSE(std::filesystem::exists(old_file));
    EXPECT_TRUE(std::filesystem::exists(young_file));
}

TEST(WaveformPeaks, AnswerFromTheKeptPeaks) {
    testing::TempFolder folder;
    const auto file = folder.write("a.wav", "x");
    MediaState media;
    // The key has to be taken before the file is rewritten below: it names the version of one
    // byte.
    const std::string first_key = *media_key(file.string());
    media.keep_peaks(first_key, Peaks{{1, 2, 3}, 30});
    auto opened = config::OpenFolder::open_root(folder.path())->open_file("a.wav");
    ASSERT_TRUE(opened && *opened);
    // A reference into `opened`, which must therefore live to the end of the test.
    const config::OpenedFile& held = **opened;
    // No ffmpeg is run for a version already computed.
    const auto kept = compute_peaks(media, "/nonexistent/ffmpeg", file.string(), held);
    ASSERT_TRUE(kept);
    EXPECT_EQ(peaks_json(*kept), R"({"duration":30,"peaks":[1,2,3]})");
    // Another version (another size) is computed again, and a failure is not kept.
    folder.write("a.wav", "xy");
    // The file now has 2 bytes instead of 1, so its key no longer matches the kept one and the
    // program is tried; the failure to start it proves that.
    const auto again = compute_peaks(media, "/nonexistent/ffmpeg", file.string(), held);
    ASSERT_FALSE(again);
    // rfind with position 0 tests for a prefix: what follows in the message is left free.
    EXPECT_EQ(again.error().rfind("ffmpeg: No such file or directory (os error 2)", 0), 0u) << again.error();

    // After 64 other versions the first is gone.
    for (int i = 0; i < 64; ++i) media.keep_peaks("other" + std::to_string(i), Peaks{});
    Peaks out;
    EXPECT_FALSE(media.find_peaks(first_key, out));
    // The most recent entry must survive: it is the first one that makes room, not the last.
    EXPECT_TRUE(media.find_peaks("other63", out));
}

}  // namespace server_units_test
}  // namespace nuv::server

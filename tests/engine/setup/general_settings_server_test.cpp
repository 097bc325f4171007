// The general settings on the MySQL catalog of the harness's MariaDB: the form read from the
// shared folder's documents, the connection test against the harness's server and a port
// that never answers, and the save that writes the documents and applies what it can.

#include "config/settings_doc.hpp"
#include "engine/core/engine.hpp"
#include "engine/setup/general_settings.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace general_settings_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;
using nuv::testing::TempFolder;

// anna manages; ivo may only look at the general settings.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, ImportPlaylist_StopsetRange_From) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 0);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'a', 'M'), (2, 'ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SETUP-SETTINGS', 2);
)";

// A form's values that the save accepts, as the form sends them.
json valid_values(const std::string& shared) {
    // The values differ on purpose from what gets stored: of the four required fields only "title"
    // survives, and the empty password stands for "keep the stored one". Tests change single
    // members of this set, so each member must stay acceptable to the save.
    return json{{"SharedFolder", shared}, {"RecycleBin", true}, {"RecycleBinDays", 31}, {"BroadcastAddress", "x.x.x.255"},
                {"StringType", "lower"}, {"DbServer", "localhost"}, {"DbPort", 3306}, {"DbSchema", "radio"},
                {"DbUser", "root"}, {"DbPassword", ""}, {"DbPrefix", "zn"}, {"DbTimeout", 3},
                {"SchedImportAdvToDb", "local"}, {"SchedLogCreationDays", 7}, {"LengthZeroes", true},
                {"RequiredFields", json::array({" Title ", "a,b", "", 5})}, {"VoiceOverExtension", ".mp3"},
                {"CodeMode", 0}, {"CodeChars", 6}, {"LastCode", ""}};
}

// Each test gets its own engine, and the fixture writes no configuration document: a test that
// needs stored settings calls write_main before it opens the form. The commands go through run as
// JSON, so the tests see the same replies as a client.
class GeneralSettingsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    // The login comes after start because the session belongs to the engine that start brings up.
    void SetUp() override {
        start("engine_general_settings", kData);
        anna_ = login("anna");
    }

    fs::path main_file() const { return shared() / "Config" / "Zentaro_Configuration.xml"; }

    // The main document with these keys of section "root".
    void write_main(const std::vector<std::pair<std::string, std::string>>& root) {
        // The document starts empty, so a call replaces the whole file: keys from an earlier
        // write_main are gone, not merged.
        config::SettingsDoc doc;
        config::SettingsSection& section = doc.section_or_add("root");
        for (const auto& [key, value] : root) section.set(key, value);
        // A failed ASSERT returns from this helper only; the test that called it goes on, already
        // marked as failed.
        ASSERT_TRUE(doc.save(main_file()));
    }
    std::string stored(std::string_view section, std::string_view key) {
        auto doc = config::SettingsDoc::load(main_file());
        EXPECT_TRUE(doc);
        return doc ? std::string(doc->get(section, key, "<none>")) : std::string();
    }

    json open_settings(const std::optional<std::string>& session = std::nullopt) {
        return parsed(run(R"({"cmd": "open_general_settings"})", session.value_or(anna_)));
    }
    // Returns the reply as raw text, because refusals are compared with the text of invalid();
    // callers that need members parse it themselves. The doubled braces are fmt's escape for
    // literal ones.
    std::string save_settings(std::uint64_t sheet, const json& values, const std::optional<std::string>& session = std::nullopt) {
        return run(fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {}}})", sheet, values.dump()), session.value_or(anna_));
    }
    // The test of these connection values; password none sends no member.
    json test_connection(const std::string& server, std::uint16_t port, const std::string& user,
                         std::optional<std::string> password, const std::string& schema, std::uint64_t timeout = 3,
                         const std::optional<std::string>& session = std::nullopt) {
        // A missing password and an empty one are different commands, so the member is added only
        // when the caller gives one.
        json command{{"cmd", "test_db_connection"}, {"server", server}, {"port", port}, {"user", user},
                     {"schema", schema}, {"timeout", timeout}};
        if (password) command["password"] = *password;
        return parsed(run(command.dump(), session.value_or(anna_)));
    }
    // The real address and login of the harness's server, for tests that need a connection to
    // succeed.
    db::DbSettings harness() const { return schema_->settings(); }

    std::string anna_;  // the manager's session, for the commands sent without one
};

TEST_F(GeneralSettingsOnDatabase, AMissingConfigurationOpensWithTheDefaults) {
    json sheet = open_settings();
    ASSERT_TRUE(sheet.contains("Ok")) << sheet.dump();
    const json& values = sheet["Ok"]["values"];
    EXPECT_EQ(sheet["Ok"]["table"], "general_settings");
    EXPECT_EQ(sheet["Ok"]["read_only"], false);
    // The whole object is compared, so a field added to the form or dropped from it fails here as
    // well as a changed default.
    const json expected{{"SharedFolder", shared().string()}, {"RecycleBin", true}, {"RecycleBinDays", 31},
                        {"BroadcastAddress", "x.x.x.255"}, {"StringType", ""}, {"DbServer", "localhost"},
                        {"DbPort", 3306}, {"DbSchema", "dbtest"}, {"DbUser", "root"}, {"DbPassword", ""},
                        {"DbPrefix", "z"}, {"DbTimeout", 3}, {"SchedImportAdvToDb", ""}, {"SchedLogCreationDays", 0},
                        {"LengthZeroes", false}, {"RequiredFields", json::array()}, {"VoiceOverExtension", ".wav"},
                        {"CodeMode", 0}, {"CodeChars", 0}, {"LastCode", ""}};
    EXPECT_EQ(values, expected);
}

TEST_F(GeneralSettingsOnDatabase, StoredValuesAreReadAndThePasswordNeverSent) {
    // Each stored value is off in its own way: a port above 65535, a flag with a leading space,
    // days beyond the limit, and a list with a blank item and a trailing comma.
    write_main({{"db_password", "segreto"}, {"db_port", "70000"}, {"recyclebin_enable", " 1"},
                {"recyclebin_days", "99999"}, {"RequiredField", "Artist, ,ALBUM,"}});
    json sheet = open_settings();
    ASSERT_TRUE(sheet.contains("Ok")) << sheet.dump();
    const json& values = sheet["Ok"]["values"];
    EXPECT_EQ(values["DbPassword"], "");
    // The form shows the port as stored, although the save would refuse it (its range ends at
    // 65535); the days, in contrast, are cut to 10000.
    EXPECT_EQ(values["DbPort"], 70000);
    // The flag is not trimmed: " 1" does not count as "1", so the bin shows as off.
    EXPECT_EQ(values["RecycleBin"], false);
    EXPECT_EQ(values["RecycleBinDays"], 10000);
    EXPECT_EQ(values["RequiredFields"], json::array({"artist", "album"}));
    // Searches the whole reply, so the password may not turn up in any other member either.
    EXPECT_EQ(sheet.dump().find("segreto"), std::string::npos);

    // The required-field options of an untranslated catalog in natural order.
    std::vector<std::string> texts;
    for (const json& field : sheet["Ok"]["fields"])
        if (field["name"] == "RequiredFields")
            for (const json& option : field["options"]) texts.push_back(option["text"]);
    std::vector<std::string> expected{"Album", "Artist", "Category", "Code ISRC", "Composer", "Copyright8", "Copyright9",
                                      "Description", "Fingerprint date", "Group", "Label", "Nationality", "Origin",
                                      "Production Year", "Program Details"};
    // Numeric order matters here: a plain text sort would put String10 right after String1.
    for (int n = 1; n <= 20; ++n) expected.push_back(fmt::format("String{}", n));
    expected.push_back("Trademark");
    EXPECT_EQ(texts, expected);
}

TEST_F(GeneralSettingsOnDatabase, AReadOnlyUserGetsTheSheetButNoTestAndNoSave) {
    const std::string session = login("ivo");
    json sheet = open_settings(session);
    ASSERT_TRUE(sheet.contains("Ok")) << sheet.dump();
    EXPECT_EQ(sheet["Ok"]["read_only"], true);
    // The connection values are the right ones, so only ivo's missing permission can explain the
    // refusal.
    const db::DbSettings db = harness();
    EXPECT_EQ(test_connection(db.host, db.port, db.user, db.password, schema_->name(), 3, session),
              parsed(invalid("impostazioni generali non permesse")));
    // A read-only user still gets a sheet number, so the save finds its sheet and is refused for
    // being read-only, not for being closed.
    EXPECT_EQ(save_settings(sheet["Ok"]["sheet"], valid_values(shared().string()), session),
              invalid("scheda in sola lettura"));
}

TEST_F(GeneralSettingsOnDatabase, TheConnectionTestTellsConnectionAndSchema) {
    const db::DbSettings db = harness();
    struct Case {
        std::string schema;
        std::optional<std::string> password;
        bool connection;
        std::string message_start;
    };
    // A missing schema still counts as a connection. The wrong password is the right one with a
    // suffix, so it is wrong even where the harness's password is empty.
    const std::vector<Case> cases{
        {schema_->name(), db.password, true, "Connection : OK\nSchema : FOUND"},
        {"nessuno_schema_qui", db.password, true, "Connection : OK\nSchema : NOT FOUND"},
        {schema_->name(), db.password + "-sbagliata", false, "Connection : Error\n"},
    };
    for (const Case& c : cases) {
        json reply = test_connection(db.host, db.port, db.user, c.password, c.schema);
        ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
        EXPECT_EQ(reply["Ok"]["connection"], c.connection) << c.schema;
        const std::string message = reply["Ok"]["message"];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the rest of the message is left open.
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
        // The typed password must not be echoed in the message shown to the user.
        EXPECT_EQ(message.find(db.password + "-sbagliata"), std::string::npos) << message;
    }
}

TEST_F(GeneralSettingsOnDatabase, TheStoredPasswordIsTriedOnlyOnTheStoredServer) {
    const db::DbSettings db = harness();
    // With an empty password the last check would fail, since the empty password sent to the other
    // name would be accepted.
    if (db.password.empty()) GTEST_SKIP() << "the harness's user has no password";
    write_main({{"db_server", db.host}, {"db_port", std::to_string(db.port)}, {"db_username", db.user},
                {"db_password", db.password}});
    // The spaces around the host show that it is trimmed before it is compared with the stored
    // server.
    json same = test_connection(" " + db.host + " ", db.port, db.user, std::nullopt, schema_->name());
    EXPECT_EQ(same["Ok"]["connection"], true) << same.dump();
    // The same server under another name gets the typed (empty) password alone.
    const std::string other = db.host == "127.0.0.1" ? "localhost" : "127.0.0.1";
    json elsewhere = test_connection(other, db.port, db.user, "", schema_->name());
    EXPECT_EQ(elsewhere["Ok"]["connection"], false) << elsewhere.dump();
}

// A server on 127.0.0.1 that greets one client as MySQL 5.5 with the native password
// method and keeps the length of the password answer the client sends back (0 for none).
class FakeServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back. The
    // socket listens before the constructor returns, so a client can connect at once, even if the
    // thread has not reached accept yet.
    FakeServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        // Started last, because serve uses the listener from its first line.
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdown wakes a thread still waiting in accept when no client came; without it the join
    // would hang. The descriptor is closed after the join, so the thread never works on a closed
    // one.
    ~FakeServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    // The length of the client's password answer; none when it sent no login.
    std::optional<int> answer_length() {
        // Waits for serve to end, so the length is read only after the thread has written it. Call
        // this after the client has connected, or it blocks.
        thread_.join();
        // An empty thread takes the place of the joined one, because the destructor joins again
        // and joining a thread twice throws.
        thread_ = std::thread([] {});
        return answer_length_;
    }

private:
    void serve() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        // The lengths are given by hand because the literals hold NUL bytes, which would end them
        // early. The first literal is split so that the "5" after it is not read as part of the
        // hex escape. 12 is 1 byte, 10 characters and the NUL.
        std::string greeting("\x0a" "5.5.5-fake\0", 12);
        // The scramble travels in two pieces, these 8 letters and the 12 further down: together
        // the 20 bytes the native method works with.
        greeting += std::string("\1\0\0\0", 4) + "abcdefgh" + std::string(1, '\0');
        greeting += std::string("\x09\x82\x21\x02\x00\x08\x00\x15", 8) + std::string(10, '\0');
        greeting += std::string("ijklmnopqrst\0", 13) + std::string("mysql_native_password\0", 22);
        // A packet starts with its length in three bytes, lowest first, and a sequence number. The
        // greeting is 78 bytes long, so the first byte is enough; a greeting of 256 bytes or more
        // would need the second.
        std::string packet{static_cast<char>(greeting.size()), '\0', '\0', '\0'};
        packet += greeting;
        (void)::write(client, packet.data(), packet.size());
        char buffer[4096];
        std::string got;
        // TCP may deliver the login in pieces, so reading goes on until the 4 header bytes and the
        // announced length are there. The casts to unsigned keep a byte above 127 from becoming
        // negative. Only two length bytes are read, enough for a login below 64 KB.
        const auto whole = [&] {
            if (got.size() < 4) return false;
            const std::size_t length = static_cast<unsigned char>(got[0]) | std::size_t{static_cast<unsigned char>(got[1])} << 8;
            return got.size() >= 4 + length;
        };
        while (!whole()) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            // The client closed or the read failed: what has arrived is still examined below, and
            // a login cut short leaves the length unset.
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        // Header, capabilities, packet size, character set and filler: 4 + 32 bytes; then
        // the user name up to its NUL, then the answer's length.
        const std::size_t user_end = got.find('\0', 36);
        // For the user "regia" the name fills bytes 36 to 40, its NUL is byte 41 and the answer's
        // length byte 42. If fewer than 36 bytes came, the search finds nothing.
        if (user_end != std::string::npos && user_end + 1 < got.size())
            answer_length_ = static_cast<unsigned char>(got[user_end + 1]);
        ::close(client);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    // Empty means that no login was read, which differs from 0, a login with an empty answer.
    std::optional<int> answer_length_;
    std::thread thread_;
};

TEST_F(GeneralSettingsOnDatabase, AFakeServerNeverReceivesTheStoredPassword) {
    // Both rounds use the same port and user, so only the stored server's name decides whether the
    // password is sent.
    for (const bool stored_here : {false, true}) {
        FakeServer fake;
        write_main({{"db_server", stored_here ? "127.0.0.1" : "db.radio"}, {"db_port", std::to_string(fake.port())},
                    {"db_username", "regia"}, {"db_password", "segreto"}});
        json reply = test_connection("127.0.0.1", fake.port(), "regia", std::nullopt, "radio", 2);
        // False in both rounds: the fake server hangs up after the login without ever accepting
        // it.
        EXPECT_EQ(reply["Ok"]["connection"], false) << reply.dump();
        // The native method answers a password with its 20-byte scramble.
        EXPECT_EQ(fake.answer_length(), stored_here ? 20 : 0) << reply.dump();
    }
}

TEST_F(GeneralSettingsOnDatabase, APortThatNeverAcceptsAnswersAfterTheDefaultWait) {
    // A listening socket that is never accepted: the client connects and waits for a greeting.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket by itself, so the client connects
    // although nobody calls accept.
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // A timeout of 0 asks for the default wait, hence the 3 seconds in the message; the test takes
    // about that long.
    json reply = test_connection("127.0.0.1", ntohs(address.sin_port), "root", "x", "radio", 0);
    ::close(listener);
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    EXPECT_EQ(reply["Ok"]["connection"], false);
    EXPECT_EQ(reply["Ok"]["message"], "Connection : Error\nnessuna risposta in 3 secondi");
}

TEST_F(GeneralSettingsOnDatabase, TheSaveChecksBeforeWritingAnything) {
    // One sheet serves all the cases: a refused save leaves it open for the next try.
    const std::uint64_t sheet = open_settings()["Ok"]["sheet"];
    struct Case {
        const char* member;
        json value;  // null removes the member
        const char* reason;
    };
    // Each case spoils one member of an otherwise valid form, so the reason can come only from
    // that member. A removed number is refused with the same range message as one out of range,
    // and a server of blanks counts as missing.
    const std::vector<Case> cases{
        {"RecycleBinDays", nullptr, "Delete from recycle bin after days: da 1 a 10000"},
        {"DbServer", "   ", "Cannot save. Insert Server Host"},
        {"DbPort", 65536, "Port: da 0 a 65535"},
        {"DbTimeout", "101 secondi", "Connection Timeout (sec.): da 0 a 100"},
        {"CodeChars", 16, "Fix number of chars: da 0 a 15"},
        {"SharedFolder", "/non/esiste/proprio", "/non/esiste/proprio: cartella non trovata sul computer del motore"},
    };
    for (const Case& c : cases) {
        json values = valid_values(shared().string());
        if (c.value.is_null()) values.erase(c.member);
        else values[c.member] = c.value;
        EXPECT_EQ(save_settings(sheet, values), invalid(c.reason)) << c.member;
    }
    // Checked once after all the cases: none of the refused saves has created the document.
    EXPECT_FALSE(fs::exists(main_file()));
}

TEST_F(GeneralSettingsOnDatabase, TheSaveWritesTheDocumentsAndAppliesWhatItCan) {
    // Port and user are not stored; their defaults, 3306 and root, equal the form's values, so the
    // first save below changes nothing about the database.
    write_main({{"db_password", "segreto"}, {"db_server", "LOCALHOST"}, {"db_schema", "radio"}, {"db_prefix", "zn"}});
    // Opens a new sheet each time, because a successful save closes the one it used. The changes
    // are laid over the valid values, and the notes are returned, empty when the reply has none.
    const auto save_with = [&](json changes) {
        const std::uint64_t sheet = open_settings()["Ok"]["sheet"];
        json values = valid_values(shared().string());
        values.update(changes);
        json saved = parsed(save_settings(sheet, values));
        EXPECT_TRUE(saved.contains("Ok")) << saved.dump();
        // The tab is gone once saved.
        EXPECT_EQ(save_settings(sheet, values), invalid("scheda non aperta (chiusa o scaduta)"));
        return saved["Ok"].value("notes", json::array());
    };
    // A server differing only in letter case is no change; an empty password keeps the stored one.
    EXPECT_EQ(save_with(json::object()), json::array());
    EXPECT_EQ(stored("root", "db_password"), "segreto");
    // From " Title ", "a,b", "" and 5 only the first is kept, trimmed and in lower case. The
    // document stores the list separated by commas, so a name holding a comma could not be read
    // back as one.
    EXPECT_EQ(stored("root", "RequiredField"), "title");
    EXPECT_EQ(stored("String", "Type"), "LOWER");
    EXPECT_EQ(stored("root", "sched_importadvtodb"), "LOCAL");
    // The engine's own copy is checked besides the file: these settings take effect without a
    // restart.
    EXPECT_EQ(engine_->general.required_fields, std::vector<std::string>{"title"});
    EXPECT_EQ(engine_->general.voice_over_extension, ".mp3");
    EXPECT_EQ(engine_->general.log_creation_days, 7);
    EXPECT_NE(todays_log().find("Impostazioni generali salvate"), std::string::npos);

    const json next_start = json::array({"Database: le impostazioni nuove si usano dal prossimo avvio del motore"});
    EXPECT_EQ(save_with(json{{"DbPort", 3307}}), next_start);
    EXPECT_EQ(stored("root", "db_port"), "3307");
    // The port sent as text equals the stored 3307, so this note comes from the password alone.
    // The password keeps its spaces, unlike the server's name.
    EXPECT_EQ(save_with(json{{"DbPort", "3307"}, {"DbPassword", " nuova "}}), next_start);
    EXPECT_EQ(stored("root", "db_password"), " nuova ");
}

// The shared folder's "Config" swapped for a link to a folder outside once the form is open:
// the save is refused, naming the document it looked for, and neither the password nor anything else reaches
// the folder outside.
TEST_F(GeneralSettingsOnDatabase, AConfigFolderSwappedForALinkTakesNoSettingsOutside) {
    write_main({{"db_password", "segreto"}});
    // The sheet is opened while "Config" is still a real folder, so the refusal must come from a
    // check made at the save.
    const std::uint64_t sheet = open_settings()["Ok"]["sheet"];
    const fs::path outside = folder_.path() / "fuori";
    // The real document moves along, so a save that followed the link would find it and change it;
    // the text kept below would then differ.
    fs::rename(shared() / "Config", outside);
    fs::create_symlink(outside, shared() / "Config");
    const std::string before = text_of(outside / "Zentaro_Configuration.xml");
    EXPECT_EQ(save_settings(sheet, valid_values(shared().string())),
              invalid(main_file().string() + ": è un collegamento o porta fuori dalla sua cartella"));
    EXPECT_EQ(text_of(outside / "Zentaro_Configuration.xml"), before);
    // The settings of a single computer go beneath Config/Computer, so this folder would betray a
    // second document written through the link.
    EXPECT_FALSE(fs::exists(outside / "Computer"));
}

TEST_F(GeneralSettingsOnDatabase, TheLastCodeIsStoredNormalisedWhenCodesAreGenerated) {
    const auto save_code = [&](int mode, const char* code) {
        const std::uint64_t sheet = open_settings()["Ok"]["sheet"];
        json values = valid_values(shared().string());
        values.update(json{{"CodeMode", mode}, {"CodeChars", 6}, {"LastCode", code}});
        const std::string saved = save_settings(sheet, values);
        // A refused save would also leave the last code unchanged, so the check after the save
        // with mode 0 means something only if that save went through.
        EXPECT_NE(saved.find("\"Ok\""), std::string::npos) << saved;
    };
    // The dash is dropped, the letter becomes a capital and zeros fill up to 6 characters: "a-12"
    // gives "A12", then "000A12".
    save_code(1, "a-12");
    EXPECT_EQ(open_settings()["Ok"]["values"]["LastCode"], "000A12");
    EXPECT_EQ(engine_->general.code_mode, 1);
    EXPECT_EQ(engine_->general.code_chars, 6u);
    // Without generated codes the stored last code is left alone.
    save_code(0, "zz-9");
    EXPECT_EQ(open_settings()["Ok"]["values"]["LastCode"], "000A12");
}

TEST_F(GeneralSettingsOnDatabase, AnotherSharedFolderIsWrittenForTheNextStart) {
    TempFolder other;
    const std::uint64_t sheet = open_settings()["Ok"]["sheet"];
    json values = valid_values(other.path().string());
    values["VoiceOverExtension"] = ".ogg";
    json saved = parsed(save_settings(sheet, values));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    // The whole list is compared: the folder's note stands alone, although the schema sent
    // ("radio") also differs from the default one.
    EXPECT_EQ(saved["Ok"]["notes"],
              json::array({fmt::format("Cartella condivisa {}: si usa dal prossimo avvio del motore", other.path().string())}));
    auto written = config::SettingsDoc::load(other.path() / "Config" / "Zentaro_Configuration.xml");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->get("VoiceOver", "Extension", ""), ".ogg");
    // Nothing goes to the folder in use, and the engine's values stay as they were: the new
    // extension is only in the other folder's document.
    EXPECT_FALSE(fs::exists(main_file()));
    EXPECT_EQ(engine_->general.voice_over_extension, "");
}

// Another shared folder that has its own configuration keeps it. Whether it has one is asked
// beneath it: a configuration reached through a link, as the file or as its Config folder, is
// none, and the save is refused on the link rather than told by a file outside.
TEST_F(GeneralSettingsOnDatabase, AnotherSharedFoldersConfigurationIsNeverLookedAtThroughALink) {
    // The braces take the folder's path later. The text is not a compile-time constant, so fmt
    // needs it wrapped in fmt::runtime.
    const std::string kept = "{} ha già la sua configurazione: si usa quella, le altre impostazioni non sono state scritte";
    const struct {
        std::string why;
        std::string link;  // beneath the other folder, to the same path outside; none for a file
    } cases[] = {
        {"a file", ""},
        {"a link as the file", "Config/Zentaro_Configuration.xml"},
        {"a link as the Config folder", "Config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder other;
        TempFolder outside;
        const std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n</Settings>\n";
        // The document outside is a valid one, so a lookup that followed the link would take it
        // for the folder's own configuration.
        outside.write("Config/Zentaro_Configuration.xml", document);
        if (c.link.empty()) {
            other.write("Config/Zentaro_Configuration.xml", document);
        } else {
            // For the file's link this creates the "Config" folder that holds it; for the link
            // named "Config" the parent is the other folder itself, which exists already.
            fs::create_directories((other / c.link).parent_path());
            fs::create_symlink(outside / c.link, other / c.link);
        }
        const std::uint64_t sheet = open_settings()["Ok"]["sheet"];
        const json saved = parsed(save_settings(sheet, valid_values(other.path().string())));
        if (c.link.empty()) {
            ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
            // Only the first note is compared, so others may follow it.
            EXPECT_EQ(saved["Ok"]["notes"][0], fmt::format(fmt::runtime(kept), other.path().string())) << saved.dump();
        } else {
            EXPECT_NE(saved.dump().find("è un collegamento o porta fuori dalla sua cartella"), std::string::npos)
                << saved.dump();
        }
        // Checked in every case: neither the accepted save nor the refused ones may touch the
        // folder outside.
        EXPECT_EQ(TempFolder::read(outside / "Config/Zentaro_Configuration.xml"), document);
        EXPECT_FALSE(fs::exists(outside / "Config" / "Computer"));
    }
}

TEST_F(GeneralSettingsOnDatabase, AMalformedDocumentIsRefusedWithItsXmlError) {
    fs::create_directories(main_file().parent_path());
    // The db_port element is never closed, which makes the XML malformed. The temporary stream
    // closes at the end of the statement, so the text is on disk before the form is opened.
    std::ofstream(main_file()) << "<Settings><root><db_port>3306</root>";
    json opened = open_settings();
    ASSERT_TRUE(opened.contains("Err")) << opened.dump();
    EXPECT_EQ(opened["Err"]["reason"].get<std::string>().rfind("XML: ", 0), 0u) << opened.dump();
}

// ----- the pure parts -----

TEST(GeneralSettingsRules, TheStoredPasswordGoesOnlyToTheStoredServerPortAndUser) {
    auto stored = config::SettingsDoc::from_xml(
        "<Settings><root><db_server>db.radio</db_server><db_port>3306</db_port><db_username>regia</db_username>"
        "<db_password>segreto</db_password></root></Settings>");
    ASSERT_TRUE(stored);
    struct Case {
        const char* server;
        std::uint16_t port;
        const char* user;
        std::optional<std::string> password;
        const char* sent;
    };
    // The server is compared trimmed and without regard to letter case. A missing or empty
    // password means "use the stored one", but a single space is a typed password and is sent as
    // it is. A different server, port or user gets an empty password.
    const std::vector<Case> cases{
        {" DB.radio ", 3306, "regia", std::nullopt, "segreto"},
        {"db.radio", 3306, "regia", "", "segreto"},
        {"db.radio", 3306, "regia", " ", " "},
        {"altro.host", 3306, "regia", std::nullopt, ""},
        {"db.radio", 3307, "regia", std::nullopt, ""},
        {"db.radio", 3306, "root", "", ""},
    };
    for (const Case& c : cases) {
        protocol::command::TestDbConnection command{c.server, c.port, c.user, c.password, "radio", 0};
        EXPECT_EQ(engine::connection_test_settings(command, *stored).password, c.sent) << c.server << c.port << c.user;
    }
}

TEST(GeneralSettingsRules, TheWaitIsClampedToTheFormsRange) {
    const config::SettingsDoc empty;
    // 0 means the default of 3 seconds, not "no wait"; anything above 100 becomes 100, even the
    // largest 64-bit number, which must not wrap round to a small one.
    for (const auto& [given, used] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0, 3}, {1, 1}, {100, 100}, {101, 100}, {UINT64_MAX, 100}}) {
        protocol::command::TestDbConnection command{"h", 1, "u", std::nullopt, "s", given};
        EXPECT_EQ(engine::connection_test_settings(command, empty).timeout, used) << given;
    }
}

TEST(GeneralSettingsRules, FoldersCodesAndFiles) {
    // Letter case and trailing separators, slashes or backslashes, do not matter, but the rest
    // must match in full: a common beginning is not enough.
    EXPECT_TRUE(engine::same_folder("/srv/Condivisa/", "/srv/condivisa"));
    EXPECT_TRUE(engine::same_folder("C:\\Dati\\\\", "c:\\dati"));
    EXPECT_FALSE(engine::same_folder("/srv/condivisa", "/srv/condivisa2"));
    // The length only pads and never cuts: "ABCDEFG" with 4 stays whole. A code with no plain
    // letter or digit becomes empty and is not filled with zeros.
    for (const auto& [code, length, formatted] : std::vector<std::tuple<std::string, std::uint64_t, std::string>>{
             {"ab-7", 5, "00AB7"}, {"ab-7", 0, "AB7"}, {"ab-7", 3, "AB7"}, {"a-12", 6, "000A12"},
             {"àé -", 5, ""}, {"ABCDEFG", 4, "ABCDEFG"}})
        EXPECT_EQ(engine::format_last_code(code, length), formatted) << code << " " << length;
    const engine::GeneralFiles none = engine::general_files("/s", "regia", std::nullopt);
    EXPECT_EQ(none.main, fs::path("/s/Config/Zentaro_Configuration.xml"));
    EXPECT_EQ(none.computer, fs::path("/s/Config/Computer/regia/Zentaro_Configuration.xml"));
    // Without a folder for the common document there is no path for it at all, rather than one
    // built on an empty folder.
    EXPECT_FALSE(none.common);
    EXPECT_EQ(engine::general_files("/s", "regia", "/var/lib/x").common, fs::path("/var/lib/x/Common_Configuration.xml"));
}

}  // namespace general_settings_test

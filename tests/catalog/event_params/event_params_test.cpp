// The parameter text of automation events: building it from the editor's form, reading it
// back, the names the form offers and the field the event still needs.

#include "catalog/event_params/event_params.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nuv::catalog::event_params {

// A failed comparison shows the members rather than the record's bytes.
void PrintTo(const EventParams& p, std::ostream* out) {
    // The quotes keep an empty tag visible in a failure message, so a list of "A", "" and "B" can
    // be told from one of "A" and "B".
    const auto texts = [&](const auto& list) {
        for (const auto& text : list) *out << '"' << text << "\" ";
    };
    *out << "{element \"" << p.element << "\" file \"" << p.file << "\" folder \"" << p.folder << "\" cmd \""
         << p.cmd << "\" tags ";
    texts(p.tags);
    *out << "scene_type \"" << p.scene_type << "\" rects";
    // The eight numbers run on without a divider: the first four are the source rectangle, the
    // next four the target.
    for (const auto v : p.rect_source) *out << ' ' << v;
    for (const auto v : p.rect_target) *out << ' ' << v;
    *out << " scene " << p.scene << " loop_stream " << p.loop_stream << " gain_stream " << p.gain_stream << " gain "
         << p.gain << " scale \"" << p.scale << "\" size " << p.width << ',' << p.height << " rows " << p.rows
         << " length " << p.length << " length_argument " << p.length_argument << " comp_item \"" << p.comp_item
         << "\" item_argument \"" << p.item_argument << "\" vars ";
    for (const auto& var : p.vars) *out << '"' << var.field << "\"=\"" << var.value << "\" ";
    *out << "automation " << p.automation << '}';
}

}  // namespace nuv::catalog::event_params

namespace event_params_test {

using namespace nuv::catalog::event_params;

// Numbers too large for 64 bits, such as 1e400, are expected to stop at this value instead of
// failing or wrapping round.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The engine's lookup: a tag of the device manager's list becomes its text, others stay.
std::string device_item(std::string_view tag) { return tag == "A" ? "Alpha" : std::string(tag); }

// Hands every build in these tests the same device lookup, so a case states only the type, the
// form and the free lines. The lookup changes the tag "A" alone, which lets a case show both a
// replaced tag and one passed through.
std::string build(std::string_view type, const EventParams& params, std::string_view free = "") {
    return build_params(type, params, free, device_item);
}

// Each case compares the complete text, so the order of the lines, the CR LF between them and the
// lack of one at the end are all part of what is checked. A field the event type does not use must
// leave no trace in the text.
TEST(EventParamsBuild, LinesOfEachEventType) {
    // SMS-LIST-FOLDER exists only in the form. In the text it becomes an SMS-LIST element followed
    // by its Folder line, and that pair is what the parser later turns back into the folder form.
    // Rows and length are left at their defaults here, which come out as 3 and 8500.
    const EventParams folder_list{.element = "SMS-LIST-FOLDER", .folder = "Spot"};
    struct Case {
        // Printed when the case fails, as the built text alone would not tell which rule was
        // broken.
        const char* name;
        std::string type;
        // Members a case does not name keep their defaults, so a case lists just the fields that
        // matter to it. Defaults can still produce lines: a type 4 form with nothing set writes
        // the scale FITAR.
        EventParams params;
        std::string free;
        std::string expected;
    };
    // Numbers are brought into range while the text is built: a length of 8505 is cut to 8500 and
    // 1239 to 1230, so 9 becomes 0 and its line is left out. A rectangle side of 2500 becomes
    // 2000, loop stream 12 becomes 8 and 1 becomes 3, and a gain of -80 becomes -50. For type 2,
    // Scale and Size come ahead of the Element line, and a width without a scale writes nothing.
    const std::vector<Case> cases = {
        {"banner with nothing set: the scale alone", "4", {}, "", "<Scale>FITAR</Scale>"},
        {"banner size", "4", {.scale = "NONE", .width = 640}, "", "<Scale>NONE</Scale>\r\n<Size>640,0</Size>"},
        {"folder list: the element written as the list, then its folder", "1", folder_list, "",
         "<Rows>3</Rows>\r\n<Length>8500</Length>\r\n<Element>SMS-LIST</Element>\r\n<Folder>Spot</Folder>"},
        {"folder list: every line in order, lengths cut to tens", "1",
         {.element = "SMS-LIST-FOLDER", .folder = "Spot", .rows = 5, .length = 8505, .length_argument = 1239,
          .comp_item = "Promo", .item_argument = "news", .vars = {{"TITLE", "a"}}},
         "",
         "<Rows>5</Rows>\r\n<Item>Promo</Item>\r\n<Length>8500</Length>\r\n<ItemArgument>news</ItemArgument>\r\n"
         "<LengthArgument>1230</LengthArgument>\r\n<Element>SMS-LIST</Element>\r\n<Folder>Spot</Folder>\r\n"
         "<Var>TITLE,a</Var>"},
        {"a length under ten writes no length line", "1",
         {.element = "SMS-LIST-FOLDER", .rows = 0, .length = 9, .length_argument = -20}, "",
         "<Element>SMS-LIST</Element>"},
        {"rows and lengths only for the folder list", "1",
         {.element = "CURRENT", .rows = 5, .length = 9000, .comp_item = "Promo", .item_argument = "x"}, "",
         "<Item>Promo</Item>\r\n<Element>CURRENT</Element>"},
        {"a message list takes its file and no variables", "1",
         {.element = "RANDOM-LIST", .file = "m.xml", .folder = "F", .vars = {{"TITLE", "a"}}}, "",
         "<Element>RANDOM-LIST</Element>\r\n<File>m.xml</File>"},
        {"the message lists are no elements of type 2; its variables stay", "2",
         {.element = "SMS-LIST", .file = "m.txt", .vars = {{"TITLE", "a"}, {"", "lost"}, {"NOTE", ""}}}, "",
         "<Var>TITLE,a</Var>\r\n<Var>NOTE,</Var>"},
        {"element names compared byte for byte", "2", {.element = "current", .scene_type = "Full"}, "", ""},
        {"scene rectangles held to 2000, an all-zero one not written", "2",
         {.element = "CURRENT", .scene_type = "Full", .rect_source = {2500, -3000, 10, 0}}, "",
         "<Element>CURRENT</Element>\r\n<SceneType>Full</SceneType>\r\n"
         "<SceneRectSource>2000,-2000,10,0</SceneRectSource>"},
        {"scene lines only for CURRENT and NEXT-VIDEO", "2",
         {.element = "NEXT", .scene_type = "Full", .rect_target = {1, 2, 3, 4}}, "", "<Element>NEXT</Element>"},
        {"NEXT-VIDEO target rectangle", "1", {.element = "NEXT-VIDEO", .rect_target = {0, 0, 0, -1}}, "",
         "<Element>NEXT-VIDEO</Element>\r\n<SceneRectTarget>0,0,0,-1</SceneRectTarget>"},
        {"scale and size of type 2, after the composition lines", "2",
         {.element = "NEXT", .scale = "FITAR", .width = 640, .height = 480}, "",
         "<Scale>FITAR</Scale>\r\n<Size>640,480</Size>\r\n<Element>NEXT</Element>"},
        {"no size without a scale", "2", {.width = 640}, "", ""},
        {"scene number always", "CL_SCENE", {}, "", "<SceneNr>0</SceneNr>"},
        {"loop stream held to 3..8", "CL_LOOP FILE", {.file = "a.mp4", .loop_stream = 12}, "",
         "<File>a.mp4</File>\r\n<StreamNr>8</StreamNr>"},
        {"the default loop takes no file", "CL_LOOP DEFAULT", {.file = "a.mp4", .loop_stream = 1}, "",
         "<StreamNr>3</StreamNr>"},
        {"gain held to -50..50, no stream line for stream 0", "CL_VOLUME GAIN", {.gain = -80}, "", "<Gain>-50</Gain>"},
        {"gain stream", "CL_VOLUME GAIN", {.gain_stream = 4, .gain = 7}, "", "<StreamNr>4</StreamNr>\r\n<Gain>7</Gain>"},
        {"device manager tags through the lookup, empty ones skipped", "CL_DEVMGRITEM", {.tags = {"A", "", "B"}}, "",
         "<DevMgrItem>Alpha+B</DevMgrItem>"},
        {"no device manager line without a tag", "CL_DEVMGRITEM", {.tags = {""}}, "", ""},
        {"custom command", "CL_CUSTOM COMMAND", {.cmd = "PLAY <now>"}, "", "<Cmd>PLAY <now></Cmd>"},
        {"automation", "CL_AUTOMATION EXECUTE", {.automation = -42}, "", "<ID>-42</ID>"},
        {"no automation line for 0", "CL_AUTOMATION ABORT", {}, "", ""},
        {"type 7 writes no field", "7", {.element = "CURRENT", .scale = "FITAR"}, "", ""},
        {"free lines after the fields, CR LF, trailing blank lines gone", "CL_SCENE", {}, "x\r\n\r\ny\nz \r\n\r\n  \n",
         "<SceneNr>0</SceneNr>\r\nx\r\n\r\ny\r\nz"},
        {"free text of white space only", "7", {}, " \r\n\t\r\n", ""},
    };
    // The comparison is byte for byte, so a bare LF or a line break after the last line would fail
    // a case.
    for (const auto& c : cases) EXPECT_EQ(build(c.type, c.params, c.free), c.expected) << c.name;
}

// Parsing sorts the lines in two: a tag line the event type knows fills the form, and any other
// line is handed back as free text. Some known lines end up in neither, such as an unknown scale,
// which leaves the default in place and is not returned.
TEST(EventParamsParse, Readings) {
    struct Case {
        const char* name;
        std::string type;
        std::string text;
        // The whole record is compared, so a line that also changed some other field fails the
        // case. Fields not named must still have their defaults after parsing.
        EventParams expected;
        // The lines the parser did not take, joined with CR LF even where the input had a bare LF,
        // and without blank lines at the end.
        std::string free;
    };
    // When a tag is repeated the later line wins: Size 9 followed by Size 1e400 gives a width of
    // 20000. Out-of-range input is treated field by field: rows of 250 are held to 100 and loop
    // stream 9 to 8, but a gain stream of 2 is ignored and leaves 0. Lengths are not cut to tens
    // here, so 8505 stays 8505 until the text is built again. Whether a tag counts depends on the
    // type: Rows is a field of type 1 and a free line for type 2.
    const std::vector<Case> cases = {
        {"nothing set", "1", "", {}, ""},
        {"type 4 defaults to FITAR", "4", "", {.scale = "FITAR"}, ""},
        {"the folder list read back from its folder line", "1",
         "<Element>SMS-LIST</Element>\r\n<Folder>Spot</Folder>", {.element = "SMS-LIST-FOLDER", .folder = "Spot"}, ""},
        {"the folder line may come first", "1", "<Folder></Folder>\n<element>sms-list</element>",
         {.element = "SMS-LIST-FOLDER"}, ""},
        {"the folder form itself is never read", "1", "<Element>SMS-LIST-FOLDER</Element>", {},
         "<Element>SMS-LIST-FOLDER</Element>"},
        {"an element of another type stays free", "2", "<Element>SMS-LIST</Element>", {},
         "<Element>SMS-LIST</Element>"},
        {"scale: tag names in any case, the value upper-cased", "2", "<scale>exactfit</SCALE>", {.scale = "EXACTFIT"},
         ""},
        {"an unknown scale keeps the default and is dropped", "4", "<Scale>STRETCH</Scale>", {.scale = "FITAR"}, ""},
        {"rows held to 100", "1", "<Rows>250</Rows>", {.rows = 100}, ""},
        {"rows below 1 give 0", "1", "<Rows>-5</Rows>", {.rows = 0}, ""},
        {"rows are no field of type 2", "2", "<Rows>250</Rows>", {}, "<Rows>250</Rows>"},
        {"lengths below 1 give 0, others as written", "1",
         "<Length>8505</Length>\r\n<LengthArgument>-1</LengthArgument>\r\n<Item>Promo</Item>\r\n"
         "<ItemArgument>a,b</ItemArgument>",
         {.length = 8505, .length_argument = 0, .comp_item = "Promo", .item_argument = "a,b"}, ""},
        {"size held to 1..20000 or 0; the height ends at the next comma", "2", "<Size>30000,480,7</Size>",
         {.width = 20000, .height = 480}, ""},
        {"size without a comma: height 0; huge numbers saturate", "4", "<Size>9</Size>\r\n<Size>1e400</Size>",
         {.scale = "FITAR", .width = 20000, .height = 0}, ""},
        {"sizes below 1 give 0", "2", "<Size>-3,0.4</Size>", {.width = 0, .height = 0}, ""},
        {"rectangles", "2", "<SceneRectSource>2500,-3000,10</SceneRectSource>\r\n<SceneType>Full</SceneType>",
         {.scene_type = "Full", .rect_source = {2000, -2000, 10, 0}}, ""},
        {"variables: the field before the first comma", "1", "<Var>TITLE,a,b</Var>\r\n<Var>ARTIST</Var>",
         {.vars = {{"TITLE", "a,b"}, {"ARTIST", ""}}}, ""},
        {"a gain stream of 2 is dropped", "CL_VOLUME GAIN", "<StreamNr>2</StreamNr>\r\n<Gain>-80</Gain>",
         {.gain_stream = 0, .gain = -50}, ""},
        {"gain streams 0, 1 and 3 to 8", "CL_VOLUME GAIN", "<StreamNr>8</StreamNr>\r\n<StreamNr>9</StreamNr>",
         {.gain_stream = 8}, ""},
        {"loop stream held to 3..8", "CL_LOOP FILE", "<StreamNr>9</StreamNr>\r\n<File>a.mp4</File>",
         {.file = "a.mp4", .loop_stream = 8}, ""},
        {"the last device manager line counts, split at +", "CL_DEVMGRITEM",
         "<DevMgrItem>X</DevMgrItem>\r\n<DevMgrItem>A++B</DevMgrItem>", {.tags = {"A", "", "B"}}, ""},
        {"numbers read as CLng: halves to even, hexadecimal", "CL_SCENE", "<SceneNr>&h10</SceneNr>",
         {.scene = 16}, ""},
        {"CLng rounds a half to the even neighbour", "CL_AUTOMATION ABORT", "<ID>12.5</ID>", {.automation = 12}, ""},
        {"CLng saturates", "CL_AUTOMATION EXECUTE", "<id>1e400</id>", {.automation = kMax}, ""},
        {"values taken unchanged", "CL_CUSTOM COMMAND", "<Cmd>PLAY <now></Cmd>", {.cmd = "PLAY <now>"}, ""},
        {"a closing tag of another name is no tag line", "1", "<File>a</Folder>", {}, "<File>a</Folder>"},
        {"a blank before the tag name is no tag line", "1", "< File>a</File>", {}, "< File>a</File>"},
        {"type 7 takes nothing", "7", "<Scale>FITAR</Scale>", {}, "<Scale>FITAR</Scale>"},
        {"free lines keep their order and inner blank lines; trailing blank ones go", "CL_SCENE",
         "x\r\n<SceneNr>4</SceneNr>\r\n\r\n<Unknown>1</Unknown>\ny\r\n \r\n\r\n", {.scene = 4},
         "x\r\n\r\n<Unknown>1</Unknown>\r\ny"},
    };
    // Both halves of the result are checked, because a line could fill its field and wrongly stay
    // among the free lines as well, and would then be written twice by the next build.
    for (const auto& c : cases) {
        const ParsedParams parsed = parse_params(c.type, c.text);
        EXPECT_EQ(parsed.params, c.expected) << c.name;
        EXPECT_EQ(parsed.free, c.free) << c.name;
    }
}

// The form holds 50 variables. A further Var line is kept as free text, so an event with more of
// them survives being opened and saved.
TEST(EventParamsParse, FiftyVariablesAtMost) {
    std::string text;
    // The names repeat after 21 lines, so the 50 entries also show that variables of the same name
    // are kept apart and not merged.
    for (int n = 1; n <= 51; ++n) text += "<Var>STRING" + std::to_string(n % 21) + ",v" + std::to_string(n) + "</Var>\r\n";
    const ParsedParams parsed = parse_params("2", text);
    // Stops the test here on a wrong count, since back() on an empty list would be undefined.
    ASSERT_EQ(parsed.params.vars.size(), 50u);
    // The last variable taken is n = 50, and 50 % 21 = 8, hence STRING8 with the value v50.
    EXPECT_EQ(parsed.params.vars.back(), (EventVar{"STRING8", "v50"}));
    // n = 51 gives STRING9. Its line comes back exactly as written, apart from the line break that
    // ended the text.
    EXPECT_EQ(parsed.free, "<Var>STRING9,v51</Var>");
    // Building again writes the 50 variables, then the 51st as a free line: nothing is lost.
    EXPECT_EQ(parse_params("2", build("2", parsed.params, parsed.free)).free, parsed.free);
}

// Building and then parsing must give back the same form and free text. That holds only for values
// the build leaves alone: lengths in tens, numbers within their ranges and tags the lookup does
// not change, which is why the tag here is "Alpha" and not "A".
TEST(EventParamsRoundTrip, AFormReadsBackAsBuilt) {
    struct Case {
        std::string type;
        EventParams params;
        std::string free;
    };
    // The free line "<Rows>7</Rows> extra" has text after its closing tag, so it is no tag line;
    // if it were read as one, rows would come back as 7 instead of 5. The variable "x,y" survives
    // because only the first comma divides field from value. The rectangle with -2000 and 2000 and
    // the size 1 by 20000 sit on the ends of their ranges.
    const std::vector<Case> cases = {
        {"1",
         {.element = "SMS-LIST-FOLDER", .folder = "Spot", .rows = 5, .length = 8500, .length_argument = 100,
          .comp_item = "Promo", .item_argument = "news", .vars = {{"TITLE", "a"}}},
         "first\r\n\r\n<Rows>7</Rows> extra"},
        {"2",
         {.element = "CURRENT", .scene_type = "Full", .rect_source = {-2000, 0, 10, 2000}, .scale = "NONE",
          .width = 720, .height = 576, .vars = {{"STRING1", "x,y"}}},
         ""},
        {"4", {.scale = "EXACTFIT", .width = 1, .height = 20000}, "note"},
        {"CL_VOLUME GAIN", {.gain_stream = 1, .gain = -12}, ""},
        {"CL_DEVMGRITEM", {.tags = {"Alpha", "B"}}, ""},
    };
    // The built text goes into both failure messages, which shows whether the building or the
    // reading went wrong.
    for (const auto& c : cases) {
        const std::string text = build(c.type, c.params, c.free);
        const ParsedParams parsed = parse_params(c.type, text);
        EXPECT_EQ(parsed.params, c.params) << text;
        EXPECT_EQ(parsed.free, c.free) << text;
    }
}

// Positions are checked as well as names, so inserting an entry ahead of a checked one or changing
// the order breaks this test.
TEST(EventParamsNames, ElementsAndVariables) {
    // Reduces a list to its names, so that the comparisons below do not depend on the captions.
    const auto names_of = [](std::string_view type) {
        std::vector<std::string> names;
        for (const auto& n : event_type_names(type)) names.push_back(n.name);
        return names;
    };
    // Type 2 and the scene command offer the same three elements, while type 1 has a longer list
    // that includes the message lists.
    const std::vector<std::string> scenes = {"CURRENT", "NEXT", "NEXT-VIDEO"};
    EXPECT_EQ(names_of("2"), scenes);
    EXPECT_EQ(names_of("CL_SCENE"), scenes);
    const auto composition = event_type_names("1");
    // Guards the index below: entry 4 exists only in a list of at least five.
    ASSERT_GT(composition.size(), 4u);
    EXPECT_EQ(composition[4], (NamedCaption{"SMS-LIST-FOLDER", "SMS : Cartella"}));

    // The named fields come first and the numbered strings after them, with STRING1 at index 7 and
    // STRING20 closing the list.
    const auto variables = string_params();
    EXPECT_EQ(variables.front(), (NamedCaption{"ARTIST", "Artista"}));
    EXPECT_EQ(variables[7], (NamedCaption{"STRING1", "Stringa 1"}));
    EXPECT_EQ(variables.back(), (NamedCaption{"STRING20", "Stringa 20"}));
}

// At most one message is returned, so the order of the checks decides what the user is asked for
// first: the item comes before the file or folder that the element needs.
TEST(EventParamsRequired, FirstMissingField) {
    struct Case {
        std::string type;
        std::string banner;
        bool item_empty;
        EventParams params;
        // No value means that nothing is missing and the event can be accepted as it stands.
        std::optional<std::string> expected;
    };
    // With an empty item, type 4 is judged by its banner: "bh" needs nothing, "bl" a label and an
    // empty one a file. Type 7 and CL_SCENE do without an item. Once the item is there, the
    // element decides: SMS-LIST asks for its file, and SMS-LIST-FOLDER for its folder even when a
    // file is set. Type 4 ignores the element, so SMS-LIST without a file passes there.
    const std::vector<Case> cases = {
        {"4", "bh", true, {}, std::nullopt},
        {"4", "bl", true, {}, "Inserire l'etichetta"},
        {"4", "", true, {}, "Inserire il file"},
        {"7", "", true, {}, std::nullopt},
        {"1", "", true, {.element = "SMS-LIST", .file = "m.txt"}, "Inserire l'item"},
        {"3", "", true, {}, "Inserire l'item"},
        {"CL_SCENE", "", true, {}, std::nullopt},
        {"CL_CUSTOM COMMAND", "", true, {.cmd = "x"}, "Inserire l'item"},
        {"1", "", false, {.element = "SMS-LIST"}, "Inserire il file"},
        {"1", "", false, {.element = "RANDOM-LIST-COMP", .file = "m.xml"}, std::nullopt},
        {"1", "", false, {.element = "SMS-LIST-FOLDER", .file = "m.txt"}, "Inserire la cartella"},
        {"1", "", false, {.element = "SMS-LIST-FOLDER", .folder = "Spot"}, std::nullopt},
        {"2", "", false, {.element = "RANDOM-LIST"}, "Inserire il file"},
        {"1", "", false, {.element = "CURRENT"}, std::nullopt},
        {"4", "", false, {.element = "SMS-LIST"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(required_field_message(c.type, c.banner, c.item_empty, c.params), c.expected)
            << c.type << " " << c.banner << " " << c.item_empty << " " << c.params.element;
}

// The reader has no failure result: whatever the text holds, four numbers between -2000 and 2000
// come back.
TEST(EventParamsRect, PiecesReadAndHeld) {
    using Rect = std::array<std::int64_t, 4>;
    // Missing pieces and ones that are no number count as 0, and a fifth piece is ignored. Blanks
    // inside a piece are skipped, so " 1 0 " reads as 10. Halves go to the even neighbour, 2.5 to
    // 2 and 3.5 to 4. The limits apply after reading, so &h7FF, which is 2047, ends as 2000.
    const std::vector<std::pair<std::string, Rect>> cases = {
        {"", {0, 0, 0, 0}},
        {"1,2", {1, 2, 0, 0}},
        {"2500,-3000,10,0,99", {2000, -2000, 10, 0}},
        {" 1 0 , 2.5,3.5,x", {10, 2, 4, 0}},
        {"1e400,-1e400,99999999999999999999999999999999999999,&h7FF", {2000, -2000, 2000, 2000}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_rect(text), expected) << text;
}

}  // namespace event_params_test

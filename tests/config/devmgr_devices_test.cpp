/*
 * Checks what is found by walking a shared folder: device manager instances with their address and
 * port, the devices in an instance's file, and the playout and editing computers. The tests that
 * need files build their own temporary tree, in which entries to be found stand beside near misses
 * to be passed over. Results are compared as whole lists, so order matters as much as content.
 * That order comes from the folder listing, which the last test checks by itself. A missing folder
 * gives an empty list, not an error.
 */
#include "config/devmgr_devices.hpp"

#include "domain/text.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devmgr_devices_test {

using nuv::testing::TempFolder;
using namespace nuv::config::devmgr;

// The elements go in unescaped, so a caller can pass several keys, or none, for the general
// section that holds an instance's address and port.
std::string device_file(std::string_view general) {
    return "<Settings><general>" + std::string(general) + "</general></Settings>";
}

TEST(DevmgrDevices, EndpointsInListingOrderWithTheirPorts) {
    TempFolder shared;
    const std::filesystem::path managers = "Config/DeviceManager";
    shared.write(managers / "PC1/Device.xml", device_file("<address>10.0.0.5</address><port>5000</port>"));
    // A port of 0 is not usable and is replaced by 29002, as are abc and 70000 in the other files.
    shared.write(managers / "PC1/device-2.xml", device_file("<port>0</port>"));
    shared.write(managers / "PC1/DEVICE-B.XML", device_file("<port>abc</port><Address>studio</Address>"));
    // The general element has no end tag, so the document does not parse and its port 5001 is not
    // picked up.
    shared.write(managers / "PC1/device-bad.xml", "<Settings><general><port>5001</port></Settings>");
    // Not device files: no suffix after the dash, another stem, another extension, a folder.
    shared.write(managers / "PC1/Device-.xml", device_file("<port>1</port>"));
    shared.write(managers / "PC1/Devices.xml", device_file("<port>1</port>"));
    shared.write(managers / "PC1/Device-3.txt", device_file("<port>1</port>"));
    shared.write(managers / "PC1/Routing.xml", device_file("<port>1</port>"));
    // The name would fit a device file; it is the type of the entry that keeps it out.
    std::filesystem::create_directories(shared / managers / "PC1/Device-4.xml");
    shared.write(managers / "pc0/device.xml", device_file("<port>70000</port>"));
    shared.write(managers / "Tag.xml", device_file("<port>1</port>"));  // a file, not a computer
    // The byte is written raw, so the test needs a file system that accepts names which are not
    // UTF-8.
    shared.write(managers / "PC\xff/Device.xml", device_file("<port>1</port>"));  // a name that is not UTF-8
    // Names that could not be one component of a list's path: not offered.
    shared.write(managers / "PC:2/Device.xml", device_file("<port>1</port>"));
    shared.write(managers / "PC\\3/Device.xml", device_file("<port>1</port>"));
    shared.write(managers / "PC1/Device-a:b.xml", device_file("<port>1</port>"));
    shared.write(managers / "PC1/Device-c\\d.xml", device_file("<port>1</port>"));

    // Sorted by lower-cased name, pc0 comes before PC1. Within PC1 the instance without a suffix
    // comes last, because the dash in device-2.xml sorts before the dot in device.xml.
    const std::vector<DevManagerEndpoint> expected = {
        {"pc0", "", "", 29002},
        {"PC1", "2", "", 29002},
        {"PC1", "B", "studio", 29002},
        // Unloadable: the instance is there, with the defaults.
        {"PC1", "bad", "", 29002},
        {"PC1", "", "10.0.0.5", 5000},
    };
    EXPECT_EQ(read_endpoints(shared.path()), expected);
    EXPECT_TRUE(read_endpoints(shared / "missing").empty());
}

// The suffix and the address each get round brackets, in that order, and are left out when empty.
// The port is always shown, even when it is 29002.
TEST(DevmgrDevices, ManagerLabels) {
    struct Case {
        DevManagerEndpoint endpoint;
        std::string label;
    };
    const std::vector<Case> cases = {
        {{"PC1", "", "", 29002}, "PC1 [29002]"},
        {{"PC1", "2", "", 29002}, "PC1 [29002] (2)"},
        {{"PC1", "2", "10.0.0.9", 29002}, "PC1 [29002] (2) (10.0.0.9)"},
        {{"PC1", "", "studio", 5000}, "PC1 [5000] (studio)"},
    };
    for (const auto& c : cases) EXPECT_EQ(manager_label(c.endpoint), c.label);
}

// The sections mix keys of their own kind with keys of others, so the expected records show which
// keys each Type reads. Ten sections give nine devices, because device_5 in lower case is not
// taken as one.
TEST(DevmgrDevices, DevicesWithTheFieldsOfTheirKind) {
    TempFolder shared;
    shared.write("Config/DeviceManager/PC1/Device-2.xml",
                 "<Settings><general><port>5000</port></general>"
                 "<Device_1><Type>0</Type><Key>ROUTER</Key><Description>Matrice</Description><Enabled>1</Enabled>"
                 "<VideoRouter_MaxInput>3</VideoRouter_MaxInput><VideoRouter_LabelInput2_1>Cam 2</VideoRouter_LabelInput2_1>"
                 "<VideoRouter_MaxOutput>1</VideoRouter_MaxOutput><videorouter_labeloutput1_2>PGM</videorouter_labeloutput1_2>"
                 "<VideoRouter_LabelOutput1_2>second</VideoRouter_LabelOutput1_2>"
                 "<VideoRouter_MaxPreset>4</VideoRouter_MaxPreset><VideoRouter_HasPreview>1</VideoRouter_HasPreview>"
                 "<VideoRouter_ExistOnlyAudioFollowVideo>True</VideoRouter_ExistOnlyAudioFollowVideo></Device_1>"
                 "<Device_2><Type>9</Type><Key>X9</Key><Enabled>1</Enabled><VideoRouter_MaxInput>2</VideoRouter_MaxInput>"
                 "</Device_2>"
                 "<Device_3><Type>-1</Type><Key>XM</Key></Device_3>"
                 "<Device_4><Key>NOTYPE</Key><Gpi_MaxInput>2</Gpi_MaxInput></Device_4>"
                 "<device_5><Type>1</Type><Key>LOWER</Key></device_5>"
                 "<Device_6><Type>1</Type><Key>GPI</Key><Gpi_MaxInput>1</Gpi_MaxInput><GPI_LABELINPUT1_1>Go</GPI_LABELINPUT1_1>"
                 "<Gpi_MaxOutput>-5</Gpi_MaxOutput><VideoRouter_MaxPreset>9</VideoRouter_MaxPreset></Device_6>"
                 "<Device_7><Type>6</Type><Key>DSP</Key><AudioProcessor_Type>3</AudioProcessor_Type></Device_7>"
                 "<Device_8><Type>7</Type><Key>PROJ</Key><Projector_Type>2</Projector_Type>"
                 "<AudioProcessor_Type>3</AudioProcessor_Type></Device_8>"
                 "<Device_9><Type>2</Type><Key>SER</Key><Gpi_MaxInput>2</Gpi_MaxInput></Device_9>"
                 "<Device_10><Key>BIG</Key><VideoRouter_MaxInput>100000</VideoRouter_MaxInput></Device_10>"
                 "</Settings>");

    const std::vector<Device> devices = read_device(shared.path(), {"PC1", "2"});
    ASSERT_EQ(devices.size(), 9u);
    // Starts from a default Device, so change names only what the file adds. A value taken from a
    // key of another kind would break the comparison of the whole record.
    const auto device = [](std::string key, std::optional<DeviceKind> kind, auto change) {
        Device d;
        d.key = std::move(key);
        d.kind = kind;
        d.computer = "PC1";
        d.suffix = "2";
        change(d);
        return d;
    };
    const auto same = [](Device&) {};
    // VideoRouter_MaxInput 3 gives three inputs, of which only the second is named. In a label key
    // the first number is the port and the second the label's place, so LabelOutput1_2 fills the
    // second label of output 1.
    EXPECT_EQ(devices[0], device("ROUTER", DeviceKind::VideoRouter, [](Device& d) {
                  d.description = "Matrice";
                  d.enabled = true;
                  d.inputs = {{"", ""}, {"Cam 2", ""}, {"", ""}};
                  d.outputs = {{"", "second"}};  // a repeated key holds its last value
                  d.max_preset = 4;
                  d.has_preview = true;
              }));
    // Type 9 has no kind, so its VideoRouter_MaxInput is not read, yet the device stays in the
    // list with its key and state.
    EXPECT_EQ(devices[1], device("X9", std::nullopt, [](Device& d) { d.enabled = true; }));
    EXPECT_EQ(devices[2], device("XM", std::nullopt, same));
    // An absent Type reads as 0, the video router, so Gpi_MaxInput does not count here.
    EXPECT_EQ(devices[3], device("NOTYPE", DeviceKind::VideoRouter, same));
    // The count of -5 outputs gives none, and the preset count belongs to routers and is ignored.
    EXPECT_EQ(devices[4], device("GPI", DeviceKind::Gpi, [](Device& d) { d.inputs = {{"Go", ""}}; }));
    EXPECT_EQ(devices[5], device("DSP", DeviceKind::AudioProcessor, [](Device& d) { d.processor_type = 3; }));
    EXPECT_EQ(devices[6], device("PROJ", DeviceKind::Projector, [](Device& d) { d.projector_type = 2; }));
    EXPECT_EQ(devices[7], device("SER", DeviceKind::Serial, same));
    // The file asks for 100000 inputs and gets 4096, so a number in a file cannot make the list
    // grow without limit.
    EXPECT_EQ(devices[8].inputs.size(), 4096u);

    // The folder has no Device.xml for the empty suffix, and a computer named .. gives no devices
    // either.
    EXPECT_TRUE(read_device(shared.path(), {"PC1", ""}).empty());
    EXPECT_TRUE(read_device(shared.path(), {"..", "2"}).empty());
}

// A channel folder is named ch, in any ASCII case, and then digits alone. The digits are kept as
// text, so 1 and 01 are two channels. An editing computer counts only if its configuration is a
// file: ED2 has none, ED3 has a folder of that name and ED0 a file with a longer name.
TEST(DevmgrDevices, SourceComputers) {
    TempFolder shared;
    for (const char* folder : {"Config/ch1/PC1", "Config/CH1/PC1", "Config/ch01/PC1", "Config/CH02/PC2",
                               "Config/ch1a/PC3", "Config/ch/PC4", "Config/channel/PC5",
                               "Config/\xc3\xa7h1/PC6", "Config/ch1/PC\xff", "Config/Computer/ED2",
                               "Config/Computer/ED3/Zentaro_Configuration.xml"})
        std::filesystem::create_directories(shared / folder);
    shared.write("Config/ch1/notes.txt", "");
    shared.write("Config/ch3", "");  // a file, not a channel folder
    shared.write("Config/Computer/ED1/Zentaro_Configuration.xml", "<Settings/>");
    shared.write("Config/Computer/ED0/zentaro_configuration.xml.bak", "");

    // The channels follow the listing order, ch01, ch02, ch1, and the editing computers come after
    // them.
    const std::vector<Machine> expected = {
        {"PLAYOUT", "PC1", "01"},
        {"PLAYOUT", "PC2", "02"},
        {"PLAYOUT", "PC1", "1"},  // once, though both ch1 and CH1 hold it
        {"EDIT", "ED1", ""},
    };
    EXPECT_EQ(read_computers(shared.path()), expected);
    EXPECT_TRUE(read_computers(shared / "missing").empty());
}

TEST(DevmgrDevices, FolderListingOrder) {
    TempFolder folder;
    // A and a must be two files, so this needs a file system that tells case apart; otherwise the
    // count below would be five.
    for (const char* name : {"b", "A", "\xc3\x89t\xc3\xa9", "a.x", "a-x", "a"}) folder.write(name, "");
    std::vector<std::string> names;
    for (const auto& path : list_folder(folder.path())) names.push_back(path.filename().string());
    // Lower-cased: a, a-x, a.x, b, then é (non-ASCII bytes after every ASCII one); "A" and
    // "a" have the same key and keep the listing's order, so only the set of them is fixed.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ((std::vector<std::string>(names.begin() + 2, names.end())),
              (std::vector<std::string>{"a-x", "a.x", "b", "\xc3\x89t\xc3\xa9"}));
    EXPECT_EQ(nuv::domain::ascii_lower(names[0]), "a");
    EXPECT_EQ(nuv::domain::ascii_lower(names[1]), "a");
    EXPECT_TRUE(list_folder(folder / "missing").empty());
}

}  // namespace devmgr_devices_test

// The device property records: defaults, copies, the tree form and its failures.

#include <gtest/gtest.h>

#include "KzAPProperty.h"
#include "KzBaseProperty.h"
#include "KzNetProperty.h"
#include "KzSerialProerty.h"
#include "KzServerProperty.h"
#include "KzWifiProperty.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/exception.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Tree = boost::property_tree::wptree;

namespace {

// The exact what() text that every malformed-integer case must report; it is compared with
// EXPECT_STREQ, so the rethrown exception has to carry the conversion error's wording unchanged.
const char* const kConversionMessage =
    "bad lexical cast: source type value could not be interpreted as target";

// Each wide character becomes one char, so the result has as many characters as the input; this
// serves only the readable output of Dump and PrintTo.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());  // the test data is ASCII
}

// "key=data;" for every child, in tree order.
std::string Dump(const Tree& node)
{
    // Only direct children are shown, and only their data, so a nested child prints as its own
    // data alone; Leaves({{L"a", L"1"}, {L"b", L"2"}}) dumps as "a=1;b=2;".
    std::string out;
    for (const auto& child : node)
        out += Narrow(child.first) + "=" + Narrow(child.second.data()) + ";";
    return out;
}

// Direct child keys in tree order, duplicates kept, so a Save that appended a second child under a
// key it had already written would show as a longer list.
std::vector<std::wstring> Keys(const Tree& node)
{
    std::vector<std::wstring> keys;
    for (const auto& child : node)
        keys.push_back(child.first);
    return keys;
}

// Builds a flat node of leaves in the given order.
Tree Leaves(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> children)
{
    Tree node;
    // push_back appends even when the key is already present, unlike put, so repeated keys
    // survive; RepeatedKeyLastOneWins and WifiFlags depend on that.
    for (const auto& child : children)
        node.push_back(Tree::value_type(child.first, Tree(child.second)));
    return node;
}

// Saves any record with a one-argument Save into a fresh node.
template <class Record>
Tree Saved(const Record& record)
{
    Tree node;
    record.Save(node);
    return node;
}

// A plain function is preferred over the template for an exact match, so base records always come
// here and are saved with their ids.
Tree Saved(const KzBaseProperty& record)
{
    Tree node;
    // Passing true adds barcode and pid ahead of the other keys, as the base_with_ids case shows.
    record.Save(node, true);
    return node;
}

}  // namespace

// Failure output shows a record as its saved tree.
void PrintTo(const KzAPProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }
void PrintTo(const KzBaseProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }
void PrintTo(const KzNetProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }
void PrintTo(const KzSerialProerty& r, std::ostream* os) { *os << Dump(Saved(r)); }
void PrintTo(const KzServerProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }
void PrintTo(const KzWifiProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }

// ---- value, default and pointer constructors ----------------------------------------------

TEST(PropertyDefaults, AccessPoint)
{
    // Only the address is given; every other field must come out at its preset.
    const KzAPProperty ap(L"192.168.100.1");
    EXPECT_EQ(ap.apssid, L"KZ-WiFi");
    EXPECT_EQ(ap.apsecret, 0);
    EXPECT_EQ(ap.appassword, L"");
    EXPECT_EQ(ap.apchannel, 1);
    EXPECT_EQ(ap.apip, L"192.168.100.1");
    EXPECT_EQ(ap.apport, 5005);
    EXPECT_EQ(ap.baudrate, 57600);
    EXPECT_EQ(ap.apenable, 1);
    EXPECT_EQ(ap.duration, 0);

    const KzAPProperty* none = nullptr;
    EXPECT_EQ(KzAPProperty(none), KzAPProperty(L"192.168.1.1"));
}

TEST(PropertyDefaults, Base)
{
    // The saved form lists every preset at once: sendmode 2, port 5005 and scale 100, all other
    // integers 0 and both ids empty.
    const KzBaseProperty base;
    EXPECT_EQ(Dump(Saved(base)),
              "barcode=;pid=;controllertype=0;screencolor=0;width=0;height=0;language=0;"
              "sendmode=2;networkadapter=0;encryptiontype=0;port=5005;scale=100;subtype=0;"
              "screenshape=0;gray=0;rotation=0;noproblack=0;");
}

TEST(PropertyDefaults, Net)
{
    // The arguments are ip, gateway and subnet mask in that order; customip starts as a copy of ip
    // and customport as a copy of port.
    const KzNetProperty net(L"192.168.1.100", L"192.168.1.1", L"255.255.255.0");
    EXPECT_FALSE(net.socketmode);
    EXPECT_EQ(net.macaddress, L"");
    EXPECT_EQ(net.ip, L"192.168.1.100");
    EXPECT_EQ(net.gateway, L"192.168.1.1");
    EXPECT_EQ(net.subnetmask, L"255.255.255.0");
    EXPECT_EQ(net.dns, KzNetProperty::DefaultDns);
    EXPECT_FALSE(net.dns.empty());
    EXPECT_EQ(net.port, 5005);
    EXPECT_EQ(net.customip, L"192.168.1.100");
    EXPECT_EQ(net.customport, 5005);

    const KzNetProperty* none = nullptr;
    EXPECT_EQ(KzNetProperty(none), KzNetProperty(L"192.168.1.111", L"192.168.1.1", L"255.255.255.0"));
}

TEST(PropertyDefaults, Serial)
{
    const KzSerialProerty serial;
    EXPECT_EQ(serial.screenno, 1);
    EXPECT_EQ(serial.serialport, L"");
    EXPECT_EQ(serial.baudrate, 57600);

    // The port name is kept as given, and screenno keeps its preset of 1.
    const KzSerialProerty com(L"COM3", 9600);
    EXPECT_EQ(com.screenno, 1);
    EXPECT_EQ(com.serialport, L"COM3");
    EXPECT_EQ(com.baudrate, 9600);

    // A null source gives the default-constructed record.
    const KzSerialProerty* none = nullptr;
    EXPECT_EQ(KzSerialProerty(none), KzSerialProerty());
}

TEST(PropertyDefaults, ServerAndWifi)
{
    // The server record presets interval 20 and servermode 1; port starts at 0, not 5005.
    EXPECT_EQ(Dump(Saved(KzServerProperty())),
              "ip=;port=0;accesspassword=;id=;interval=20;groupnum=0;domainflag=0;servermode=1;"
              "webmode=0;domainname=;controllername=;cloudusername=;");
    // The one address serves as both ip and gateway; the flags staticip and open are saved as 1.
    EXPECT_EQ(Dump(Saved(KzWifiProperty(L"192.168.100.1"))),
              "ssid=;password=;staticip=1;ip=192.168.100.1;subnetmask=255.255.255.0;"
              "gateway=192.168.100.1;baudrate=57600;open=1;");
}

// Each field is set away from its preset, so a field the pointer constructor leaves uncopied can
// differ from the source in the comparison.
TEST(PropertyCopies, PointerConstructorsCopyEveryField)
{
    KzAPProperty ap(L"10.0.0.1");
    ap.apssid = L"station";
    ap.apsecret = 4;
    ap.appassword = L"secret";
    ap.apchannel = 11;
    ap.apport = 6000;
    ap.baudrate = 115200;
    ap.apenable = 0;
    ap.duration = 30;
    EXPECT_EQ(KzAPProperty(&ap), ap);

    KzNetProperty net(L"10.0.0.2", L"10.0.0.254", L"255.0.0.0");
    net.socketmode = true;
    net.macaddress = L"00-11-22-33-44-55";
    net.dns = L"10.0.0.53";
    net.port = 7000;
    net.customip = L"10.9.9.9";
    net.customport = 7001;
    EXPECT_EQ(KzNetProperty(&net), net);

    KzSerialProerty serial(L"/dev/ttyUSB0", 19200);
    serial.screenno = 7;
    EXPECT_EQ(KzSerialProerty(&serial), serial);
}

// ---- the tree form: Save, then read -------------------------------------------------------

namespace {

// A negative port and a password holding a blank and "@" check that signs and text pass through
// the tree unchanged.
KzAPProperty SampleAp()
{
    KzAPProperty ap(L"10.1.2.3");
    ap.apssid = L"Station 7";
    ap.apsecret = 3;
    ap.appassword = L"p@ss word";
    ap.apchannel = 13;
    ap.apport = -2;
    ap.baudrate = 9600;
    ap.apenable = 0;
    ap.duration = 45;
    return ap;
}

// 0x5162 is 20834 in decimal, the text MissingKeysKeepTheirPresets feeds in.
KzBaseProperty SampleBase()
{
    KzBaseProperty base;
    base.pid = L"P-1";
    base.barcode = L"0123456789ABCDEF";
    base.controllertype = 0x5162;
    int value = 1;
    // Each integer field gets its own value, 1001 for screencolor up to 1014 for noproblack, so
    // two keys read into each other's fields would show.
    for (int* field : {&base.screencolor, &base.width, &base.height, &base.language,
                       &base.sendmode, &base.networkadapter, &base.encryptiontype, &base.port,
                       &base.scale, &base.subtype, &base.screenshape, &base.gray,
                       &base.rotation, &base.noproblack})
        *field = 1000 + value++;
    // Width and height are then set to the ends of the 32-bit range, to check that both extremes
    // survive the text form.
    base.width = -2147483647 - 1;
    base.height = 2147483647;
    return base;
}

KzNetProperty SampleNet()
{
    KzNetProperty net(L"10.0.0.2", L"10.0.0.254", L"255.0.0.0");
    net.socketmode = true;
    net.macaddress = L"00-11-22-33-44-55";
    net.dns = L"10.0.0.53";
    net.port = 7000;
    net.customip = L"10.9.9.9";
    net.customport = 7001;
    return net;
}

// servermode 0 and the other fields differ from the server presets, so a field that Save or the
// reader drops shows in the round trip.
KzServerProperty SampleServer()
{
    KzServerProperty server;
    server.servermode = 0;
    server.webmode = 2;
    server.ip = L"203.0.113.5";
    server.port = 8080;
    server.accesspassword = L"pw";
    server.id = L"id-9";
    server.interval = 60;
    server.groupnum = 3;
    server.domainflag = 1;
    server.domainname = L"cloud.invalid";
    server.controllername = L"north";
    server.cloudusername = L"user";
    return server;
}

// Both flags are false here, the opposite of their presets.
KzWifiProperty SampleWifi()
{
    KzWifiProperty wifi(L"10.3.3.3");
    wifi.ssid = L"home";
    wifi.password = L"pw";
    wifi.staticip = false;
    wifi.subnetmask = L"255.255.0.0";
    wifi.gateway = L"10.3.0.1";
    wifi.baudrate = 115200;
    wifi.open = false;
    return wifi;
}

}  // namespace

TEST(PropertyTree, SaveThenReadGivesTheSameRecord)
{
    EXPECT_EQ(KzAPProperty(Saved(SampleAp())), SampleAp());
    EXPECT_EQ(KzBaseProperty(Saved(SampleBase())), SampleBase());
    EXPECT_EQ(KzNetProperty(Saved(SampleNet())), SampleNet());
    // The serial record is built inline; screenno 12 differs from its preset of 1.
    KzSerialProerty serial(L"COM4", 38400);
    serial.screenno = 12;
    EXPECT_EQ(KzSerialProerty(Saved(serial)), serial);
    EXPECT_EQ(KzServerProperty(Saved(SampleServer())), SampleServer());
    EXPECT_EQ(KzWifiProperty(Saved(SampleWifi())), SampleWifi());

    // The flags come back as saved, either way round.
    KzNetProperty net = SampleNet();
    // SampleNet has socketmode true, so false checks the other direction.
    net.socketmode = false;
    EXPECT_EQ(KzNetProperty(Saved(net)), net);
    KzWifiProperty wifi = SampleWifi();
    wifi.staticip = true;
    wifi.open = true;
    EXPECT_EQ(KzWifiProperty(Saved(wifi)), wifi);
}

// The name becomes the test name's suffix through the name generator below, so it may hold only
// letters, digits and underscores.
struct SaveCase {
    const char* name;
    std::function<void(Tree&)> save;
    std::vector<std::wstring> keys;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class PropertySave : public testing::TestWithParam<SaveCase> {};

// Save writes its keys in its own order (not always the field order), and a second Save into
// the same node replaces the data instead of adding children.
TEST_P(PropertySave, KeysInOrderAndOnceOnly)
{
    const SaveCase& c = GetParam();
    Tree node;
    c.save(node);
    EXPECT_EQ(Keys(node), c.keys);
    // The sample data is the same both times, so this shows only that no child is added, not that
    // the values were overwritten.
    c.save(node);
    EXPECT_EQ(Keys(node), c.keys);
}

// Conditional keys: the AP record omits baudrate when it is 0 or negative, the net record omits
// customip and customport when customip is empty, the wifi record omits baudrate at 0, and the
// base record omits its ids unless asked. The net record writes subnetmask before gateway and dns
// after port.
INSTANTIATE_TEST_SUITE_P(
    Records, PropertySave,
    testing::Values(
        SaveCase{"ap", [](Tree& node) { SampleAp().Save(node); },
                 {L"apssid", L"apsecret", L"appassword", L"apchannel", L"apip", L"apport",
                  L"baudrate", L"apenable", L"duration"}},
        SaveCase{"ap_baudrate_0",
                 [](Tree& node) { KzAPProperty ap = SampleAp(); ap.baudrate = 0; ap.Save(node); },
                 {L"apssid", L"apsecret", L"appassword", L"apchannel", L"apip", L"apport",
                  L"apenable", L"duration"}},
        SaveCase{"ap_baudrate_negative",
                 [](Tree& node) { KzAPProperty ap = SampleAp(); ap.baudrate = -1; ap.Save(node); },
                 {L"apssid", L"apsecret", L"appassword", L"apchannel", L"apip", L"apport",
                  L"apenable", L"duration"}},
        SaveCase{"base_without_ids", [](Tree& node) { SampleBase().Save(node, false); },
                 {L"controllertype", L"screencolor", L"width", L"height", L"language",
                  L"sendmode", L"networkadapter", L"encryptiontype", L"port", L"scale",
                  L"subtype", L"screenshape", L"gray", L"rotation", L"noproblack"}},
        SaveCase{"base_with_ids", [](Tree& node) { SampleBase().Save(node, true); },
                 {L"barcode", L"pid", L"controllertype", L"screencolor", L"width", L"height",
                  L"language", L"sendmode", L"networkadapter", L"encryptiontype", L"port",
                  L"scale", L"subtype", L"screenshape", L"gray", L"rotation", L"noproblack"}},
        SaveCase{"net", [](Tree& node) { SampleNet().Save(node); },
                 {L"socketmode", L"macaddress", L"ip", L"subnetmask", L"gateway", L"port",
                  L"dns", L"customip", L"customport"}},
        SaveCase{"net_without_customip",
                 [](Tree& node) { KzNetProperty n = SampleNet(); n.customip.clear(); n.Save(node); },
                 {L"socketmode", L"macaddress", L"ip", L"subnetmask", L"gateway", L"port",
                  L"dns"}},
        SaveCase{"serial", [](Tree& node) { KzSerialProerty().Save(node); },
                 {L"serialport", L"baudrate", L"screenno"}},
        SaveCase{"server", [](Tree& node) { SampleServer().Save(node); },
                 {L"ip", L"port", L"accesspassword", L"id", L"interval", L"groupnum",
                  L"domainflag", L"servermode", L"webmode", L"domainname", L"controllername",
                  L"cloudusername"}},
        SaveCase{"wifi", [](Tree& node) { SampleWifi().Save(node); },
                 {L"ssid", L"password", L"staticip", L"ip", L"subnetmask", L"gateway",
                  L"baudrate", L"open"}},
        SaveCase{"wifi_baudrate_0",
                 [](Tree& node) { KzWifiProperty w = SampleWifi(); w.baudrate = 0; w.Save(node); },
                 {L"ssid", L"password", L"staticip", L"ip", L"subnetmask", L"gateway",
                  L"open"}}),
    [](const testing::TestParamInfo<SaveCase>& param) { return std::string(param.param.name); });

// Some keys are written only under a condition: the AP record skips baudrate when it is 0.
TEST(PropertySave, WritesIntoANodeThatHoldsOtherChildren)
{
    // A key skipped by its condition is neither written nor removed; other keys stay in place
    // and keep their position, new keys are appended.
    Tree node = Leaves({{L"apip", L"old"}, {L"baudrate", L"1200"}, {L"other", L"x"}});
    KzAPProperty ap = SampleAp();
    ap.baudrate = 0;
    ap.Save(node);
    EXPECT_EQ(Dump(node),
              "apip=10.1.2.3;baudrate=1200;other=x;apssid=Station 7;apsecret=3;"
              "appassword=p@ss word;apchannel=13;apport=-2;apenable=0;duration=45;");
}

TEST(PropertySave, FlagsAreWrittenAsIntegers)
{
    // Flags are saved as "0" or "1", never "true" or "false"; that matters because the reader of
    // open accepts only integers.
    EXPECT_EQ(Saved(SampleWifi()).get<std::wstring>(L"staticip"), L"0");
    EXPECT_EQ(Saved(SampleWifi()).get<std::wstring>(L"open"), L"0");
    EXPECT_EQ(Saved(KzWifiProperty(L"1.2.3.4")).get<std::wstring>(L"staticip"), L"1");
    EXPECT_EQ(Saved(SampleNet()).get<std::wstring>(L"socketmode"), L"1");
}

// ---- reading: missing, unknown, nested and repeated keys ----------------------------------

TEST(PropertyRead, EmptyTreeGivesThePresets)
{
    const Tree empty;

    // The reader presets these fields to empty or 0 even though the constructor defaults differ,
    // e.g. apssid would otherwise be KZ-WiFi.
    KzAPProperty ap(empty);
    EXPECT_EQ(ap.apssid, L"");
    EXPECT_EQ(ap.appassword, L"");
    EXPECT_EQ(ap.apip, L"");
    EXPECT_EQ(ap.duration, 0);
    // Not preset by the reader: they keep the record's defaults.
    EXPECT_EQ(ap.apsecret, 0);
    EXPECT_EQ(ap.apchannel, 1);
    EXPECT_EQ(ap.apport, 5005);
    EXPECT_EQ(ap.baudrate, 57600);
    EXPECT_EQ(ap.apenable, 1);

    EXPECT_EQ(KzBaseProperty(empty), KzBaseProperty());

    KzNetProperty net(empty);
    // Built from empty addresses, so customip is empty too; dns is cleared because the reader
    // presets it empty rather than to DefaultDns.
    KzNetProperty blank(L"", L"", L"");
    blank.dns.clear();
    EXPECT_EQ(net, blank);

    EXPECT_EQ(KzSerialProerty(empty), KzSerialProerty());
    EXPECT_EQ(KzServerProperty(empty), KzServerProperty());

    KzWifiProperty wifi(empty);
    KzWifiProperty blankWifi(L"");
    blankWifi.subnetmask.clear();
    blankWifi.gateway.clear();
    EXPECT_EQ(wifi, blankWifi);
}

TEST(PropertyRead, MissingKeysKeepTheirPresets)
{
    // Without a baudrate key the serial record keeps 57600.
    const KzSerialProerty serial(Leaves({{L"serialport", L"COM3"}}));
    EXPECT_EQ(serial, KzSerialProerty(L"COM3", 57600));

    // "webuserid" is known to the server record and sets nothing.
    EXPECT_EQ(KzServerProperty(Leaves({{L"webuserid", L"u1"}})), KzServerProperty());

    // Integer data is decimal text: 20834 gives 0x5162.
    const KzBaseProperty base(Leaves({{L"controllertype", L"20834"}, {L"barcode", L"B"}}));
    KzBaseProperty expected;
    expected.controllertype = 0x5162;
    expected.barcode = L"B";
    EXPECT_EQ(base, expected);
}

TEST(PropertyRead, OnlyExactLeafKeysAreRead)
{
    // Keys must match exactly: case differs in one and a trailing blank in the other, so all three
    // leave the record at the empty-tree presets.
    Tree node = Leaves({{L"APSSID", L"upper"}, {L"apssid ", L"blank"}, {L"unknown", L"x"}});
    Tree nested(L"nested");
    nested.put(L"inner", std::wstring(L"1"));
    // The right key, but it has a child of its own, so it is not a leaf.
    node.push_back(Tree::value_type(L"apssid", nested));
    // A nested child is skipped whatever its data; so is its bad integer.
    Tree badNested(L"not a number");
    badNested.put(L"inner", std::wstring(L"1"));
    node.push_back(Tree::value_type(L"apport", badNested));

    // Compared with the record read from an empty tree, not with the constructor defaults, since
    // the reader applies its own presets first.
    const KzAPProperty ap(node);
    EXPECT_EQ(ap, KzAPProperty(Tree()));
}

TEST(PropertyRead, RepeatedKeyLastOneWins)
{
    // Each later leaf overwrites the field that an earlier leaf with the same key set.
    const KzSerialProerty serial(
        Leaves({{L"baudrate", L"1200"}, {L"serialport", L"A"}, {L"baudrate", L"2400"},
                {L"serialport", L"B"}}));
    EXPECT_EQ(serial.baudrate, 2400);
    EXPECT_EQ(serial.serialport, L"B");
}

TEST(PropertyRead, IntegerTexts)
{
    // Both ends of the 32-bit range are accepted; "+42" takes a sign and "007" is read as decimal
    // 7.
    EXPECT_EQ(KzSerialProerty(Leaves({{L"baudrate", L"-2147483648"}})).baudrate,
              -2147483647 - 1);
    EXPECT_EQ(KzSerialProerty(Leaves({{L"baudrate", L"2147483647"}})).baudrate, 2147483647);
    EXPECT_EQ(KzSerialProerty(Leaves({{L"baudrate", L"+42"}})).baudrate, 42);
    EXPECT_EQ(KzSerialProerty(Leaves({{L"baudrate", L"007"}})).baudrate, 7);
    // A text field takes its data unchanged, even one that looks like a number.
    EXPECT_EQ(KzSerialProerty(Leaves({{L"serialport", L" 12 "}})).serialport, L" 12 ");
}

// ---- flags -------------------------------------------------------------------------------

struct FlagCase {
    // Used as the test name's suffix.
    const char* name;
    const wchar_t* key;
    const wchar_t* data;
    // True when reading must throw; value is then unused.
    bool fails;
    bool value;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class WifiFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(WifiFlags, Read)
{
    const FlagCase& c = GetParam();
    // Start from the opposite value so that a read that changes nothing shows.
    Tree node = Leaves({{c.key, c.value ? L"0" : L"1"}, {c.key, c.data}});
    if (c.fails) {
        // The braces make a temporary; with parentheses the statement would declare a variable
        // named node instead of reading it.
        EXPECT_THROW(KzWifiProperty{node}, std::exception);
        return;
    }
    const KzWifiProperty wifi(node);
    // Reads whichever flag the case names.
    EXPECT_EQ(std::wstring(c.key) == L"open" ? wifi.open : wifi.staticip, c.value);
}

// staticip takes "true", "false" or any integer, non-zero meaning true (7 and -1 included), but
// not "True" or "yes"; open takes integers only.
INSTANTIATE_TEST_SUITE_P(
    Data, WifiFlags,
    testing::Values(FlagCase{"staticip_true", L"staticip", L"true", false, true},
                    FlagCase{"staticip_false", L"staticip", L"false", false, false},
                    FlagCase{"staticip_1", L"staticip", L"1", false, true},
                    FlagCase{"staticip_7", L"staticip", L"7", false, true},
                    FlagCase{"staticip_minus1", L"staticip", L"-1", false, true},
                    FlagCase{"staticip_0", L"staticip", L"0", false, false},
                    FlagCase{"staticip_True", L"staticip", L"True", true, false},
                    FlagCase{"staticip_yes", L"staticip", L"yes", true, false},
                    FlagCase{"open_1", L"open", L"1", false, true},
                    FlagCase{"open_0", L"open", L"0", false, false},
                    FlagCase{"open_true", L"open", L"true", true, false},
                    FlagCase{"open_false", L"open", L"false", true, false}),
    [](const testing::TestParamInfo<FlagCase>& param) { return std::string(param.param.name); });

TEST(PropertyRead, SocketmodeIsAnIntegerFlag)
{
    // Any non-zero integer counts as true; "true" throws, unlike for staticip.
    EXPECT_TRUE(KzNetProperty(Leaves({{L"socketmode", L"2"}})).socketmode);
    EXPECT_FALSE(KzNetProperty(Leaves({{L"socketmode", L"0"}})).socketmode);
    // The argument here is an expression, so parentheses create a temporary without the
    // declaration ambiguity.
    EXPECT_THROW(KzNetProperty(Leaves({{L"socketmode", L"true"}})), std::exception);
}

// ---- malformed integers --------------------------------------------------------------------

struct BadCase {
    const char* name;
    // Matched as a substring, since the function text a compiler records includes more than the
    // name.
    const char* reader;  // the function that must appear as the throw location
    // Matched as a suffix of the recorded file, which may carry a longer path in front.
    const char* file;
    std::function<void(const Tree&)> read;
    const wchar_t* key;
    const wchar_t* data;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class PropertyBadInteger : public testing::TestWithParam<BadCase> {};

// The reader rethrows a failed conversion as a general standard exception that keeps the
// message and carries the reader's own throw location.
TEST_P(PropertyBadInteger, FailsWithTheConversionMessageAndTheReadersLocation)
{
    const BadCase& c = GetParam();
    // For the serial reader a good key comes before the bad one, so the failure happens partway
    // through reading.
    const Tree node = Leaves({{L"serialport", L"COM1"}, {c.key, c.data}});
    try {
        c.read(node);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), kConversionMessage);
        // The conversion error must not reach the caller as its own type.
        EXPECT_EQ(dynamic_cast<const boost::bad_lexical_cast*>(&e), nullptr)
            << "a caller that catches only the conversion error must not catch it";
        // The throw location lives in the boost::exception base; get_error_info gives null when an
        // item was not recorded, hence the checks.
        const auto* located = dynamic_cast<const boost::exception*>(&e);
        ASSERT_NE(located, nullptr);
        const char* const* function = boost::get_error_info<boost::throw_function>(*located);
        const char* const* file = boost::get_error_info<boost::throw_file>(*located);
        const int* line = boost::get_error_info<boost::throw_line>(*located);
        ASSERT_NE(function, nullptr);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_NE(std::string(*function).find(c.reader), std::string::npos) << *function;
        const std::string path(*file);
        EXPECT_EQ(path.substr(path.size() - std::string(c.file).size()), c.file) << path;
        EXPECT_GT(*line, 0);
    }
}

namespace {

// A case for the serial reader, which must fail inside its constructor.
BadCase Bad(const char* name, const wchar_t* key, const wchar_t* data)
{
    return BadCase{name, "KzSerialProerty::KzSerialProerty(", "/KzSerialProerty.cpp",
                   [](const Tree& node) { KzSerialProerty{node}; }, key, data};
}

}  // namespace

// Rejected: blanks on either side, empty text, one past each 32-bit end (2147483648 and
// -2147483649), fractions, a hex prefix and any trailing letter.
INSTANTIATE_TEST_SUITE_P(
    Texts, PropertyBadInteger,
    testing::Values(
        Bad("leading_blank", L"baudrate", L" 5005"),
        Bad("trailing_blank", L"baudrate", L"5005 "),
        Bad("trailing_letter", L"baudrate", L"5005a"),
        Bad("empty", L"baudrate", L""),
        Bad("above_int32", L"screenno", L"2147483648"),
        Bad("below_int32", L"screenno", L"-2147483649"),
        Bad("fraction", L"screenno", L"1.5"),
        Bad("hex", L"screenno", L"0x10"),
        BadCase{"ap_port", "KzAPProperty::KzAPProperty(", "/KzAPProperty.cpp",
                [](const Tree& node) { KzAPProperty{node}; }, L"apport", L"50O5"},
        BadCase{"base_port", "KzBaseProperty::KzBaseProperty(", "/KzBaseProperty.cpp",
                [](const Tree& node) { KzBaseProperty{node}; }, L"port", L" 5005"},
        BadCase{"base_load", "KzBaseProperty::LoadProperty(", "/KzBaseProperty.cpp",
                [](const Tree& node) { KzBaseProperty().LoadProperty(node); }, L"gray", L"x"},
        BadCase{"net_port", "KzNetProperty::KzNetProperty(", "/KzNetProperty.cpp",
                [](const Tree& node) { KzNetProperty{node}; }, L"customport", L"99999999999"},
        BadCase{"server_interval", "KzServerProperty::KzServerProperty(",
                "/KzServerProperty.cpp", [](const Tree& node) { KzServerProperty{node}; },
                L"interval", L"20s"},
        BadCase{"wifi_open", "KzWifiProperty::KzWifiProperty(", "/KzWifiProperty.cpp",
                [](const Tree& node) { KzWifiProperty{node}; }, L"open", L"true"}),
    [](const testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// ---- KzBaseProperty::LoadProperty ---------------------------------------------------------

TEST(BaseLoadProperty, ResetsSomeFieldsKeepsOthersAndIgnoresIds)
{
    KzBaseProperty base = SampleBase();
    base.gray = 3;
    base.rotation = 2;
    const KzBaseProperty before = base;

    // pid and barcode are offered but must be ignored, and scale is the only key read.
    base.LoadProperty(Leaves({{L"pid", L"new pid"}, {L"barcode", L"new barcode"},
                              {L"scale", L"50"}}));

    KzBaseProperty expected = before;  // gray, controllertype, width, height, pid, barcode kept
    expected.screencolor = 0;
    expected.language = 0;
    expected.sendmode = 2;
    expected.networkadapter = 0;
    expected.encryptiontype = 0;
    expected.port = 5005;
    expected.scale = 50;  // read
    expected.subtype = 0;
    expected.screenshape = 0;
    expected.rotation = 0;
    expected.noproblack = 0;
    EXPECT_EQ(base, expected);
    EXPECT_EQ(base.gray, 3);
}

TEST(BaseLoadProperty, FailureKeepsTheResetsAndWhatWasReadBefore)
{
    KzBaseProperty base = SampleBase();
    // sendmode comes before port and scale after it, so the throw at port leaves one key read and
    // one never reached.
    EXPECT_THROW(base.LoadProperty(Leaves({{L"sendmode", L"0"}, {L"port", L"bad"},
                                           {L"scale", L"7"}})),
                 std::exception);
    // 0 differs from both the sample's 1005 and the preset of 2, so it can only come from the
    // tree.
    EXPECT_EQ(base.sendmode, 0);   // read before the failure
    EXPECT_EQ(base.port, 5005);    // reset, then the failing key
    EXPECT_EQ(base.scale, 100);    // reset, never reached
    // gray is not among the reset fields, so it keeps the sample's 1013.
    EXPECT_EQ(base.gray, SampleBase().gray);
}

/*
 * Tests how COM port names are listed and described from two sources: a fake sysfs tree for system
 * serial devices, and a directory of symbolic links named after COM ports. FakeSysfs builds
 * class/tty entries with device links and USB attribute files; the PortList fixture puts it beside
 * a links directory in one temporary directory and passes both as PortListSources to
 * GetComPortNames and DescribeComPort. The cases fix how tty names map to COM numbers (ttyS0 is
 * COM1, ttyUSB0 COM33, ttyACM0 COM65, ttyAMA0 COM97), the order and merging of the list, the text
 * of descriptions and how strings shown to the user are escaped and cut.
 */
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/PortList.h"
#include "platform/serial/SystemPorts.h"

#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::TemporaryDirectory;

namespace {

using Names = std::vector<std::string>;

// Parent directories are made first, and the text ends with a newline as sysfs attribute files do.
void WriteFile(const fs::path& File, const std::string& Text)
{
    fs::create_directories(File.parent_path());
    std::ofstream(File) << Text << '\n';
}

// A sysfs tree as the kernel lays it out for ttys: class/tty/<name> with a device
// link into devices/ for hardware, none for virtual terminals.
class FakeSysfs {
public:
    // class/tty exists from the start, so an empty tree is still one the code can look through.
    explicit FakeSysfs(fs::path Root) : FRoot(std::move(Root)) { fs::create_directories(FRoot / "class/tty"); }

    const fs::path& Root() const { return FRoot; }

    // An on-board port; the 8250 driver gives type 0 to ports where it found no UART.
    void AddUart(const std::string& Name, int Type) const
    {
        // The type goes into class/tty/<name>/type; the tests use 0 where no UART was found and 1
        // or 4 where one was.
        const fs::path device = FRoot / "devices/platform/serial8250" / Name;
        fs::create_directories(device);
        AddTty(Name, device);
        WriteFile(FRoot / "class/tty" / Name / "type", std::to_string(Type));
    }

    // A USB port: ttyACM's device is the USB interface, ttyUSB's a port below it.
    void AddUsb(const std::string& Name, const std::string& Product, const std::string& Serial) const
    {
        // FNextUsb is mutable so each call on a const object still gets its own directory, 1-1,
        // 1-2 and so on.
        const fs::path usb = FRoot / "devices/pci0000:00/usb1" / ("1-" + std::to_string(++FNextUsb));
        // Every USB device gets the same vendor id; product and serial files are written only when
        // given, so a test can leave either out.
        WriteFile(usb / "idVendor", "1546");
        if (!Product.empty())
            WriteFile(usb / "product", Product);
        if (!Serial.empty())
            WriteFile(usb / "serial", Serial);
        // The interface directory is the USB directory's name plus ":1.0", for example 1-1:1.0; a
        // ttyUSB name adds one more level below it.
        fs::path device = usb / (usb.filename().string() + ":1.0");
        if (Name.starts_with("ttyUSB"))
            device /= Name;
        fs::create_directories(device);
        AddTty(Name, device);
    }

    // A tty the kernel makes without hardware (tty0, console): no device link.
    void AddVirtual(const std::string& Name) const { fs::create_directories(FRoot / "class/tty" / Name); }

private:
    void AddTty(const std::string& Name, const fs::path& Device) const
    {
        const fs::path tty = FRoot / "class/tty" / Name;
        fs::create_directories(tty);
        // The link is relative, as the kernel's are, so following it needs the tty directory's
        // real location.
        fs::create_directory_symlink(fs::relative(Device, tty), tty / "device");
    }

    fs::path FRoot;
    mutable int FNextUsb = 0;
};

class PortList : public testing::Test {
protected:
    // Members are built in declaration order, Files, then Sysfs, then Sources, so Sysfs.Root() is
    // ready when Sources takes it.
    PortList() : Sysfs(Files.Path() / "sys"), Sources{Sysfs.Root(), Files.Path() / "devices"}
    {
        fs::create_directories(Sources.LinksDirectory);
    }

    void Link(const std::string& Name, const fs::path& Target) const
    {
        fs::create_symlink(Target, Sources.LinksDirectory / Name);
    }

    Names Listed() const
    {
        TStringList list;
        // A stale entry goes in first so every test also checks that the list given is cleared.
        list.Add("stale");
        serial::GetComPortNames(list, Sources);
        return testing_support::Entries(list);
    }

    TemporaryDirectory Files;
    FakeSysfs Sysfs;
    serial::PortListSources Sources;
};

TEST_F(PortList, AnEmptySystemGivesAnEmptyListAndEmptiesTheOneGiven)
{
    Sysfs.AddVirtual("tty0");
    Sysfs.AddVirtual("console");
    // Virtual terminals have no device link, so they give no COM name.
    EXPECT_EQ(Listed(), Names{});
}

TEST_F(PortList, MissingPlacesGiveNothingAndNoError)
{
    // Neither path exists; the list is still cleared and nothing is reported.
    const serial::PortListSources nowhere{Files.Path() / "no-sys", Files.Path() / "no-links"};
    TStringList list;
    list.Add("stale");
    serial::GetComPortNames(list, nowhere);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PortList, SystemDevicesComeFirstInComNumberOrderThenLinksInNameOrder)
{
    Sysfs.AddUsb("ttyACM0", "u-blox GNSS receiver", "");
    Sysfs.AddUart("ttyS1", 4);
    Sysfs.AddUsb("ttyUSB0", "", "");
    Sysfs.AddUart("ttyS0", 4);
    Sysfs.AddUart("ttyAMA0", 0); // only ttyS nodes are judged by their type
    Sysfs.AddVirtual("tty1");
    Link("COM10", "/dev/pts/10");
    Link("COM3", "/dev/pts/3");
    // The system devices come first by number: COM1 and COM2 from ttyS, COM33 from ttyUSB0, COM65
    // from ttyACM0, COM97 from ttyAMA0 despite its type 0; then the links, COM3 before COM10.
    EXPECT_EQ(Listed(), (Names{"COM1", "COM2", "COM33", "COM65", "COM97", "COM3", "COM10"}));
}

TEST_F(PortList, ATtySNodeWithoutAUartIsNotListed)
{
    Sysfs.AddUart("ttyS0", 0);
    Sysfs.AddUart("ttyS1", 0);
    Sysfs.AddUart("ttyS4", 1);
    // Only ttyS4, as COM5, has a UART; the two with type 0 are dropped.
    EXPECT_EQ(Listed(), (Names{"COM5"}));
}

TEST_F(PortList, ANameOnBothRoadsIsListedOnceAtItsFirstPlaceWhateverItsCase)
{
    Sysfs.AddUart("ttyS2", 4);
    Sysfs.AddUart("ttyS4", 4);
    Link("com3", "/dev/pts/3");
    Link("COM4", "/dev/pts/4");
    Link("COM5", "/dev/pts/5");
    // ttyS2 gives COM3 and ttyS4 COM5; their links are merged into them, whatever their case, so
    // only COM4 is left for the links part.
    EXPECT_EQ(Listed(), (Names{"COM3", "COM5", "COM4"}));
}

TEST_F(PortList, Com10PrecedesCom2OnlyAsTheRoadsOrdersSay)
{
    Sysfs.AddUart("ttyS9", 4); // COM10
    Link("COM2", "/dev/pts/2");
    Link("COM11", "/dev/pts/11");
    // ttyS9 becomes COM10 and, as a system device, comes before the link COM2.
    EXPECT_EQ(Listed(), (Names{"COM10", "COM2", "COM11"}));
}

TEST_F(PortList, TheLinksOwnDuplicatesCountToo)
{
    Link("COM7", "/dev/pts/7");
    Link("com7", "/dev/pts/8");
    Link(".COM8.new.42", "/dev/pts/8"); // a link still being made
    fs::create_directory(Sources.LinksDirectory / "COM9"); // not a link
    // com7 repeats COM7 in another case, the dot name is not COM and a number, and a directory is
    // no link, so one entry is left.
    EXPECT_EQ(Listed(), (Names{"COM7"}));
}

struct Description {
    const char* Name;
    const char* Text;
};

// Labels each case in test output, with "(empty name)" for the empty one.
std::ostream& operator<<(std::ostream& out, const Description& d)
{
    return out << (*d.Name ? d.Name : "(empty name)");
}

class PortDescriptions : public PortList, public testing::WithParamInterface<Description> {};

TEST_P(PortDescriptions, SayWhatANameOpens)
{
    Sysfs.AddUart("ttyS0", 4);
    Sysfs.AddUart("ttyS1", 0);
    Sysfs.AddUsb("ttyACM0", "u-blox GNSS receiver", "");
    Sysfs.AddUsb("ttyUSB0", "USB-Serial Controller", "A1B2C3");
    Sysfs.AddUsb("ttyUSB1", "", "0042");
    Sysfs.AddUsb("ttyACM1", "", "");
    Link("COM7", "/dev/pts/3");
    Link("COM65", "/dev/pts/4"); // a link wins over the system device
    Link("COM5", "/dev/ttyUSB0");
    Link("COM20", "tcp://[::1]:10110");
    Link("COM21", "udp://:10110");
    EXPECT_EQ(serial::DescribeComPort(GetParam().Name, Sources), GetParam().Text);
}

// A link is described by its target under any case of its name; a system device by its /dev path
// with any USB product and serial, as is a link to one; COM2 (a ttyS without a UART), unused
// numbers and names that are not COM names give the empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortDescriptions,
    testing::Values(Description{"COM7", "/dev/pts/3"}, Description{"com7", "/dev/pts/3"},
                    Description{"COM65", "/dev/pts/4"}, Description{"COM66", "/dev/ttyACM1"},
                    Description{"COM33", "/dev/ttyUSB0, USB-Serial Controller, serial number A1B2C3"},
                    Description{"COM34", "/dev/ttyUSB1, serial number 0042"},
                    Description{"COM5", "/dev/ttyUSB0, USB-Serial Controller, serial number A1B2C3"},
                    Description{"COM1", "/dev/ttyS0"}, Description{"COM2", ""}, Description{"COM8", ""},
                    Description{"COM20", "tcp://[::1]:10110"}, Description{"com21", "udp://:10110"},
                    Description{"", ""}, Description{"GPS", ""}));

TEST_F(PortList, NetworkLinksAreListedLikeOtherLinks)
{
    Sysfs.AddUart("ttyS0", 4);
    Link("COM20", "tcp://192.168.1.10:10110");
    Link("COM3", "/dev/pts/3");
    EXPECT_EQ(Listed(), (Names{"COM1", "COM3", "COM20"}));
}

TEST_F(PortList, ARelativeLinkIsDescribedByThePathItReaches)
{
    Link("COM6", "../by-id/../gps");
    // The target's ".." steps go from the links directory, Files/devices: up to Files, into by-id,
    // up again, then gps, giving Files/gps.
    EXPECT_EQ(serial::DescribeComPort("COM6", Sources), (Files.Path() / "gps").string());
    // Reached through a link elsewhere, the directory's ".." is still its real parent.
    const fs::path alias = Files.Path() / "aliases" / "devices";
    fs::create_directories(alias.parent_path());
    // The links directory is reached again through Files/aliases/devices; taking ".." from the
    // alias's text would give Files/aliases/gps, but the result must still be Files/gps.
    fs::create_directory_symlink(Sources.LinksDirectory, alias);
    EXPECT_EQ(serial::DescribeComPort("COM6", {Sysfs.Root(), alias}), (Files.Path() / "gps").string());
}

// Open refuses every COM name while the links directory cannot be looked through (a
// link of that name may be there): none is offered, nor described.
TEST_F(PortList, NothingIsOfferedFromALinksDirectoryThatCannotBeLookedThrough)
{
    Sysfs.AddUart("ttyS0", 4);
    Link("COM3", "/dev/pts/3");
    ASSERT_EQ(Listed(), (Names{"COM1", "COM3"}));
    fs::remove_all(Sources.LinksDirectory);
    // A link to itself cannot be followed, so the directory cannot be looked through.
    fs::create_directory_symlink(Sources.LinksDirectory, Sources.LinksDirectory); // a loop
    EXPECT_EQ(Listed(), Names{});
    // Even the system device COM1 is then not described.
    EXPECT_EQ(serial::DescribeComPort("COM1", Sources), "");
}

TEST_F(PortList, AUsbReceiverNamesItsProduct)
{
    Sysfs.AddUsb("ttyACM0", "u-blox GNSS receiver", "");
    EXPECT_EQ(serial::DescribeComPort("COM65", Sources), "/dev/ttyACM0, u-blox GNSS receiver");
    // A tty with no USB device behind it has no USB description.
    EXPECT_EQ(serial::UsbDescription(Sysfs.Root(), "ttyS0"), "");
}

TEST_F(PortList, TheUsbDeviceIsNotLookedForAboveTheSysfsRoot)
{
    // A device just below the root, and a vendor id beside the root.
    WriteFile(Files.Path() / "idVendor", "1546");
    WriteFile(Files.Path() / "product", "not this one");
    fs::create_directories(Sysfs.Root() / "devices/ttyACM0");
    fs::create_directories(Sysfs.Root() / "class/tty/ttyACM0");
    fs::create_directory_symlink("../../../devices/ttyACM0", Sysfs.Root() / "class/tty/ttyACM0/device");
    // The device sits directly below the root, and the vendor and product files beside the root
    // must not be taken for its USB device, so only the /dev path is shown.
    EXPECT_EQ(serial::DescribeComPort("COM65", Sources), "/dev/ttyACM0");
}

// The dialog opens "COM" and the number it reads from an entry: a link of any other
// name would open something other than what its entry says.
TEST_F(PortList, OnlyLinksNamedComAndAPortNumberAreListed)
{
    // Each of these breaks the rule: no number, a leading zero, a dash, blank or sign, letters
    // after the number, or a number past 2147483647.
    for (const char* name : {"GPS", "COM", "com007", "COM-3", "COM 3", "COM+4", "COM5x", "COM2147483648",
                             "COM99999999999"})
        Link(name, "/dev/pts/9");
    for (const char* name : {"com12", "COM0", "COM2147483647", "COM1000000"})
        Link(name, "/dev/pts/12");
    // COM0 up to the largest int, 2147483647, count, in number order, and com12 keeps its own
    // case.
    EXPECT_EQ(Listed(), (Names{"COM0", "com12", "COM1000000", "COM2147483647"}));
}

TEST_F(PortList, NamesDifferingInCaseDescribeTheLinkTheirNumberOpens)
{
    Link("com9", "/dev/pts/2");
    Link("Com9", "/dev/pts/1");
    EXPECT_EQ(Listed(), (Names{"Com9"}));
    // FindDeviceLink picks Com9's target, the same link the list shows.
    EXPECT_EQ(serial::FindDeviceLink(Sources.LinksDirectory, "COM9"), fs::path("/dev/pts/1"));
    EXPECT_EQ(serial::DescribeComPort("Com9", Sources), "/dev/pts/1");
}

// Shown in the list, a newline would split an entry and an escape sequence or a
// right-to-left override would change what the user reads around it.
TEST_F(PortList, UsbStringsAreShownWithTheirControlAndFormatCharactersEscapedAndNotAtAnyLength)
{
    // The product holds an escape sequence, a bell and a right-to-left override before 500
    // letters; the serial number holds a tab.
    Sysfs.AddUsb("ttyACM0", "GNSS\x1b[31m receiver\a\u202E" + std::string(500, 'x'), "12\t34");
    const std::string described = serial::DescribeComPort("COM65", Sources);
    const std::string start = "/dev/ttyACM0, GNSS\\x1B[31m receiver\\x07\\u202Exxx";
    EXPECT_EQ(described.substr(0, start.size()), start);
    // The product is cut well short of its length, yet the serial number still follows in full.
    EXPECT_LT(described.size(), 300u);
    EXPECT_TRUE(described.ends_with("xxx, serial number 12\\x0934")) << described;
}

TEST_F(PortList, ALongUsbStringIsCutBetweenCharacters)
{
    // 119 one-byte letters, then a two-byte character: the cut would fall inside that character,
    // so it and all after it are dropped.
    Sysfs.AddUsb("ttyACM0", std::string(119, 'x') + "\u00DCblox", "");
    EXPECT_EQ(serial::DescribeComPort("COM65", Sources), "/dev/ttyACM0, " + std::string(119, 'x'));
}

TEST_F(PortList, LinkTargetsAreShownWithTheirControlAndFormatCharactersEscaped)
{
    const struct {
        const char* Name;
        std::string Target;
        std::string Shown;
    } links[] = {
        {"COM7", "/dev/pts/3\nCOM8 \u2014 /dev/ttyS0", "/dev/pts/3\\x0ACOM8 \u2014 /dev/ttyS0"},
        {"COM9", "/dev/\x1b[2K\x1b]0;title\a", "/dev/\\x1B[2K\\x1B]0;title\\x07"},
        {"COM10", "/dev/\u202Eexe.txt\u2066", "/dev/\\u202Eexe.txt\\u2066"},
        {"COM11", "tcp://gps\u200F.local:10110", "tcp://gps\\u200F.local:10110"},
        {"COM12", "/dev/serial/by-id/usb-\u00DC-blox_GNSS", "/dev/serial/by-id/usb-\u00DC-blox_GNSS"},
    };
    for (const auto& link : links) {
        // Names the link in any failure inside the loop.
        SCOPED_TRACE(link.Name);
        Link(link.Name, link.Target);
        EXPECT_EQ(serial::DescribeComPort(link.Name, Sources), link.Shown);
    }
}

TEST(DeviceLinks, AreListedInNameOrderWithoutLinksBeingMade)
{
    TemporaryDirectory dir;
    for (const char* name : {"COM10", "GPS", "COM2", ".COM3.new.1", "AIS"})
        fs::create_symlink("/dev/null", dir.Path() / name);
    std::vector<std::string> names;
    for (const auto& link : serial::ListDeviceLinks(dir.Path()))
        names.push_back(link.Name);
    EXPECT_EQ(names, (Names{"COM2", "COM10", "AIS", "GPS"}));
}

} // namespace

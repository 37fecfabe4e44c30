/*
 * Checks that GetComPortNames lists the machine's own ports, named from sysfs, and then the links
 * in the scoped device directory, and that the list is the same whether the port is open or
 * closed. A null list is accepted and filled with nothing.
 */
#include "comm/VaComm.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/SystemPorts.h"

#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

// The machine's own ports come first; the test cannot know them, only ask sysfs.
std::vector<std::string> SystemNames()
{
    std::vector<std::string> names;
    for (const std::string& device : serial::ListSystemPorts("/sys"))
        names.push_back("COM" + std::to_string(serial::FixedComNumber(device)));
    return names;
}

TEST(GetComPortNames, ListsTheSystemsPortsThenTheLinksOnAnOpenOrClosedPort)
{
    ScopedDeviceDirectory devices;
    PseudoTerminal pty;
    devices.Link("COM200", pty.SlavePath());
    devices.Link("COM150", "/dev/pts/nowhere");
    std::vector<std::string> expected = SystemNames();
    // Links follow in ascending number, so COM150 comes before COM200 although it was linked
    // second, and a link to a missing path is listed too.
    expected.insert(expected.end(), {"COM150", "COM200"});

    TVaComm port(nullptr);
    port.SetPortNum(200);
    TStringList names;
    names.Add("left over");
    // "left over" must be gone afterwards, so the list is replaced, not appended to.
    port.GetComPortNames(&names);
    EXPECT_EQ(Entries(names), expected);

    port.Open();
    ASSERT_TRUE(port.Active());
    port.GetComPortNames(&names);
    EXPECT_EQ(Entries(names), expected);
    port.GetComPortNames(nullptr); // nothing to fill, and no error
}

} // namespace

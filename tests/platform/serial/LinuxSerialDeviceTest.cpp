/*
 * Tests the Linux serial device against pseudo-terminals: each test opens the slave side of a
 * PseudoTerminal, by its path or by a COM name linked to it in a ScopedDeviceDirectory, and feeds
 * bytes in through the master with Send. The checks cover opening and the errno it leaves on
 * failure, exclusive access until the device object is destroyed, counting and purging of waiting
 * input, event waits cut short by an already readable cancel descriptor, and modem-line functions
 * on a terminal that has no modem lines. GetLastError is read right after the failing call, so
 * each error check must follow the call it judges.
 */
#include "platform/core/SystemError.h"
#include "platform/serial/LinuxSerialDevice.h"
#include "platform/serial/OwnedFd.h"
#include "platform/serial/SerialConstants.h"

#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <sys/eventfd.h>

using testing_support::PseudoTerminal;
using testing_support::ScopedDeviceDirectory;

namespace {

TEST(LinuxSerialDevice, OpensAComNameLinkedToAPseudoTerminal)
{
    ScopedDeviceDirectory dir;
    PseudoTerminal pty;
    dir.Link("COM7", pty.SlavePath());
    // The COM name is looked up in the scoped device directory, so Path reports the
    // pseudo-terminal the link leads to, not the name given.
    auto device = serial::OpenDevice("COM7");
    ASSERT_TRUE(device) << SysErrorMessage(GetLastError());
    EXPECT_EQ(device->Path(), pty.SlavePath());
}

TEST(LinuxSerialDevice, OpenIsExclusiveUntilClosed)
{
    PseudoTerminal pty;
    auto first = serial::OpenDevice(pty.SlavePath());
    ASSERT_TRUE(first);
    // A second open of the same path fails with EBUSY while the first device lives.
    EXPECT_FALSE(serial::OpenDevice(pty.SlavePath()));
    EXPECT_EQ(GetLastError(), EBUSY);
    // Destroying the first device gives up its hold, so the same path opens again.
    first.reset();
    EXPECT_TRUE(serial::OpenDevice(pty.SlavePath()));
}

TEST(LinuxSerialDevice, ReportsWhyItCannotOpen)
{
    ScopedDeviceDirectory dir;
    // With the device directory empty, an unlinked COM name fails as a missing file.
    EXPECT_FALSE(serial::OpenDevice("COM200"));
    EXPECT_EQ(GetLastError(), ENOENT);
    EXPECT_FALSE(serial::OpenDevice("/dev/no-such-serial-device"));
    EXPECT_EQ(GetLastError(), ENOENT);
    // A stale link, as a killed talker leaves it, is a missing device too.
    dir.Link("COM9", "/dev/pts/99999");
    EXPECT_FALSE(serial::OpenDevice("COM9"));
    EXPECT_EQ(GetLastError(), ENOENT);
    const auto file = dir.Path() / "plain-file";
    std::ofstream(file) << "x";
    // A regular file exists but is no terminal, so this failure is ENOTTY rather than ENOENT.
    EXPECT_FALSE(serial::OpenDevice(file.string()));
    EXPECT_EQ(GetLastError(), ENOTTY);
}

TEST(LinuxSerialDevice, ANameHoldingANulIsNotFoundThoughItsFrontIsThere)
{
    ScopedDeviceDirectory dir;
    PseudoTerminal pty;
    dir.Link("COM5", pty.SlavePath());
    // The length 8 keeps the NUL in the string: the name must not be cut at the NUL and so match
    // the COM5 link.
    EXPECT_FALSE(serial::OpenDevice(std::string("COM5\0zzz", 8)));
    EXPECT_EQ(GetLastError(), ENOENT);
    // The same holds for a full path: a trailing NUL makes it a name that is not found, though the
    // path in front of it exists.
    EXPECT_FALSE(serial::OpenDevice(pty.SlavePath() + std::string("\0", 1)));
    EXPECT_EQ(GetLastError(), ENOENT);
    // The link itself opens, so the failures above come from the NUL alone.
    EXPECT_TRUE(serial::OpenDevice("COM5"));
}

TEST(LinuxSerialDevice, CountsWaitingBytesAndPurgesThem)
{
    PseudoTerminal pty;
    auto device = serial::OpenDevice(pty.SlavePath());
    ASSERT_TRUE(device);
    pty.Send("$GPGGA\r\n");
    serial::Status status;
    // The eight bytes of "$GPGGA\r\n" reach the slave side in their own time, so the count is
    // polled until all eight show.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return device->ReadStatus(status) && status.InQueue == 8; }));
    EXPECT_TRUE(device->Purge(PURGE_RXABORT | PURGE_RXCLEAR));
    ASSERT_TRUE(device->ReadStatus(status));
    EXPECT_EQ(status.InQueue, 0u);
}

// What waits counts in the device's own queue and in the driver alike, and counting
// takes nothing in.
TEST(LinuxSerialDevice, CountsWaitingBytesInItsQueueAndInTheDriver)
{
    PseudoTerminal pty;
    auto device = serial::OpenDevice(pty.SlavePath());
    ASSERT_TRUE(device);
    // With four-byte queues, the 16 bytes sent are split between the device's own queue and the
    // driver once ReadStatus takes some in.
    ASSERT_TRUE(device->SetQueueSizes(4, 4));
    pty.Send("$GPGGA\r\n$GPRMC\r\n");
    ASSERT_TRUE(testing_support::WaitUntil([&] { return device->InputWaiting() == 16; }));
    serial::Status status;
    ASSERT_TRUE(device->ReadStatus(status)); // takes four into the queue
    // The count adds both places, so it stays 16: four queued plus twelve still in the driver.
    EXPECT_EQ(device->InputWaiting(), 16u);
    char taken[3];
    std::uint32_t done = 0;
    ASSERT_TRUE(device->Read(taken, sizeof taken, done));
    // Reading 3 of the 16 leaves 13, wherever they sit.
    EXPECT_EQ(device->InputWaiting(), 13u);
}

// A wait whose cancel descriptor is readable already is a look: it takes in what the
// driver holds and reports it, without waiting.
TEST(LinuxSerialDevice, AWaitCancelledAtOnceTakesInWhatCameAndReportsIt)
{
    PseudoTerminal pty;
    auto device = serial::OpenDevice(pty.SlavePath());
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->SetEventMask(EV_RXCHAR));
    pty.Send("$GPGGA\r\n");
    ASSERT_TRUE(testing_support::WaitUntil([&] { return device->InputWaiting() == 8; }));
    // An eventfd started at 1 is readable at once, so WaitEvent returns without blocking.
    const serial::OwnedFd cancelled(eventfd(1, EFD_CLOEXEC));
    std::uint32_t mask = 0;
    ASSERT_TRUE(device->WaitEvent(mask, cancelled.Get()));
    EXPECT_EQ(mask, static_cast<std::uint32_t>(EV_RXCHAR)) << "the look missed what came";
    // A second look with the same readable descriptor must give 0: the EV_RXCHAR for these bytes
    // was already reported.
    ASSERT_TRUE(device->WaitEvent(mask, cancelled.Get()));
    EXPECT_EQ(mask, 0u) << "reported twice";
    std::string taken(16, '\0');
    std::uint32_t done = 0;
    ASSERT_TRUE(device->Read(taken.data(), static_cast<std::uint32_t>(taken.size()), done));
    // The bytes the look took in are not lost: the read returns all eight.
    EXPECT_EQ(taken.substr(0, done), "$GPGGA\r\n");
}

TEST(LinuxSerialDevice, ModemLineFunctionsFailCleanlyOnAPseudoTerminal)
{
    PseudoTerminal pty;
    auto device = serial::OpenDevice(pty.SlavePath());
    ASSERT_TRUE(device);
    // Setting DTR needs a modem line the pseudo-terminal lacks, so it fails with some nonzero
    // error.
    EXPECT_FALSE(device->EscapeFunction(SETDTR));
    EXPECT_NE(GetLastError(), 0);
    EXPECT_TRUE(device->EscapeFunction(RESETDEV));
    // An unknown function code is refused with EINVAL, while RESETDEV above succeeds.
    EXPECT_FALSE(device->EscapeFunction(99));
    EXPECT_EQ(GetLastError(), EINVAL);
}

TEST(LinuxSerialDevice, APseudoTerminalsMissingModemLinesAreNotLookedAtThoughTheirEventsAreAskedFor)
{
    PseudoTerminal pty;
    // Opened through the concrete class rather than OpenDevice, so ModemLineWatching can be looked
    // at.
    auto opened = serial::LinuxSerialDevice::Open(pty.SlavePath());
    ASSERT_TRUE(opened);
    serial::LinuxSerialDevice& device = *opened;
    using Look = serial::LinuxSerialDevice::ModemLineLook;
    ASSERT_TRUE(device.SetEventMask(EV_RXCHAR));
    EXPECT_EQ(device.ModemLineWatching(), Look::None);
    // Even with every modem-line event asked for, the device must start no watching of lines the
    // terminal lacks.
    ASSERT_TRUE(device.SetEventMask(EV_RXCHAR | EV_CTS | EV_DSR | EV_RING | EV_RLSD));
    EXPECT_EQ(device.ModemLineWatching(), Look::None) << "no wait thread and no polling";
    std::uint32_t status = 0;
    // Reading the modem lines fails for the same reason.
    EXPECT_FALSE(device.GetModemStatus(status));
}

} // namespace

// Network sources through the serial device interface, against real sockets on the
// loopback addresses.
#include "platform/core/SystemError.h"
#include "platform/serial/SerialConstants.h"
#include "platform/serial/SerialDevice.h"

#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>

#include <sys/eventfd.h>
#include <unistd.h>

using namespace testing_support;

namespace {

using namespace std::chrono_literals;

// The device's event wait, ended after Timeout by its cancel descriptor should nothing
// come first: the events (0 when cancelled), or nullopt when the device reported that
// it can report no more.
std::optional<std::uint32_t> WaitEventWithin(serial::Device& Device, std::chrono::milliseconds Timeout = 20s)
{
    // The counter starts at 0, so the wait blocks until an event comes or the write below makes
    // the descriptor readable.
    const int cancel = eventfd(0, EFD_CLOEXEC);
    // The wait runs on its own thread so this one can cancel it after Timeout; the lambda holds
    // Device and cancel by reference, and wait.get below returns before either leaves scope.
    auto wait = std::async(std::launch::async, [&] {
        std::uint32_t mask = 0;
        return Device.WaitEvent(mask, cancel) ? std::optional(mask) : std::nullopt;
    });
    // On timeout, adding one to the eventfd counter makes the descriptor readable and ends the
    // wait with mask 0; a short write is recorded as a test failure.
    if (wait.wait_for(Timeout) != std::future_status::ready) {
        const std::uint64_t one = 1;
        EXPECT_EQ(write(cancel, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    // get waits for the wait to end even after cancelling, so cancel is closed only once nothing
    // uses it.
    const auto result = wait.get();
    close(cancel);
    return result;
}

// Reads until Count bytes have come, waiting for the device's events between reads.
std::string ReadBytes(serial::Device& Device, std::size_t Count)
{
    std::string received;
    while (received.size() < Count) {
        // 70000 bytes is more than any UDP datagram can carry, so one read can hold a whole
        // datagram.
        char buffer[70000];
        std::uint32_t done = 0;
        // A failed read ends the loop with what came so far.
        if (!Device.Read(buffer, sizeof buffer, done))
            break;
        received.append(buffer, done);
        // Only an empty read waits; a wait that is cancelled or reports no more events ends the
        // loop, so the caller sees a short string instead of hanging.
        if (done == 0 && WaitEventWithin(Device).value_or(0) == 0)
            break;
    }
    return received;
}

std::unique_ptr<serial::Device> Open(const std::string& Name)
{
    // Every network test wants EV_RXCHAR so WaitEvent wakes on arriving bytes; the mask is set
    // only when the open worked.
    auto device = serial::OpenDevice(Name);
    EXPECT_TRUE(device) << Name << ": " << SysErrorMessage(GetLastError());
    if (device)
        device->SetEventMask(EV_RXCHAR);
    return device;
}

TEST(TcpDevice, CarriesBytesBothWaysAndNamesItsUrl)
{
    TcpListener server;
    // The device connects as it opens, and the listener's backlog holds the connection until
    // Accept takes it.
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Path(), server.Url());
    TcpConnection peer = server.Accept();
    peer.Send("$GPGGA,1*00\r\n");
    EXPECT_EQ(ReadBytes(*device, 13), "$GPGGA,1*00\r\n");
    std::uint32_t written = 0;
    ASSERT_TRUE(device->Write("typed\r\n", 7, written));
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(peer.Receive(7), "typed\r\n");
}

TEST(TcpDevice, WhatCameBeforeThePeerClosedIsReadThenTheWaitReportsTheHangUp)
{
    TcpListener server;
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    TcpConnection peer = server.Accept();
    peer.Send("last words\r\n");
    peer.Close();
    // Bytes sent before the close are reported as EV_RXCHAR first; the hang-up does not hide them.
    EXPECT_EQ(WaitEventWithin(*device), std::optional<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(*device, 12), "last words\r\n");
    EXPECT_EQ(WaitEventWithin(*device), std::nullopt) << "a hung-up source reports no more events";
    // done starts at 1 so the check below shows the failing read sets it to 0.
    std::uint32_t done = 1;
    char byte;
    EXPECT_FALSE(device->Read(&byte, 1, done)) << "nothing is left of a source that went away";
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(GetLastError(), EIO);
}

TEST(TcpDevice, TheLineSettingIsKeptAsWritten)
{
    TcpListener server;
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    // Each field gets an unusual value, such as 123 baud and five data bits, and the memcmp below
    // shows the whole block comes back byte for byte unchanged.
    serial::DeviceControlBlock written = serial::DefaultDeviceControlBlock();
    written.BaudRate = 123;
    written.ByteSize = 5;
    written.Parity = serial::MARKPARITY;
    written.StopBits = serial::TWOSTOPBITS;
    written.Flags = serial::fBinary | serial::fOutxCtsFlow | serial::DTR_CONTROL_HANDSHAKE | serial::fNull;
    written.XonLim = 7;
    written.EvtChar = '\n';
    ASSERT_TRUE(device->SetState(written));
    serial::DeviceControlBlock read;
    ASSERT_TRUE(device->GetState(read));
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
}

TEST(TcpDevice, NullStrippingAndTheEventCharacterApplyToWhatArrives)
{
    TcpListener server;
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    serial::DeviceControlBlock block = serial::DefaultDeviceControlBlock();
    block.Flags |= serial::fNull;
    block.EvtChar = '\n';
    ASSERT_TRUE(device->SetState(block));
    ASSERT_TRUE(device->SetEventMask(EV_RXCHAR | EV_RXFLAG));
    TcpConnection peer = server.Accept();
    // Four bytes with a NUL in the middle: fNull drops the NUL, leaving the three bytes "ab\n",
    // and the '\n' matches EvtChar so EV_RXFLAG comes with EV_RXCHAR.
    peer.Send(std::string("a\0b\n", 4));
    EXPECT_EQ(WaitEventWithin(*device), std::optional<std::uint32_t>(EV_RXCHAR | EV_RXFLAG));
    EXPECT_EQ(ReadBytes(*device, 3), "ab\n");
}

TEST(TcpDevice, APurgeDropsWhatTheSocketHolds)
{
    TcpListener server;
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    TcpConnection peer = server.Accept();
    peer.Send("stale");
    serial::Status status;
    // Polled until all five bytes of "stale" count as waiting, so the purge has them to drop.
    ASSERT_TRUE(WaitUntil([&] { return device->ReadStatus(status) && status.InQueue == 5; }));
    ASSERT_TRUE(device->Purge(PURGE_RXABORT | PURGE_RXCLEAR));
    ASSERT_TRUE(device->ReadStatus(status));
    EXPECT_EQ(status.InQueue, 0u);
    // Bytes sent after the purge still arrive, so the purge emptied the input without ending the
    // connection.
    peer.Send("fresh");
    EXPECT_EQ(ReadBytes(*device, 5), "fresh");
}

// A named case for EscapeFunction on a TCP device: the function code to pass and the errno it must
// leave.
struct LineFunction : NamedCase {
    std::uint32_t Function;
    int Error;   // 0: succeeds
};

class NetworkLineFunctions : public testing::TestWithParam<LineFunction> {};

TEST_P(NetworkLineFunctions, FailAsOnAPseudoTerminal)
{
    TcpListener server;
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    // Clearing the error first lets the check below hold for the succeeding case too, where Error
    // is 0.
    SetLastError(0);
    EXPECT_EQ(device->EscapeFunction(GetParam().Function), GetParam().Error == 0);
    EXPECT_EQ(GetLastError(), GetParam().Error);
}

// Every line-control function fails with ENOTTY as on a terminal without modem lines; only
// RESETDEV succeeds, and the unknown code 99 gives EINVAL.
INSTANTIATE_TEST_SUITE_P(
    Functions, NetworkLineFunctions,
    testing::Values(LineFunction{{"SetDtr"}, SETDTR, ENOTTY}, LineFunction{{"ClearDtr"}, CLRDTR, ENOTTY},
                    LineFunction{{"SetRts"}, SETRTS, ENOTTY}, LineFunction{{"ClearRts"}, CLRRTS, ENOTTY},
                    LineFunction{{"SetBreak"}, SETBREAK, ENOTTY}, LineFunction{{"ClearBreak"}, CLRBREAK, ENOTTY},
                    LineFunction{{"SetXon"}, SETXON, ENOTTY}, LineFunction{{"SetXoff"}, SETXOFF, ENOTTY},
                    LineFunction{{"ResetDevice"}, RESETDEV, 0}, LineFunction{{"Unknown"}, 99, EINVAL}),
    CaseName());

TEST(TcpDevice, ModemLinesCannotBeRead)
{
    TcpListener server;
    auto device = Open(server.Url());
    ASSERT_TRUE(device);
    std::uint32_t lines = 1;
    EXPECT_FALSE(device->GetModemStatus(lines));
    // A socket has no modem lines, so the read fails with ENOTTY.
    EXPECT_EQ(GetLastError(), ENOTTY);
}

TEST(NetworkDeviceConfig, ANetworkNameHasTheDefaultLineSettingWithoutConnecting)
{
    ScopedDeviceDirectory devices;
    // The link's name is only parsed, never connected to: a well-formed name gives the default
    // 9600 baud block, and one without a port fails.
    devices.Link("COM20", "tcp://192.0.2.1:10110");
    serial::DeviceControlBlock block;
    // BaudRate is set to 1 first so the 9600 below shows the block was written.
    block.BaudRate = 1;
    ASSERT_TRUE(serial::GetDefaultConfig("COM20", block));
    EXPECT_EQ(block.BaudRate, 9600u);
    devices.Link("COM21", "tcp://no-port");
    EXPECT_FALSE(serial::GetDefaultConfig("COM21", block));
}

TEST(UdpDevice, AnswersTheSenderOfTheLastDatagramAndNobodyBeforeTheFirst)
{
    UdpPeer first;
    UdpPeer second;
    // The port is chosen before opening so the peers know where to send.
    const std::uint16_t port = FreeUdpPort();
    auto device = Open("udp://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(device);
    std::uint32_t written = 0;
    // Before any datagram came there is nobody to answer, so the write fails with EDESTADDRREQ,
    // yet all five bytes count as done.
    EXPECT_FALSE(device->Write("early", 5, written));
    EXPECT_EQ(GetLastError(), EDESTADDRREQ);
    EXPECT_EQ(written, 5u) << "dropped whole: nothing is left for the caller to write again";
    serial::Status status;
    ASSERT_TRUE(device->ReadStatus(status));
    EXPECT_EQ(status.Errors, CE_IOE) << "the failed write is a line error for OnError";

    // Each datagram received makes its sender the one the next write goes to.
    first.SendTo(port, "$AIVDM,1\r\n");
    EXPECT_EQ(ReadBytes(*device, 10), "$AIVDM,1\r\n");
    ASSERT_TRUE(device->Write("to first", 8, written));
    EXPECT_EQ(first.Receive(8), "to first");

    second.SendTo(port, "$SDDBT,2\r\n");
    EXPECT_EQ(ReadBytes(*device, 10), "$SDDBT,2\r\n");
    ASSERT_TRUE(device->Write("to second", 9, written));
    EXPECT_EQ(second.Receive(9), "to second");
    EXPECT_EQ(first.Receive(1, 200ms), "") << "only the last sender is answered";
}

TEST(UdpDevice, ADatagramLargerThanTheQueueArrivesWhole)
{
    UdpPeer peer;
    const std::uint16_t port = FreeUdpPort();
    auto device = Open("udp://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(device);
    // Queues of 16 bytes, far below the 1000-byte datagram: it must still come through complete
    // and in order before "next".
    ASSERT_TRUE(device->SetQueueSizes(16, 16));
    std::string datagram(1000, 'x');
    // Letters A to Z repeating make any lost or moved byte show in the comparison.
    for (std::size_t i = 0; i < datagram.size(); ++i)
        datagram[i] = static_cast<char>('A' + i % 26);
    peer.SendTo(port, datagram);
    peer.SendTo(port, "next");
    EXPECT_EQ(ReadBytes(*device, 1004), datagram + "next");
}

TEST(UdpDevice, AnyAddressHearsIpv4AndIpv6)
{
    std::unique_ptr<UdpPeer> v6;
    // Without an IPv6 loopback address the peer's constructor throws, and the test is skipped
    // rather than failed.
    try {
        v6 = std::make_unique<UdpPeer>("::1");
    } catch (const std::system_error&) {
        GTEST_SKIP() << "no IPv6 loopback address here";
    }
    UdpPeer v4;
    const std::uint16_t port = FreeUdpPort("::1");
    auto device = Open("udp://:" + std::to_string(port));
    ASSERT_TRUE(device);
    v4.SendTo(port, "four;");
    EXPECT_EQ(ReadBytes(*device, 5), "four;");
    v6->SendTo(port, "six;");
    EXPECT_EQ(ReadBytes(*device, 4), "six;");
}

} // namespace

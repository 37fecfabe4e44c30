#include "platform/serial/NetworkName.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

using serial::HostPort;
using serial::NetworkName;
using serial::Transport;
using testing_support::CaseName;
using testing_support::NamedCase;

namespace {

// A case: the text to parse, the name it must give and the text it must write back.
struct WellFormed : NamedCase {
    const char* Text;
    NetworkName Expected;
    const char* Written;   // as FormatNetworkName writes it back
};

class WellFormedNetworkNames : public testing::TestWithParam<WellFormed> {};

TEST_P(WellFormedNetworkNames, AreReadAndWrittenBack)
{
    const auto name = serial::ParseNetworkName(GetParam().Text);
    ASSERT_TRUE(name);
    EXPECT_TRUE(serial::IsNetworkName(GetParam().Text));
    EXPECT_EQ(*name, GetParam().Expected);
    EXPECT_EQ(serial::FormatNetworkName(*name), GetParam().Written);
}

// The capitalised schemes show the scheme is matched in any case and written back in lower case;
// the empty host is allowed for udp, and an IPv6 zone after % is kept inside the brackets.
INSTANTIATE_TEST_SUITE_P(
    Names, WellFormedNetworkNames,
    testing::Values(
        WellFormed{{"TcpIpv4"}, "tcp://192.168.1.10:10110", {Transport::Tcp, {"192.168.1.10", 10110}}, "tcp://192.168.1.10:10110"},
        WellFormed{{"TcpHostName"}, "tcp://gps.example:2000", {Transport::Tcp, {"gps.example", 2000}}, "tcp://gps.example:2000"},
        WellFormed{{"SchemeInCapitals"}, "TCP://plotter:1", {Transport::Tcp, {"plotter", 1}}, "tcp://plotter:1"},
        WellFormed{{"TcpIpv6"}, "tcp://[::1]:65535", {Transport::Tcp, {"::1", 65535}}, "tcp://[::1]:65535"},
        WellFormed{{"UdpAnyAddress"}, "udp://:10110", {Transport::Udp, {"", 10110}}, "udp://:10110"},
        WellFormed{{"UdpBroadcastAddress"}, "Udp://192.168.1.255:10110", {Transport::Udp, {"192.168.1.255", 10110}},
                   "udp://192.168.1.255:10110"},
        WellFormed{{"UdpIpv6WithZone"}, "udp://[fe80::1%eth0]:10110", {Transport::Udp, {"fe80::1%eth0", 10110}},
                   "udp://[fe80::1%eth0]:10110"}),
    CaseName());

struct Malformed : NamedCase {
    const char* Text;
};

class MalformedNetworkNames : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedNetworkNames, AreNetworkNamesThatStandForNothing)
{
    EXPECT_TRUE(serial::IsNetworkName(GetParam().Text));
    EXPECT_EQ(serial::ParseNetworkName(GetParam().Text), std::nullopt);
}

// Each text starts with a known scheme, so IsNetworkName says yes, but the rest breaks a rule: tcp
// needs a host, the port must be digits from 1 to 65535 with nothing after them, IPv6 needs
// brackets and brackets need IPv6 and a colon after them, and user info or blanks are refused.
INSTANTIATE_TEST_SUITE_P(
    Names, MalformedNetworkNames,
    testing::Values(Malformed{{"TcpWithoutHost"}, "tcp://:10110"}, Malformed{{"WithoutPort"}, "tcp://host"},
                    Malformed{{"EmptyPort"}, "tcp://host:"}, Malformed{{"PortZero"}, "udp://:0"},
                    Malformed{{"PortTooLarge"}, "tcp://host:65536"}, Malformed{{"PortWithSign"}, "udp://:+10"},
                    Malformed{{"PortWithLetters"}, "tcp://host:10x"}, Malformed{{"PathAfterPort"}, "tcp://host:10110/"},
                    Malformed{{"Ipv6WithoutBrackets"}, "tcp://::1:10110"},
                    Malformed{{"BracketsWithoutPort"}, "tcp://[::1]10110"},
                    Malformed{{"BracketsAroundIpv4"}, "tcp://[127.0.0.1]:10110"},
                    Malformed{{"UnclosedBracket"}, "tcp://[::1:10110"},
                    Malformed{{"UserInfo"}, "tcp://user@host:10110"}, Malformed{{"Blank"}, "tcp://gps host:10110"},
                    Malformed{{"SchemeAlone"}, "udp://"}),
    CaseName());

TEST(NetworkNames, OnlyTheTwoSchemesMakeOne)
{
    for (const char* text : {"COM7", "/dev/ttyUSB0", "tcp:/host:1", "tcpx://host:1", "http://host:80", "udp:", ""})
        EXPECT_FALSE(serial::IsNetworkName(text)) << text;
}

TEST(HostPorts, TakePortZeroAndWriteIpv6InBrackets)
{
    EXPECT_EQ(serial::ParseHostPort("127.0.0.1:0"), (HostPort{"127.0.0.1", 0}));
    EXPECT_EQ(serial::ParseHostPort("[::]:10110"), (HostPort{"::", 10110}));
    // A port alone, with no colon, is no host and port.
    EXPECT_EQ(serial::ParseHostPort("10110"), std::nullopt);
    EXPECT_EQ(serial::FormatHostPort({"::1", 7}), "[::1]:7");
    EXPECT_EQ(serial::FormatHostPort({"", 7}), ":7");
}

} // namespace

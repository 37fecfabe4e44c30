// The device control block's fields as the kernel's termios flags.
#include "platform/core/SystemError.h"
#include "platform/serial/LinuxLineSettings.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace serial;
using namespace serial::linux_line;

namespace {

// One setter applied to a termios. Mask picks the bits it owns, and Flags gives the expected bits
// under that mask, or nullopt when the setter must fail.
struct FieldCase {
    const char* Name;
    std::function<bool(LineTermios&)> Apply;
    std::uint32_t Mask;
    std::optional<std::uint32_t> Flags; // nullopt: refused
};

// Prints the case name, so gtest reports each row by it.
std::ostream& operator<<(std::ostream& out, const FieldCase& c)
{
    return out << c.Name;
}

class Fields : public testing::TestWithParam<FieldCase> {};

TEST_P(Fields, SetTheirFlagsOrAreRefused)
{
    LineTermios line;
    line.CFlag = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB; // everything the fields clear
    // The last error is zeroed first, so a refusal is seen to set EINVAL itself rather than leave
    // an earlier value.
    SetLastError(0);
    const bool applied = GetParam().Apply(line);
    // A refused field must return false and set EINVAL, and the flags are not checked then.
    if (!GetParam().Flags) {
        EXPECT_FALSE(applied);
        EXPECT_EQ(GetLastError(), EINVAL);
        return;
    }
    ASSERT_TRUE(applied);
    EXPECT_EQ(line.CFlag & GetParam().Mask, *GetParam().Flags);
}

// The bits of CFlag that ApplyParity owns.
constexpr std::uint32_t parityMask = PARENB | PARODD | CMSPAR;

// Byte sizes 5 to 8 map to CS5..CS8. Mark parity is odd plus CMSPAR, and space is even plus
// CMSPAR. 1.5 stop bits is accepted only with 5-bit bytes and set as CSTOPB, while 2 stop bits is
// refused at 5 bits. A rate with its own B constant uses it, any other rate uses BOTHER, and rate
// 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Termios, Fields,
    testing::Values(
        FieldCase{"4 bits", [](LineTermios& l) { return ApplyByteSize(l, 4); }, CSIZE, std::nullopt},
        FieldCase{"5 bits", [](LineTermios& l) { return ApplyByteSize(l, 5); }, CSIZE, CS5},
        FieldCase{"6 bits", [](LineTermios& l) { return ApplyByteSize(l, 6); }, CSIZE, CS6},
        FieldCase{"7 bits", [](LineTermios& l) { return ApplyByteSize(l, 7); }, CSIZE, CS7},
        FieldCase{"8 bits", [](LineTermios& l) { return ApplyByteSize(l, 8); }, CSIZE, CS8},
        FieldCase{"9 bits", [](LineTermios& l) { return ApplyByteSize(l, 9); }, CSIZE, std::nullopt},
        FieldCase{"no parity", [](LineTermios& l) { return ApplyParity(l, NOPARITY, false); }, parityMask, 0},
        FieldCase{"odd", [](LineTermios& l) { return ApplyParity(l, ODDPARITY, false); }, parityMask, PARENB | PARODD},
        FieldCase{"even", [](LineTermios& l) { return ApplyParity(l, EVENPARITY, false); }, parityMask, PARENB},
        FieldCase{"mark", [](LineTermios& l) { return ApplyParity(l, MARKPARITY, false); }, parityMask,
                  PARENB | PARODD | CMSPAR},
        FieldCase{"space", [](LineTermios& l) { return ApplyParity(l, SPACEPARITY, false); }, parityMask,
                  PARENB | CMSPAR},
        FieldCase{"parity 5", [](LineTermios& l) { return ApplyParity(l, 5, false); }, parityMask, std::nullopt},
        FieldCase{"1 stop bit", [](LineTermios& l) { return ApplyStopBits(l, ONESTOPBIT, 8); }, CSTOPB, 0},
        FieldCase{"2 stop bits", [](LineTermios& l) { return ApplyStopBits(l, TWOSTOPBITS, 8); }, CSTOPB, CSTOPB},
        FieldCase{"1.5 stop bits at 5 bits", [](LineTermios& l) { return ApplyStopBits(l, ONE5STOPBITS, 5); }, CSTOPB,
                  CSTOPB},
        FieldCase{"1.5 stop bits at 8 bits", [](LineTermios& l) { return ApplyStopBits(l, ONE5STOPBITS, 8); }, CSTOPB,
                  std::nullopt},
        FieldCase{"2 stop bits at 5 bits", [](LineTermios& l) { return ApplyStopBits(l, TWOSTOPBITS, 5); }, CSTOPB,
                  std::nullopt},
        FieldCase{"stop bits 3", [](LineTermios& l) { return ApplyStopBits(l, 3, 8); }, CSTOPB, std::nullopt},
        FieldCase{"standard rate", [](LineTermios& l) { return ApplySpeed(l, 115200); }, CBAUD, B115200},
        FieldCase{"any other rate", [](LineTermios& l) { return ApplySpeed(l, 250000); }, CBAUD, BOTHER},
        FieldCase{"rate 0", [](LineTermios& l) { return ApplySpeed(l, 0); }, CBAUD, std::nullopt}));

// Input parity checking is a separate ApplyParity argument: true sets INPCK in IFlag and false
// clears it.
TEST(LineTermios, ParityCheckingIsInpck)
{
    LineTermios line;
    ASSERT_TRUE(ApplyParity(line, EVENPARITY, true));
    EXPECT_TRUE(line.IFlag & INPCK);
    ASSERT_TRUE(ApplyParity(line, EVENPARITY, false));
    EXPECT_FALSE(line.IFlag & INPCK);
}

TEST(LineTermios, EveryFrameDescribesItselfBack)
{
    // Round-trips every byte size from 5 to 8, every parity, and both stop settings allowed at
    // that size, at the non-standard rate 31250 with fOutX and fParity set. Describe must give
    // each value back.
    for (std::uint8_t size = 5; size <= 8; ++size) {
        for (std::uint8_t parity = NOPARITY; parity <= SPACEPARITY; ++parity) {
            for (std::uint8_t stop : {ONESTOPBIT, size == 5 ? ONE5STOPBITS : TWOSTOPBITS}) {
                DeviceControlBlock block = DefaultDeviceControlBlock();
                block.ByteSize = size;
                block.Parity = parity;
                block.StopBits = stop;
                block.BaudRate = 31250;
                block.Flags |= fOutX | fParity;
                LineTermios line;
                ASSERT_TRUE(Apply(line, block));
                DeviceControlBlock described;
                Describe(line, described);
                EXPECT_EQ(described.ByteSize, size);
                EXPECT_EQ(described.Parity, parity);
                EXPECT_EQ(described.StopBits, stop);
                EXPECT_EQ(described.BaudRate, 31250u);
                EXPECT_TRUE(described.Flags & fOutX);
                EXPECT_TRUE(described.Flags & fParity);
            }
        }
    }
}

// ApplyRawMode clears all of IFlag, plus OPOST and the canonical, echo, signal and extended local
// modes, and sets CREAD and CLOCAL.
TEST(LineTermios, RawModeLeavesBytesAlone)
{
    LineTermios line;
    line.IFlag = ICRNL | INLCR | IGNCR | ISTRIP | BRKINT;
    line.OFlag = OPOST;
    line.LFlag = ICANON | ECHO | ISIG | IEXTEN;
    ApplyRawMode(line);
    EXPECT_EQ(line.IFlag, 0u);
    EXPECT_EQ(line.OFlag & OPOST, 0u);
    EXPECT_EQ(line.LFlag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_TRUE(line.CFlag & CREAD);
    EXPECT_TRUE(line.CFlag & CLOCAL);
}

} // namespace

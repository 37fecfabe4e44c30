/*
 * Translates the device control block into Linux line settings and back. ReadTermios and
 * WriteTermios copy between the driver's termios2 and LineTermios; the Apply functions change only
 * a LineTermios, so a caller reads the settings, applies the block and writes them back. Apply
 * runs raw mode and flow control first, which cannot fail, then the four checked fields, stopping
 * at the first one refused. Describe reverses the mapping into a block whose other fields it
 * keeps.
 */
#include "LinuxLineSettings.h"

#include "platform/core/SystemError.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

// The kernel's own definitions: termios2 with BOTHER for any bit rate.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace serial::linux_line {
namespace {

// Rates with a B constant of their own are set with it, so that any tool reading the
// settings sees the familiar value; all others go through BOTHER.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 30> standardRates{{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}}};

// Line keeps whatever fields were already applied before the refusal; Apply's caller must not
// write it then.
bool Refuse()
{
    SetLastError(EINVAL);
    return false;
}

} // namespace

bool ReadTermios(int Fd, LineTermios& Result)
{
    termios2 kernel{};
    if (ioctl(Fd, TCGETS2, &kernel) != 0) {
        SetLastError(errno);
        return false;
    }
    Result.IFlag = kernel.c_iflag;
    Result.OFlag = kernel.c_oflag;
    Result.CFlag = kernel.c_cflag;
    Result.LFlag = kernel.c_lflag;
    Result.Speed = kernel.c_ospeed;
    Result.Start = kernel.c_cc[VSTART];
    Result.Stop = kernel.c_cc[VSTOP];
    return true;
}

bool WriteTermios(int Fd, const LineTermios& Value)
{
    termios2 kernel{};
    // Read first, so every setting that LineTermios does not carry (the other control characters)
    // keeps the driver's value.
    if (ioctl(Fd, TCGETS2, &kernel) != 0) {
        SetLastError(errno);
        return false;
    }
    kernel.c_iflag = Value.IFlag;
    kernel.c_oflag = Value.OFlag;
    kernel.c_cflag = Value.CFlag;
    kernel.c_lflag = Value.LFlag;
    kernel.c_ispeed = Value.Speed;
    kernel.c_ospeed = Value.Speed;
    kernel.c_cc[VSTART] = Value.Start;
    kernel.c_cc[VSTOP] = Value.Stop;
    // With VMIN and VTIME 0 a read returns at once with whatever is waiting, even nothing,
    // whatever Value holds.
    kernel.c_cc[VMIN] = 0;
    kernel.c_cc[VTIME] = 0;
    if (ioctl(Fd, TCSETS2, &kernel) != 0) {
        SetLastError(errno);
        return false;
    }
    return true;
}

bool ApplySpeed(LineTermios& Line, std::uint32_t BaudRate)
{
    // Rate 0 would mean "hang up" to the kernel; as a line speed it is refused.
    if (BaudRate == 0)
        return Refuse();
    // Example: 9600 finds B9600; 250000 finds nothing and stays BOTHER, with the rate itself in
    // Speed.
    std::uint32_t code = BOTHER;
    for (const auto& [rate, constant] : standardRates) {
        if (rate == BaudRate)
            code = constant;
    }
    // The input rate bits, kept shifted by IBSHIFT, are cleared too, so no stale input code is
    // left beside the new one.
    Line.CFlag = (Line.CFlag & ~(CBAUD | (CBAUD << IBSHIFT))) | code;
    Line.Speed = BaudRate;
    return true;
}

bool ApplyByteSize(LineTermios& Line, std::uint8_t ByteSize)
{
    static constexpr std::uint32_t sizes[] = {CS5, CS6, CS7, CS8};
    if (ByteSize < 5 || ByteSize > 8)
        return Refuse();
    // Example: ByteSize 7 takes sizes[2], CS7.
    Line.CFlag = (Line.CFlag & ~CSIZE) | sizes[ByteSize - 5];
    return true;
}

bool ApplyParity(LineTermios& Line, std::uint8_t Parity, bool CheckParity)
{
    // Indexed by the parity code, which runs none, odd, even, mark, space from 0 to 4; with CMSPAR
    // the parity bit is fixed, PARODD making it mark and its absence space.
    static constexpr std::uint32_t modes[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD, PARENB | CMSPAR};
    if (Parity > SPACEPARITY)
        return Refuse();
    Line.CFlag = (Line.CFlag & ~(PARENB | PARODD | CMSPAR)) | modes[Parity];
    // With INPCK on and IGNPAR and PARMRK off, a byte with a parity error is read as a null byte.
    Line.IFlag &= ~(INPCK | IGNPAR | PARMRK);
    if (CheckParity)
        Line.IFlag |= INPCK;
    return true;
}

bool ApplyStopBits(LineTermios& Line, std::uint8_t StopBits, std::uint8_t ByteSize)
{
    // A UART sends "two" stop bits as one and a half with 5 data bits: so 1.5 exists
    // only there, and 2 only with 6 to 8 data bits.
    const bool fiveBits = ByteSize == 5;
    // Example: 1.5 stop bits with 8 data bits is refused, and so are two with 5.
    if (StopBits == ONESTOPBIT)
        Line.CFlag &= ~CSTOPB;
    else if ((StopBits == ONE5STOPBITS && fiveBits) || (StopBits == TWOSTOPBITS && !fiveBits))
        Line.CFlag |= CSTOPB;
    else
        return Refuse();
    return true;
}

void ApplyFlowControl(LineTermios& Line, const DeviceControlBlock& Block)
{
    // IXANY is cleared, so only the Xon character restarts output.
    Line.IFlag &= ~(IXON | IXOFF | IXANY);
    if (Block.Flags & fOutX)
        Line.IFlag |= IXON;
    if (Block.Flags & fInX)
        Line.IFlag |= IXOFF;
    // The characters are set even when Xon/Xoff is off.
    Line.Start = static_cast<std::uint8_t>(Block.XonChar);
    Line.Stop = static_cast<std::uint8_t>(Block.XoffChar);
    // Linux couples CTS output flow and the RTS handshake in one flag.
    const bool rtsHandshake = (Block.Flags & fRtsControlMask) == RTS_CONTROL_HANDSHAKE;
    if ((Block.Flags & fOutxCtsFlow) || rtsHandshake)
        Line.CFlag |= CRTSCTS;
    else
        Line.CFlag &= ~CRTSCTS;
}

void ApplyRawMode(LineTermios& Line)
{
    // ISTRIP cleared keeps the eighth bit; CREAD turns the receiver on and CLOCAL makes the line
    // ignore carrier detect.
    Line.IFlag &= ~(IGNBRK | BRKINT | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
    Line.OFlag &= ~OPOST;
    Line.LFlag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);
    Line.CFlag |= CREAD | CLOCAL;
}

bool Apply(LineTermios& Line, const DeviceControlBlock& Block)
{
    ApplyRawMode(Line);
    ApplyFlowControl(Line, Block);
    // Stop bits are judged against the block's byte size, not against the size already in Line.
    return ApplySpeed(Line, Block.BaudRate) && ApplyByteSize(Line, Block.ByteSize) &&
           ApplyParity(Line, Block.Parity, Block.Flags & fParity) &&
           ApplyStopBits(Line, Block.StopBits, Block.ByteSize);
}

void Describe(const LineTermios& Line, DeviceControlBlock& Block)
{
    // Fields that termios has no place for keep what Block held on entry.
    Block.BaudRate = Line.Speed;
    static constexpr std::uint32_t sizes[] = {CS5, CS6, CS7, CS8};
    // CSIZE always holds one of the four sizes, so ByteSize is always set.
    for (std::uint8_t i = 0; i < 4; ++i) {
        if ((Line.CFlag & CSIZE) == sizes[i])
            Block.ByteSize = static_cast<std::uint8_t>(5 + i);
    }
    if (!(Line.CFlag & PARENB))
        Block.Parity = NOPARITY;
    else if (Line.CFlag & CMSPAR)
        Block.Parity = (Line.CFlag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        Block.Parity = (Line.CFlag & PARODD) ? ODDPARITY : EVENPARITY;
    // CSTOPB with 5 data bits reads back as 1.5, mirroring ApplyStopBits.
    if (!(Line.CFlag & CSTOPB))
        Block.StopBits = ONESTOPBIT;
    else
        Block.StopBits = Block.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    auto setFlag = [&](std::uint32_t Flag, bool On) { Block.Flags = On ? (Block.Flags | Flag) : (Block.Flags & ~Flag); };
    setFlag(fBinary, true);
    setFlag(fParity, Line.IFlag & INPCK);
    setFlag(fOutX, Line.IFlag & IXON);
    // CRTSCTS cannot tell CTS flow from the RTS handshake. With it on and the handshake asked,
    // fOutxCtsFlow is left as the block had it; with it off, the handshake becomes
    // RTS_CONTROL_ENABLE, since RTS is no longer driven by the kernel.
    const bool rtsHandshake = (Block.Flags & fRtsControlMask) == RTS_CONTROL_HANDSHAKE;
    if (!(Line.CFlag & CRTSCTS)) {
        setFlag(fOutxCtsFlow, false);
        if (rtsHandshake)
            Block.Flags = (Block.Flags & ~fRtsControlMask) | RTS_CONTROL_ENABLE;
    } else if (!rtsHandshake) {
        setFlag(fOutxCtsFlow, true);
    }
    setFlag(fInX, Line.IFlag & IXOFF);
    Block.XonChar = static_cast<char>(Line.Start);
    Block.XoffChar = static_cast<char>(Line.Stop);
}

bool HardwareFlow(const LineTermios& Line)
{
    // True when CRTSCTS is set, whether it came from CTS output flow or the RTS handshake.
    return Line.CFlag & CRTSCTS;
}

} // namespace serial::linux_line

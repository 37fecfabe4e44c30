#pragma once

#include <cstdint>

namespace serial {

// A device's whole line configuration in one record, written and read as a whole.
// The layout and flag bits are those of the classic serial API that the engine's
// settings are defined in; the Linux backend turns it into termios and modem lines.
struct DeviceControlBlock {
    std::uint32_t DCBlength = sizeof(DeviceControlBlock);
    std::uint32_t BaudRate = 0;       // bits per second
    std::uint32_t Flags = 0;          // the f... bits below
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 8;        // 5 .. 8 on Linux
    std::uint8_t Parity = 0;          // NOPARITY .. SPACEPARITY
    std::uint8_t StopBits = 0;        // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;
};

inline constexpr std::uint32_t fBinary = 0x0001;
inline constexpr std::uint32_t fParity = 0x0002;
inline constexpr std::uint32_t fOutxCtsFlow = 0x0004;
inline constexpr std::uint32_t fOutxDsrFlow = 0x0008;
inline constexpr std::uint32_t fDtrControlMask = 0x0030;
inline constexpr std::uint32_t fDsrSensitivity = 0x0040;
inline constexpr std::uint32_t fTXContinueOnXoff = 0x0080;
inline constexpr std::uint32_t fOutX = 0x0100;
inline constexpr std::uint32_t fInX = 0x0200;
inline constexpr std::uint32_t fErrorChar = 0x0400;
inline constexpr std::uint32_t fNull = 0x0800;
inline constexpr std::uint32_t fRtsControlMask = 0x3000;
inline constexpr std::uint32_t fAbortOnError = 0x4000;

// Values of the two-bit DTR and RTS control fields, in place.
inline constexpr std::uint32_t DTR_CONTROL_DISABLE = 0x0000;
inline constexpr std::uint32_t DTR_CONTROL_ENABLE = 0x0010;
inline constexpr std::uint32_t DTR_CONTROL_HANDSHAKE = 0x0020;
inline constexpr std::uint32_t RTS_CONTROL_DISABLE = 0x0000;
inline constexpr std::uint32_t RTS_CONTROL_ENABLE = 0x1000;
inline constexpr std::uint32_t RTS_CONTROL_HANDSHAKE = 0x2000;
inline constexpr std::uint32_t RTS_CONTROL_TOGGLE = 0x3000;

inline constexpr std::uint8_t NOPARITY = 0;
inline constexpr std::uint8_t ODDPARITY = 1;
inline constexpr std::uint8_t EVENPARITY = 2;
inline constexpr std::uint8_t MARKPARITY = 3;
inline constexpr std::uint8_t SPACEPARITY = 4;

inline constexpr std::uint8_t ONESTOPBIT = 0;
inline constexpr std::uint8_t ONE5STOPBITS = 1;
inline constexpr std::uint8_t TWOSTOPBITS = 2;

// What a device can do, as the engine's Properties query reports it.
struct CommProperties {
    std::uint16_t wPacketLength = 0;
    std::uint16_t wPacketVersion = 0;
    std::uint32_t dwServiceMask = 0;
    std::uint32_t dwReserved1 = 0;
    std::uint32_t dwMaxTxQueue = 0;
    std::uint32_t dwMaxRxQueue = 0;
    std::uint32_t dwMaxBaud = 0;
    std::uint32_t dwProvSubType = 0;
    std::uint32_t dwProvCapabilities = 0;
    std::uint32_t dwSettableParams = 0;
    std::uint32_t dwSettableBaud = 0;
    std::uint16_t wSettableData = 0;
    std::uint16_t wSettableStopParity = 0;
    std::uint32_t dwCurrentTxQueue = 0;
    std::uint32_t dwCurrentRxQueue = 0;
    std::uint32_t dwProvSpec1 = 0;
    std::uint32_t dwProvSpec2 = 0;
};

inline constexpr std::uint32_t SP_SERIALCOMM = 0x00000001;
inline constexpr std::uint32_t PST_RS232 = 0x00000001;
inline constexpr std::uint32_t BAUD_USER = 0x10000000;
inline constexpr std::uint32_t PCF_DTRDSR = 0x0001;
inline constexpr std::uint32_t PCF_RTSCTS = 0x0002;
inline constexpr std::uint32_t PCF_RLSD = 0x0004;
inline constexpr std::uint32_t PCF_PARITY_CHECK = 0x0008;
inline constexpr std::uint32_t PCF_XONXOFF = 0x0010;
inline constexpr std::uint32_t PCF_SETXCHAR = 0x0020;
inline constexpr std::uint32_t PCF_TOTALTIMEOUTS = 0x0040;
inline constexpr std::uint32_t PCF_INTTIMEOUTS = 0x0080;
inline constexpr std::uint32_t PCF_SPECIALCHARS = 0x0100;
inline constexpr std::uint32_t PCF_16BITMODE = 0x0200;
inline constexpr std::uint32_t SP_PARITY = 0x0001;
inline constexpr std::uint32_t SP_BAUD = 0x0002;
inline constexpr std::uint32_t SP_DATABITS = 0x0004;
inline constexpr std::uint32_t SP_STOPBITS = 0x0008;
inline constexpr std::uint32_t SP_HANDSHAKING = 0x0010;
inline constexpr std::uint32_t SP_PARITY_CHECK = 0x0020;
inline constexpr std::uint32_t SP_RLSD = 0x0040;
inline constexpr std::uint16_t DATABITS_5 = 0x0001;
inline constexpr std::uint16_t DATABITS_6 = 0x0002;
inline constexpr std::uint16_t DATABITS_7 = 0x0004;
inline constexpr std::uint16_t DATABITS_8 = 0x0008;
inline constexpr std::uint16_t STOPBITS_10 = 0x0001;
inline constexpr std::uint16_t STOPBITS_15 = 0x0002;
inline constexpr std::uint16_t STOPBITS_20 = 0x0004;
inline constexpr std::uint16_t PARITY_NONE = 0x0100;
inline constexpr std::uint16_t PARITY_ODD = 0x0200;
inline constexpr std::uint16_t PARITY_EVEN = 0x0400;
inline constexpr std::uint16_t PARITY_MARK = 0x0800;
inline constexpr std::uint16_t PARITY_SPACE = 0x1000;

// The configuration a device has before anyone sets it: Linux's 9600 8N1 without
// flow control, with DTR and RTS raised as opening raises them.
DeviceControlBlock DefaultDeviceControlBlock();

} // namespace serial

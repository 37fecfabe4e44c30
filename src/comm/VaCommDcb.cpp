/*
 * Translates between the port's settings and a device control block. Each table maps a setting's
 * ordinal to its device value. WriteDCB overwrites the current block with the settings and sets
 * it. ReadDCB maps a block back, using a default when a value has no member. The file also covers
 * the line escapes, modem lines, hold flags and device properties.
 */
#include "VaComm.h"

#include "VaCommMessages.h"
#include "platform/core/SystemError.h"
#include "platform/serial/DeviceControlBlock.h"
#include "platform/serial/SerialConstants.h"

#include <cerrno>

using namespace serial;

namespace {

// Device values of the settings, in member order.
constexpr std::uint32_t baudRates[] = {0,    110,   300,   600,   1200,  2400,   4800,   9600,
                                       14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr std::uint8_t parities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
constexpr std::uint8_t byteSizes[] = {4, 5, 6, 7, 8};
constexpr std::uint8_t stopBits[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
constexpr std::uint32_t dtrControls[] = {DTR_CONTROL_DISABLE, DTR_CONTROL_ENABLE, DTR_CONTROL_HANDSHAKE};
constexpr std::uint32_t rtsControls[] = {RTS_CONTROL_DISABLE, RTS_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE,
                                         RTS_CONTROL_TOGGLE};
// The loops below index this table by the option value itself, so coErrorChar through
// coParityCheck must be 0 to 2, in this order.
constexpr std::uint32_t optionFlags[] = {fErrorChar, fNull, fParity};
// Indexed by Index - 1, so ModemLine expects Index from 1 to 4.
constexpr std::uint32_t modemMasks[] = {MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON};

// The member whose device value is Value, or Default.
template <typename Enum, typename T, std::size_t N>
Enum MemberOf(const T (&Table)[N], T Value, Enum Default)
{
    // The first match wins. For example, BaudRate 9600 gives member 7, and 250000 matches nothing
    // and gives Default.
    for (std::size_t i = 0; i < N; ++i) {
        if (Table[i] == Value)
            return static_cast<Enum>(i);
    }
    return Default;
}

} // namespace

void TVaCustomComm::RewriteDCB()
{
    // Does the same as WriteDCB, and also tells the display about the change.
    if (!Active() || !FUpdateDCB)
        return;
    WriteDCB();
    DisplaySettingsChanged();
}

void TVaCustomComm::WriteDCB()
{
    // Settings reach the device only while it is open and FUpdateDCB is set.
    if (!Active() || !FUpdateDCB)
        return;
    // A rate of 0 or below is no rate: every device refuses it, before its bits can
    // reach one as a huge unsigned rate.
    if (FBaudrate == brUser && FUserBaudrate <= 0) {
        SetLastError(EINVAL);
        RaiseCommError(CommMessage::WriteDcb);
    }
    DeviceControlBlock dcb;
    // Only what the block holds beyond the settings (the reserved words) survives.
    FHandle->GetState(dcb);
    // A user rate is written as is, for example 250000. Otherwise the table gives the rate, for
    // example member 7 gives 9600.
    dcb.BaudRate = FBaudrate == brUser ? static_cast<std::uint32_t>(FUserBaudrate) : baudRates[FBaudrate];
    dcb.Parity = parities[FParity];
    dcb.StopBits = stopBits[FStopbits];
    dcb.ByteSize = byteSizes[FDatabits];
    dcb.XonChar = FEventChars->XonChar();
    dcb.XoffChar = FEventChars->XoffChar();
    dcb.ErrorChar = FEventChars->ErrorChar();
    dcb.EofChar = FEventChars->EofChar();
    dcb.EvtChar = FEventChars->EventChar();
    dcb.XonLim = static_cast<std::uint16_t>(FBuffers->XonLimit());
    dcb.XoffLim = static_cast<std::uint16_t>(FBuffers->XoffLimit());

    const TVaFlowControl& flow = *FFlowControl;
    // Binary mode is always set. Every other flag is rebuilt from the settings, so flags read back
    // from the device are dropped.
    std::uint32_t flags = fBinary;
    flags |= flow.OutCtsFlow() ? fOutxCtsFlow : 0;
    flags |= flow.OutDsrFlow() ? fOutxDsrFlow : 0;
    flags |= flow.XonXoffOut() ? fOutX : 0;
    flags |= flow.XonXoffIn() ? fInX : 0;
    flags |= flow.DsrSensitivity() ? fDsrSensitivity : 0;
    flags |= flow.TxContinueOnXoff() ? fTXContinueOnXoff : 0;
    // The DTR and RTS table values already sit at their bit positions, so they are ORed straight
    // in.
    flags |= dtrControls[flow.ControlDtr()] | rtsControls[flow.ControlRts()];
    for (int option = coErrorChar; option <= coParityCheck; ++option) {
        if (FOptions.Contains(static_cast<TVaCommOption>(option)))
            flags |= optionFlags[option];
    }
    dcb.Flags = flags;
    CheckCommResult(FHandle->SetState(dcb), CommMessage::WriteDcb);
}

void TVaCustomComm::ReadDCB(const DeviceControlBlock& DCB)
{
    FBaudrate = MemberOf(baudRates, DCB.BaudRate, brUser);
    // A rate outside the table is kept raw. For example, 250000 gives brUser with FUserBaudrate
    // 250000, and 9600 gives its member with FUserBaudrate 0.
    FUserBaudrate = FBaudrate == brUser ? static_cast<std::int32_t>(DCB.BaudRate) : 0;
    FParity = MemberOf(parities, DCB.Parity, paNone);
    FDatabits = MemberOf(byteSizes, DCB.ByteSize, db8);
    FStopbits = MemberOf(stopBits, DCB.StopBits, sb1);

    // Through the setters, so that each change reaches an open device as usual.
    const std::uint32_t dtr = DCB.Flags & fDtrControlMask;
    // Any DTR value other than disable or enable becomes handshake. An unknown RTS value falls
    // back to rtsDisabled.
    FFlowControl->SetControlDtr(dtr == DTR_CONTROL_DISABLE  ? dtrDisabled
                                : dtr == DTR_CONTROL_ENABLE ? dtrEnabled
                                                            : dtrHandshake);
    FFlowControl->SetControlRts(MemberOf(rtsControls, DCB.Flags & fRtsControlMask, rtsDisabled));
    FFlowControl->SetOutCtsFlow(DCB.Flags & fOutxCtsFlow);
    FFlowControl->SetOutDsrFlow(DCB.Flags & fOutxDsrFlow);
    FFlowControl->SetXonXoffOut(DCB.Flags & fOutX);
    FFlowControl->SetXonXoffIn(DCB.Flags & fInX);
    FFlowControl->SetDsrSensitivity(DCB.Flags & fDsrSensitivity);
    FFlowControl->SetTxContinueOnXoff(DCB.Flags & fTXContinueOnXoff);

    FEventChars->SetXonChar(DCB.XonChar);
    FEventChars->SetXoffChar(DCB.XoffChar);
    FEventChars->SetErrorChar(DCB.ErrorChar);
    FEventChars->SetEventChar(DCB.EvtChar);
    FEventChars->SetEofChar(DCB.EofChar);

    FBuffers->SetXonLimit(DCB.XonLim);
    FBuffers->SetXoffLimit(DCB.XoffLim);

    // Options are rebuilt from the flags alone, so earlier options do not survive.
    FOptions = TVaCommOptions();
    for (int option = coErrorChar; option <= coParityCheck; ++option) {
        if (DCB.Flags & optionFlags[option])
            FOptions.Include(static_cast<TVaCommOption>(option));
    }
}

void TVaCustomComm::ResetPortParameters()
{
    DeviceControlBlock dcb;
    if (!GetDefaultConfig(GetDevicePath(), dcb))
        throw EVaCommError(CommMessage::DefaultParameters);
    ReadDCB(dcb);
}

void TVaCustomComm::SetDTR(bool Value)
{
    if (FFlowControl->ControlDtr() == dtrHandshake)
        throw EVaCommError(CommMessage::DtrHandshake);
    EscapeComm(Value ? SETDTR : CLRDTR);
}

void TVaCustomComm::SetRTS(bool Value)
{
    if (FFlowControl->ControlRts() == rtsHandshake || FFlowControl->ControlRts() == rtsToggle)
        throw EVaCommError(CommMessage::RtsHandshake);
    EscapeComm(Value ? SETRTS : CLRRTS);
}

void TVaCustomComm::SetBreak(bool Value)
{
    EscapeComm(Value ? SETBREAK : CLRBREAK);
}

void TVaCustomComm::SetXon(bool Value)
{
    EscapeComm(Value ? SETXON : SETXOFF);
}

void TVaCustomComm::ResetDev()
{
    EscapeComm(RESETDEV);
}

bool TVaCustomComm::ModemLine(int Index)
{
    std::uint32_t status = 0;
    // On a closed port the status stays 0, so every line reads false.
    if (Active())
        CheckCommResult(FHandle->GetModemStatus(status), CommMessage::ModemState);
    return (status & modemMasks[Index - 1]) != 0;
}

bool TVaCustomComm::HoldFlag(int Index)
{
    TVaCommStatus status;
    GetStatus(status);
    // The flag is bit Index - 1, so Index 1 reads bit 0.
    return (status.Stat.Flags >> (Index - 1)) & 1u;
}

CommProperties TVaCustomComm::Properties()
{
    // Cleared before the check, so a closed port leaves FProperties zeroed.
    FProperties = CommProperties();
    if (!Active())
        RaiseCommError(CommMessage::PortClosed);
    CheckCommResult(FHandle->GetProperties(FProperties), CommMessage::ReadProperties);
    return FProperties;
}

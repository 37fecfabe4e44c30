/*
 * Provides the emulation base's default operations, each raising EAbstractError, and its link to a
 * terminal, which Notification clears when that terminal is removed. The TTY emulation passes each
 * received block to the terminal's AddControlBytes in the terminal's current colours, and writes
 * each typed character to the terminal.
 */
#include "VaTerminalEmulation.h"

#include "VaTerminal.h"
#include "platform/core/CodePage.h"
#include "platform/core/Exceptions.h"

void IVaTerminalEmulation::DataArrived(PVaData, int)
{
    // A call to any operation an emulation does not override ends here.
    throw EAbstractError();
}

void IVaTerminalEmulation::KeyDown(std::uint16_t&, TShiftState)
{
    throw EAbstractError();
}

void IVaTerminalEmulation::KeyPress(char16_t&)
{
    throw EAbstractError();
}

void IVaTerminalEmulation::KeyUp(std::uint16_t&, TShiftState)
{
    throw EAbstractError();
}

void IVaTerminalEmulation::SetTerminal(TVaTerminal* Value)
{
    FTerminal = Value;
    // Registering with FreeNotification makes the terminal's removal reach Notification below,
    // which then clears FTerminal.
    if (Value)
        Value->FreeNotification(this);
}

void IVaTerminalEmulation::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FTerminal))
        FTerminal = nullptr;
    TComponent::Notification(AComponent, Operation);
}

void TVaTTYEmulation::DataArrived(PVaData Data, int Count)
{
    if (Count <= 0)
        return;
    // The LF that completes a CR at the end of the previous block is not a line of its own.
    const int skip = (FLastChar == '\r' && Data[0] == '\n') ? 1 : 0;
    // For example, the block "abc\r" followed by "\nxy" passes "xy" on the second call. A block
    // made only of that LF passes zero bytes and leaves FLastChar at LF.
    FLastChar = Data[Count - 1];
    if (FTerminal)
        FTerminal->AddControlBytes(std::string_view(Data + skip, static_cast<std::size_t>(Count - skip)),
                                   FTerminal->Font().Color(), FTerminal->Color());
}

// These empty overrides keep the base's abstract error from being raised for key events.
void TVaTTYEmulation::KeyDown(std::uint16_t&, TShiftState) {}

void TVaTTYEmulation::KeyPress(char16_t& Key)
{
    if (!FTerminal)
        return;
    if (Key == u'\r')
        FTerminal->WriteText("\r\n");
    else
        FTerminal->WriteChar(codepage::NarrowChar(Key));
}

void TVaTTYEmulation::KeyUp(std::uint16_t&, TShiftState) {}

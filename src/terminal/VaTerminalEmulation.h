#pragma once

#include "comm/VaCommTypes.h"
#include "platform/core/Classes.h"
#include "platform/gui/Input.h"

#include <cstdint>

class TVaTerminal;

// What turns received bytes into text for a terminal and typed keys into bytes for
// its port. The four operations are each emulation's own; the base raises the
// abstract-method error for any that an emulation leaves out.
class IVaTerminalEmulation : public TComponent {
public:
    explicit IVaTerminalEmulation(TComponent* AOwner) : TComponent(AOwner) {}

    virtual void DataArrived(PVaData Data, int Count);
    virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);

    // Attaches the emulation to a terminal, whose destruction it then hears of.
    void SetTerminal(TVaTerminal* Value);
    TVaTerminal* Terminal() const noexcept { return FTerminal; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TVaTerminal* FTerminal = nullptr;
};

// Plain TTY: received bytes are shown as text (BS, TAB, CR and LF interpreted; a CR LF
// pair split between two blocks makes one new line) and every typed character is sent
// as one byte, Enter as CR LF.
class TVaTTYEmulation : public IVaTerminalEmulation {
public:
    explicit TVaTTYEmulation(TComponent* AOwner) : IVaTerminalEmulation(AOwner) {}

    void DataArrived(PVaData Data, int Count) override;
    void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void KeyUp(std::uint16_t& Key, TShiftState Shift) override;

    char LastChar() const noexcept { return FLastChar; }

private:
    char FLastChar = ' ';
};

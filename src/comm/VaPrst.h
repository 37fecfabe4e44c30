/*
 * Keeps the flow-control, special-character and buffer settings of a port in three TVaPersistent
 * objects, each read through const getters and written through setters that report edits by
 * calling the inherited Changed. TVaFlowControl and TVaBuffers route their setters through a
 * private Set that compares first, so rewriting a current value reports nothing. TVaEventChars
 * funnels every setter into SetChar by index, and the buffer time-outs skip reporting altogether.
 * Each class also overrides Assign from TPersistent.
 */
#pragma once

#include "VaClasses.h"

#include <cstdint>

using TVaIntW = std::uint32_t;

// The dialog's flow group writes only dtrDisabled and dtrEnabled, and shows dtrHandshake as
// "None"; the same holds for the RTS modes below.
enum TVaControlDtr { dtrDisabled, dtrEnabled, dtrHandshake };
enum TVaControlRts { rtsDisabled, rtsEnabled, rtsHandshake, rtsToggle };

// Handshaking and line-control settings of a port.
class TVaFlowControl : public TVaPersistent {
public:
    void Assign(const TPersistent* Source) override;

    bool OutCtsFlow() const noexcept { return FOutCtsFlow; }
    bool OutDsrFlow() const noexcept { return FOutDsrFlow; }
    TVaControlDtr ControlDtr() const noexcept { return FControlDtr; }
    TVaControlRts ControlRts() const noexcept { return FControlRts; }
    bool XonXoffOut() const noexcept { return FXonXoffOut; }
    bool XonXoffIn() const noexcept { return FXonXoffIn; }
    bool DsrSensitivity() const noexcept { return FDsrSensitivity; }
    bool TxContinueOnXoff() const noexcept { return FTxContinueOnXoff; }

    // Each setter notifies only when the value changes.
    void SetOutCtsFlow(bool Value) { Set(FOutCtsFlow, Value); }
    void SetOutDsrFlow(bool Value) { Set(FOutDsrFlow, Value); }
    void SetControlDtr(TVaControlDtr Value) { Set(FControlDtr, Value); }
    void SetControlRts(TVaControlRts Value) { Set(FControlRts, Value); }
    void SetXonXoffOut(bool Value) { Set(FXonXoffOut, Value); }
    void SetXonXoffIn(bool Value) { Set(FXonXoffIn, Value); }
    void SetDsrSensitivity(bool Value) { Set(FDsrSensitivity, Value); }
    void SetTxContinueOnXoff(bool Value) { Set(FTxContinueOnXoff, Value); }

private:
    // T is deduced from both arguments, so Value must have the field's exact type; the enum
    // setters pass their enum, not an int.
    template <typename T>
    void Set(T& Field, T Value)
    {
        if (Field == Value)
            return;
        // The field is stored before Changed runs, so anything Changed reaches already reads the
        // new value through the getters.
        Field = Value;
        Changed();
    }

    // Every flag starts off and both lines start disabled, so a fresh object has every handshake
    // and Xon/Xoff option off.
    bool FOutCtsFlow = false;
    bool FOutDsrFlow = false;
    TVaControlDtr FControlDtr = dtrDisabled;
    TVaControlRts FControlRts = rtsDisabled;
    bool FXonXoffOut = false;
    bool FXonXoffIn = false;
    bool FDsrSensitivity = false;
    bool FTxContinueOnXoff = false;
};

// The special characters of a port. Setting one always notifies, also with the value
// it already has.
class TVaEventChars : public TVaPersistent {
public:
    void Assign(const TPersistent* Source) override;

    char XonChar() const noexcept { return FXonChar; }
    char XoffChar() const noexcept { return FXoffChar; }
    char ErrorChar() const noexcept { return FErrorChar; }
    char EventChar() const noexcept { return FEventChar; }
    char EofChar() const noexcept { return FEofChar; }

    // Each setter hard-codes its slot index, which must match the table SetChar uses.
    void SetXonChar(char Value) { SetChar(1, Value); }
    void SetXoffChar(char Value) { SetChar(2, Value); }
    void SetErrorChar(char Value) { SetChar(3, Value); }
    void SetEventChar(char Value) { SetChar(4, Value); }
    void SetEofChar(char Value) { SetChar(5, Value); }

    // The shared setter: Index 1 Xon, 2 Xoff, 3 error, 4 event, 5 end of file; any
    // other index stores nothing and still notifies.
    void SetChar(int Index, char Value);

private:
    char FXonChar = 17;
    char FXoffChar = 19;
    char FErrorChar = 0;
    char FEventChar = 0;
    char FEofChar = 0;
};

// Queue sizes, time-outs and flow-control limits of a port.
class TVaBuffers : public TVaPersistent {
public:
    void Assign(const TPersistent* Source) override;

    TVaIntW ReadSize() const noexcept { return FReadSize; }
    TVaIntW WriteSize() const noexcept { return FWriteSize; }
    TVaIntW ReadTimeout() const noexcept { return FReadTimeout; }
    TVaIntW WriteTimeout() const noexcept { return FWriteTimeout; }
    TVaIntW XonLimit() const noexcept { return FXonLimit; }
    TVaIntW XoffLimit() const noexcept { return FXoffLimit; }

    void SetReadSize(TVaIntW Value) { Set(FReadSize, Value); }
    void SetWriteSize(TVaIntW Value) { Set(FWriteSize, Value); }
    // The time-outs bound the engine's own waits and are stored without notice.
    void SetReadTimeout(TVaIntW Value) noexcept { FReadTimeout = Value; }
    void SetWriteTimeout(TVaIntW Value) noexcept { FWriteTimeout = Value; }
    void SetXonLimit(TVaIntW Value) { Set(FXonLimit, Value); }
    void SetXoffLimit(TVaIntW Value) { Set(FXoffLimit, Value); }

private:
    // Not a template like TVaFlowControl's, since every field here is TVaIntW.
    void Set(TVaIntW& Field, TVaIntW Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed();
    }

    // The read queue starts at twice the write queue's size, and the Xon and Xoff limits start
    // equal.
    TVaIntW FReadSize = 4096;
    TVaIntW FWriteSize = 2048;
    TVaIntW FReadTimeout = 1000;
    TVaIntW FWriteTimeout = 1000;
    TVaIntW FXonLimit = 1024;
    TVaIntW FXoffLimit = 1024;
};

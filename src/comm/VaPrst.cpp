/*
 * Copies flow-control settings, event characters and buffer sizes from another object of the same
 * type, so that each copy gives a single change notice. A source of any other type goes to the
 * base class's Assign.
 */
#include "VaPrst.h"

namespace {

// One OnChange for the whole copy, also when a setter raises on the way.
template <typename Copy>
void CopyInOneUpdate(TVaPersistent& Dest, Copy&& Do)
{
    // EndUpdate is paired with BeginUpdate on both paths, so a raising setter leaves the update
    // count as it was before.
    Dest.BeginUpdate();
    try {
        Do();
    } catch (...) {
        Dest.EndUpdate();
        throw;
    }
    Dest.EndUpdate();
}

} // namespace

void TVaFlowControl::Assign(const TPersistent* Source)
{
    const auto* source = dynamic_cast<const TVaFlowControl*>(Source);
    if (!source) {
        TVaPersistent::Assign(Source);
        return;
    }
    // Each value goes through its setter, so every check the setters make applies to the copy.
    CopyInOneUpdate(*this, [&] {
        SetOutCtsFlow(source->OutCtsFlow());
        SetOutDsrFlow(source->OutDsrFlow());
        SetControlDtr(source->ControlDtr());
        SetControlRts(source->ControlRts());
        SetXonXoffOut(source->XonXoffOut());
        SetXonXoffIn(source->XonXoffIn());
        SetDsrSensitivity(source->DsrSensitivity());
        SetTxContinueOnXoff(source->TxContinueOnXoff());
    });
}

void TVaEventChars::Assign(const TPersistent* Source)
{
    const auto* source = dynamic_cast<const TVaEventChars*>(Source);
    if (!source) {
        TVaPersistent::Assign(Source);
        return;
    }
    CopyInOneUpdate(*this, [&] {
        SetXonChar(source->XonChar());
        SetXoffChar(source->XoffChar());
        SetErrorChar(source->ErrorChar());
        SetEventChar(source->EventChar());
        SetEofChar(source->EofChar());
    });
}

void TVaEventChars::SetChar(int Index, char Value)
{
    // Indexes 1 to 5 match the order of the setters used in Assign. Any other index changes
    // nothing but still signals a change.
    switch (Index) {
    case 1: FXonChar = Value; break;
    case 2: FXoffChar = Value; break;
    case 3: FErrorChar = Value; break;
    case 4: FEventChar = Value; break;
    case 5: FEofChar = Value; break;
    default: break;
    }
    Changed();
}

void TVaBuffers::Assign(const TPersistent* Source)
{
    const auto* source = dynamic_cast<const TVaBuffers*>(Source);
    if (!source) {
        TVaPersistent::Assign(Source);
        return;
    }
    CopyInOneUpdate(*this, [&] {
        // The fields are copied directly, without going through setters.
        FReadSize = source->FReadSize;
        FWriteSize = source->FWriteSize;
        FReadTimeout = source->FReadTimeout;
        FWriteTimeout = source->FWriteTimeout;
        FXonLimit = source->FXonLimit;
        FXoffLimit = source->FXoffLimit;
    });
}

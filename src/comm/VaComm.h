#pragma once

#include "VaClasses.h"
#include "VaCommTypes.h"
#include "VaDisplay.h"
#include "VaObjects.h"
#include "VaPrst.h"
#include "VaTypes.h"
#include "platform/core/StringList.h"
#include "platform/core/Thread.h"
#include "platform/serial/SerialDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TVaCommEventThread;
class TVaCommWriteThread;
class TVaDispatcher;

// A serial port: owns one device, its settings, and while open an event thread and a
// write thread. Failures raise EVaCommError; operations on a closed port do nothing.
class TVaCustomComm : public TVaComponent {
public:
    explicit TVaCustomComm(TComponent* AOwner);
    ~TVaCustomComm() override;

    void Loaded() override;

    void Open();
    // Raises "Cannot call WaitFor on own thread" from inside a handler the port runs
    // for its threads (its events, OnDeviceGone, a client's delivery), which that
    // thread waits for; the port stays open. Close from there through a queued call.
    void Close();
    bool Active() const noexcept { return FHandle != nullptr; }
    serial::Device* Handle() const noexcept { return FHandle.get(); }

    void PurgeRead();
    void PurgeWrite();
    void PurgeReadWrite();

    // The formatted DeviceName: the name the device namespace resolves ("COM7").
    std::string GetDevicePath() const;

    // Empties Value and fills it with the names of the system's serial ports: its
    // own devices by their fixed COM numbers, then the device namespace's links.
    // Unsorted; never an error. Works alike on an open or a closed port.
    void GetComPortNames(TStringList* Value) const;

    // Line control. SetDTR and SetRTS refuse while their line is under handshake,
    // also on a closed port; all are silent no-ops on a closed port otherwise.
    void SetDTR(bool Value);
    void SetRTS(bool Value);
    void SetBreak(bool Value);
    void SetXon(bool Value);
    void ResetDev();
    // Loads the device's default configuration into the settings.
    void ResetPortParameters();

    // Modem input lines; False on a closed port.
    bool CTS() { return ModemLine(1); }
    bool DSR() { return ModemLine(2); }
    bool RING() { return ModemLine(3); }
    bool RLSD() { return ModemLine(4); }
    // Hold flags, from a status read (the line errors it finds are kept for OnError).
    bool CTSHold() { return HoldFlag(1); }
    bool DSRHold() { return HoldFlag(2); }
    bool RLSDHold() { return HoldFlag(3); }
    bool XOffHold() { return HoldFlag(4); }
    bool XOffSent() { return HoldFlag(5); }
    // The device's capabilities; raises on a closed port.
    serial::CommProperties Properties();

    // Reading. Each returns at once with what is waiting (0, False or empty on a
    // closed port); WaitChar and ReadCharWait wait up to TimeOut ms for a byte, with
    // no limit when TimeOut is negative.
    int ReadBuf(void* Buf, int Count);
    std::string ReadText();
    bool ReadChar(char& Ch);
    bool ReadCharWait(char& Ch, int TimeOut);
    bool WaitChar(int TimeOut);
    int ReadBufUsed();
    int ReadBufFree();
    int UARTReadBufUsed();
    int UARTWriteBufUsed();

    // Writing. Queued for the write thread (the default) or, with DirectWrite,
    // written here within Buffers.WriteTimeout. 0 or False on a closed port.
    int WriteBuf(const void* Buf, int Count);
    bool WriteText(const std::string& s);
    bool WriteChar(char Ch);
    int WriteBufUsed();
    int WriteBufFree();

    // Clients: each received block and event mask goes to every attached link, in
    // the order of attachment, while delivery is enabled.
    void InsertClient(TVaDispatcher* Value);
    void RemoveClient(TVaDispatcher* Value);
    void EnableControls() noexcept { FControlsEnabled = true; }
    void DisableControls() noexcept { FControlsEnabled = false; }
    bool ControlsEnabled() const noexcept { return FControlsEnabled; }

    TVaDisplay* Display() const noexcept { return FDisplay; }
    void SetDisplay(TVaDisplay* Value);

    // The bytes the port has read from its devices and written to them since it was
    // created, for a display that shows the traffic.
    std::uint64_t BytesReceived() const noexcept { return FBytesReceived.load(std::memory_order_relaxed); }
    std::uint64_t BytesSent() const noexcept { return FBytesSent.load(std::memory_order_relaxed); }

    // Settings (see the setters for what a change does on an open port).
    bool AutoOpen() const noexcept { return FAutoOpen; }
    void SetAutoOpen(bool Value) noexcept { FAutoOpen = Value; }
    TVaBaudrate Baudrate() const noexcept { return FBaudrate; }
    void SetBaudrate(TVaBaudrate Value);
    std::int32_t UserBaudrate() const noexcept { return FUserBaudrate; }
    void SetUserBaudrate(std::int32_t Value);
    TVaParity Parity() const noexcept { return FParity; }
    void SetParity(TVaParity Value);
    TVaDatabits Databits() const noexcept { return FDatabits; }
    void SetDatabits(TVaDatabits Value);
    TVaStopbits Stopbits() const noexcept { return FStopbits; }
    void SetStopbits(TVaStopbits Value);
    TVaCommOptions Options() const noexcept { return FOptions; }
    void SetOptions(TVaCommOptions Value);
    TVaEventChars* EventChars() const noexcept { return FEventChars.get(); }
    void SetEventChars(const TVaEventChars* Value);
    TVaFlowControl* FlowControl() const noexcept { return FFlowControl.get(); }
    void SetFlowControl(const TVaFlowControl* Value);
    TVaBuffers* Buffers() const noexcept { return FBuffers.get(); }
    void SetBuffers(const TVaBuffers* Value);
    TVaPortInt PortNum() const noexcept { return FPortNum; }
    void SetPortNum(TVaPortInt Value);
    const std::string& DeviceName() const noexcept { return FDeviceName; }
    void SetDeviceName(const std::string& Value);
    TVaCommEvents MonitorEvents() const noexcept { return FMonitorEvents; }
    void SetMonitorEvents(TVaCommEvents Value);
    bool DirectWrite() const noexcept { return FDirectWrite; }
    void SetDirectWrite(bool Value);
    bool UpdateDCB() const noexcept { return FUpdateDCB; }
    void SetUpdateDCB(bool Value);
    TThreadPriority EventPriority() const noexcept { return FEventPriority; }
    void SetEventPriority(TThreadPriority Value);
    TThreadPriority WritePriority() const noexcept { return FWritePriority; }
    void SetWritePriority(TThreadPriority Value);
    // Read when the threads are created: a change takes effect at the next Open.
    bool SyncThreads() const noexcept { return FSyncThreads; }
    void SetSyncThreads(bool Value) noexcept { FSyncThreads = Value; }
    // Received data reach the clients or OnRxChar at most once per this many
    // milliseconds, gathered into one block; data after a quiet spell (no hand-over
    // within the interval) go at once. 0, the default, hands over every arrival as it
    // comes. Takes effect at once, on an open port too; below 0 counts as 0.
    int GatherInterval() const noexcept { return FGatherInterval; }
    void SetGatherInterval(int Milliseconds) noexcept { FGatherInterval = Milliseconds > 0 ? Milliseconds : 0; }
    std::string Version() const;
    void SetVersion(const std::string&) noexcept {}

    // The device event mask computed at the last open.
    std::uint32_t EventMask() const noexcept { return FEventMask; }

    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;
    TNotifyEvent OnCts;
    TNotifyEvent OnDsr;
    TNotifyEvent OnRlsd;
    TNotifyEvent OnRing;
    TNotifyEvent OnBreak;
    TVaCommErrorEvent OnError;
    TVaCommRxCharEvent OnRxChar;
    TVaCommRxBufEvent OnRxBuf;
    TNotifyEvent OnRxFlag;
    TNotifyEvent OnTxEmpty;
    TNotifyEvent OnPErr;
    TNotifyEvent OnRx80Full;
    TNotifyEvent OnEvent1;
    TNotifyEvent OnEvent2;
    // The device has gone: it hung up (a USB adapter pulled, the far side of a
    // pseudo-terminal closed, a TCP peer closed), or queued bytes have failed to go out
    // for two seconds (four tries at least). Fired once per opening, where the port's
    // handlers run (the main thread with SyncThreads), never while the port closes.
    // The port stays open; close it from here only through a queued call (see Close).
    // Failing direct writes raise to their caller and do not count.
    TNotifyEvent OnDeviceGone;

protected:
    // Opens the device into FHandle; raises when it cannot.
    virtual void CreateHandle();
    virtual void CreateThreads();
    // Reads what is waiting and hands it to the clients, or announces it.
    virtual void DoRxChar();
    // Fires the event properties of a device event mask, in a fixed order.
    virtual void DoEvents(int EventMask);
    virtual void NotifyClients(int EventMask);
    virtual void DispatchData(PVaData Data, int Count);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    void CheckClosed() const;
    // Raises EVaCommError with Msg formatted with the last system error code and text.
    [[noreturn]] static void RaiseCommError(const std::string& Msg);
    static void CheckCommResult(bool Ok, const std::string& Msg);

    void CloseCommHandle();
    void UpdateBuffers();
    void UpdateTimeouts();
    void UpdateEventMask();
    void DestroyThreads();
    void Purge(std::uint32_t Flags);
    void EscapeComm(std::uint32_t Func);
    bool CheckLineErrors();
    void DoOpen();
    void DoClose();

    void EnterWriteSection() { FWriteSection.Enter(); }
    void LeaveWriteSection() { FWriteSection.Leave(); }
    void EnterGlobalSection() { FGlobalSection.Enter(); }
    void LeaveGlobalSection() { FGlobalSection.Leave(); }

    TVaCommEventThread* EventThread() const noexcept { return FEventThread.get(); }
    TVaCommWriteThread* WriteThread() const noexcept { return FWriteThread.get(); }

    std::unique_ptr<serial::Device> FHandle;

    // Reads and clears the device's line errors and reads its queue status.
    void GetStatus(TVaCommStatus& Status);
    // GetStatus without raising: false, with the system's error code kept, when the
    // device cannot be read. Line errors it still reports are kept for OnError.
    bool ReadDeviceStatus(TVaCommStatus& Status);
    // Copies a device control block into the settings.
    void ReadDCB(const serial::DeviceControlBlock& DCB);

private:
    friend class TVaCommEventThread;
    friend class TVaCommWriteThread;
    friend class TVaDispatcher;

    void WriteDCB();
    // WriteDCB for a changed setting: the display hears of it on an open port.
    void RewriteDCB();
    int DirectWriteBuf(const void* Buf, int Count);
    void RemoveAllClients();
    bool HasClients();
    // Hands one delivery to each client attached when the pass begins and still
    // attached when its turn comes. No lock is held while a client runs, so port
    // operations and the other thread's notices never wait for a pass.
    template <typename Deliver>
    void DeliverToClients(Deliver&& Handover);
    // Waits until no thread but the caller delivers to a link just detached.
    void WaitForDeliveriesToEnd(TVaDispatcher* Link);
    void DoUpdateDisplay();
    // Tell the display, if any, what TVaDisplay's notices say; what it raises goes to
    // the central handler and the handling goes on.
    void DisplayOpened();
    void DisplayClosed();
    void DisplayEvents(int EventMask);
    void DisplayLineErrors(std::uint32_t Errors);
    void DisplayDeviceGone();
    void DisplaySettingsChanged();
    // Runs OnDeviceGone once per opening, unless the threads are being stopped.
    void DoDeviceGone();
    // Whether the calling thread runs handling that one of the port's threads waits for.
    bool HandlingOnCallingThread() const noexcept;
    bool ModemLine(int Index);
    bool HoldFlag(int Index);
    void BuffersChanged(TObject* Sender);
    void EventCharsChanged(TObject* Sender);
    void FlowControlChanged(TObject* Sender);

    TVaCriticalSection FWriteSection;
    serial::CommProperties FProperties;
    TVaCriticalSection FGlobalSection;
    std::unique_ptr<TVaCommEventThread> FEventThread;
    std::unique_ptr<TVaCommWriteThread> FWriteThread;
    std::uint32_t FEventMask = 0;
    bool FAutoOpen = false;
    TVaPortInt FPortNum = 0;
    std::string FDeviceName = "COM%d";
    TVaCommEvents FMonitorEvents{ceError, ceRxChar, ceTxEmpty};
    std::unique_ptr<TVaBuffers> FBuffers;
    TThreadPriority FEventPriority = tpNormal;
    TThreadPriority FWritePriority = tpHighest;
    bool FDirectWrite = false;
    std::atomic<bool> FControlsEnabled{true};
    // Attached links, not owned. The lock guards the list and the deliveries in
    // progress; it is never held while a client runs.
    std::vector<TVaDispatcher*> FClients;
    std::mutex FClientsLock;
    // The deliveries in progress: which link, on which thread. Kept here, not in the
    // link, which its client may free from inside its own delivery.
    struct Delivery {
        TVaDispatcher* Client;
        std::thread::id Thread;
        bool operator==(const Delivery&) const = default;
    };
    std::vector<Delivery> FDeliveries;
    // Threads waiting in WaitForDeliveriesToEnd.
    int FDetachersWaiting = 0;
    // Signalled whenever a delivery to a client ends.
    std::condition_variable FDeliveryEnded;
    TVaDisplay* FDisplay = nullptr;
    // Keeps the display while it is refreshed; recursive, for a display that changes
    // the port's display from its refresh.
    std::recursive_mutex FDisplayLock;
    std::atomic<std::uint64_t> FBytesReceived{0};
    std::atomic<std::uint64_t> FBytesSent{0};
    // SyncThreads as the running threads were created with it.
    bool FThreadsSynced = true;
    // Line errors a status read found, kept until OnError has reported them.
    std::uint32_t FLineErrors = 0;
    // Set while the threads are stopped, so that a notice they handed over late is
    // not taken for news; and once OnDeviceGone has run for this opening.
    std::atomic<bool> FThreadsStopping{false};
    std::atomic<bool> FDeviceGoneReported{false};
    TVaBaudrate FBaudrate = br1200;
    TVaParity FParity = paNone;
    TVaDatabits FDatabits = db8;
    TVaStopbits FStopbits = sb1;
    TVaCommOptions FOptions;
    std::unique_ptr<TVaFlowControl> FFlowControl;
    std::unique_ptr<TVaEventChars> FEventChars;
    bool FUpdateDCB = true;
    std::int32_t FUserBaudrate = 0;
    bool FSyncThreads = true;
    std::atomic<int> FGatherInterval{0};
};

// A client's link to a port: the client owns it and attaches it with InsertClient.
// Data and events reach the client through it; its writes reach the port.
class TVaDispatcher : public TObject {
public:
    explicit TVaDispatcher(IVaCommUser* AOwner) : FOwner(AOwner) {}
    // Detaches itself from its port.
    ~TVaDispatcher() override;

    bool Active() const noexcept { return FActive; }
    void SetActive(bool Value) noexcept { FActive = Value; }
    TVaCustomComm* Comm() const noexcept { return FComm; }
    void SetComm(TVaCustomComm* Value) noexcept { FComm = Value; }

    // The port's operations while attached; 0, False or nothing while not.
    int WriteBuf(const void* Buf, int Count);
    bool WriteText(const std::string& s);
    bool WriteChar(char Ch);
    void PurgeRead();
    void PurgeWrite();
    void PurgeReadWrite();
    void SetDTRState(bool Value);

private:
    friend class TVaCustomComm;
    void ForwardEvents(int EventMask);
    void ForwardData(PVaData Data, int Count);

    std::atomic<bool> FActive{true};
    TVaCustomComm* FComm = nullptr;
    IVaCommUser* FOwner;
};

// The port with its settings and events published for form descriptions and the
// configuration dialog; it behaves exactly as TVaCustomComm.
//
// The port's threads call its virtual operations until the port is closed, so the
// most derived class closes the port in its destructor, before any part of the
// object goes: a class derived from this one that adds state or overrides must do
// the same.
class TVaComm : public TVaCustomComm {
public:
    using TVaCustomComm::TVaCustomComm;
    ~TVaComm() override;
};

// DeviceName with PortNum in place of each %d and a per-cent sign for each %%; a %d
// may carry a width ("%3d"), padded with zeros when it starts with 0 ("%03d"). Any
// other per-cent sequence stays as it is.
std::string FormatDeviceName(const std::string& Pattern, TVaPortInt PortNum);

/*
 * Keeps the port's client dispatchers in FClients under FClientsLock and hands events and data to
 * a snapshot of that list. Each handover is recorded in FDeliveries with its thread, so detaching
 * a client can wait until other threads have left it. FDetachersWaiting tells a finishing delivery
 * whether anyone needs waking. Display notifications run under FDisplayLock, which SetDisplay and
 * Notification also take, so the display cannot be cleared in the middle of a call.
 */
#include "VaComm.h"

#include "platform/core/ExceptionHandler.h"
#include "platform/core/Synchronize.h"

#include <algorithm>

void TVaCustomComm::InsertClient(TVaDispatcher* Value)
{
    std::lock_guard lock(FClientsLock);
    // The back link is set under the same lock that publishes the client, so a delivery never sees
    // a client without its port.
    Value->FComm = this;
    FClients.push_back(Value);
}

void TVaCustomComm::RemoveClient(TVaDispatcher* Value)
{
    {
        std::lock_guard lock(FClientsLock);
        const auto it = std::find(FClients.begin(), FClients.end(), Value);
        // An unknown or already removed client returns at once, without waiting.
        if (it == FClients.end())
            return;
        Value->FComm = nullptr;
        FClients.erase(it);
    }
    // Runs after the scope closes, because the wait takes FClientsLock itself.
    WaitForDeliveriesToEnd(Value);
}

bool TVaCustomComm::HasClients()
{
    std::lock_guard lock(FClientsLock);
    return !FClients.empty();
}

void TVaCustomComm::RemoveAllClients()
{
    // Only the last client is read under the lock and is removed outside it, since RemoveClient
    // locks and may block. The loop re-checks because the list may change in between.
    for (;;) {
        TVaDispatcher* last;
        {
            std::lock_guard lock(FClientsLock);
            if (FClients.empty())
                return;
            last = FClients.back();
        }
        RemoveClient(last);
    }
}

void TVaCustomComm::WaitForDeliveriesToEnd(TVaDispatcher* Link)
{
    const auto self = std::this_thread::get_id();
    // A client may detach itself from inside its own delivery: only other threads'
    // deliveries are waited for.
    const auto othersDeliver = [&] {
        return std::any_of(FDeliveries.begin(), FDeliveries.end(),
                           [&](const Delivery& D) { return D.Client == Link && D.Thread != self; });
    };
    {
        std::lock_guard lock(FClientsLock);
        if (!othersDeliver())
            return;
        // Counted before waiting, so every DeliveryEnd that finishes from now on sends a wake-up.
        ++FDetachersWaiting;
    }
    // Decrements the count on every exit, including an exception from the pump.
    struct WaitEnd {
        TVaCustomComm* Port;
        ~WaitEnd()
        {
            std::lock_guard lock(Port->FClientsLock);
            --Port->FDetachersWaiting;
        }
    } end{this};
    if (platform::IsMainThread()) {
        // The delivering thread may wait for the main thread: keep serving it.
        platform::PumpUntil([&] {
            std::lock_guard lock(FClientsLock);
            return !othersDeliver();
        });
        return;
    }
    std::unique_lock lock(FClientsLock);
    // The predicate is re-checked under the lock after each notification.
    FDeliveryEnded.wait(lock, [&] { return !othersDeliver(); });
}

template <typename Deliver>
void TVaCustomComm::DeliverToClients(Deliver&& Handover)
{
    std::vector<TVaDispatcher*> clients;
    {
        std::lock_guard lock(FClientsLock);
        // A copy, so Handover runs without FClientsLock held.
        clients = FClients;
    }
    const auto self = std::this_thread::get_id();
    for (TVaDispatcher* client : clients) {
        {
            std::lock_guard lock(FClientsLock);
            // Detached (and perhaps gone) since the pass began.
            if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
                continue;
            // Recorded with the thread id, so a detacher on another thread can wait for this
            // delivery.
            FDeliveries.push_back({client, self});
        }
        // Ends the delivery also when the client raises, which ends the pass. The
        // link itself is not touched: its client may have freed it meanwhile.
        struct DeliveryEnd {
            TVaCustomComm* Port;
            Delivery Done;
            ~DeliveryEnd()
            {
                bool awaited;
                {
                    std::lock_guard lock(Port->FClientsLock);
                    auto& deliveries = Port->FDeliveries;
                    // Erases one matching entry. A nested delivery to the same client on the same
                    // thread therefore leaves the outer one recorded.
                    const auto it = std::find(deliveries.begin(), deliveries.end(), Done);
                    if (it != deliveries.end())
                        deliveries.erase(it);
                    // Read under the lock, so it cannot miss a detacher that counted itself before
                    // this delivery ended.
                    awaited = Port->FDetachersWaiting > 0;
                }
                // Only a detaching thread waits for this; the common case costs nothing.
                if (awaited) {
                    Port->FDeliveryEnded.notify_all();
                    platform::WakeWaiters();
                }
            }
        } end{this, {client, self}};
        Handover(client);
    }
}

void TVaCustomComm::NotifyClients(int EventMask)
{
    // With controls disabled, clients get no events.
    if (!FControlsEnabled)
        return;
    DeliverToClients([EventMask](TVaDispatcher* Client) { Client->ForwardEvents(EventMask); });
}

void TVaCustomComm::DispatchData(PVaData Data, int Count)
{
    if (FControlsEnabled)
        DeliverToClients([Data, Count](TVaDispatcher* Client) { Client->ForwardData(Data, Count); });
    // OnRxBuf gets the data even when controls are disabled, after the clients.
    if (OnRxBuf)
        OnRxBuf(this, Data, Count);
}

void TVaCustomComm::DoUpdateDisplay()
{
    std::lock_guard lock(FDisplayLock);
    if (FDisplay)
        FDisplay->UpdateDisplay(this);
}

namespace {

template <typename Tell>
void TellGuarded(TObject* Port, TVaDisplay* Shown, Tell&& Message)
{
    if (!Shown)
        return;
    try {
        Message(*Shown);
    } catch (...) {
        platform::HandleException(Port);
    }
}

} // namespace

void TVaCustomComm::DisplayOpened()
{
    std::lock_guard lock(FDisplayLock);
    TellGuarded(this, FDisplay, [this](TVaDisplay& Shown) { Shown.PortOpened(this); });
}

void TVaCustomComm::DisplayClosed()
{
    std::lock_guard lock(FDisplayLock);
    TellGuarded(this, FDisplay, [this](TVaDisplay& Shown) { Shown.PortClosed(this); });
}

void TVaCustomComm::DisplayEvents(int EventMask)
{
    std::lock_guard lock(FDisplayLock);
    TellGuarded(this, FDisplay, [this, EventMask](TVaDisplay& Shown) { Shown.PortEvents(this, EventMask); });
}

void TVaCustomComm::DisplayLineErrors(std::uint32_t Errors)
{
    std::lock_guard lock(FDisplayLock);
    TellGuarded(this, FDisplay, [this, Errors](TVaDisplay& Shown) { Shown.PortLineErrors(this, Errors); });
}

void TVaCustomComm::DisplayDeviceGone()
{
    std::lock_guard lock(FDisplayLock);
    TellGuarded(this, FDisplay, [this](TVaDisplay& Shown) { Shown.PortDeviceGone(this); });
}

void TVaCustomComm::DisplaySettingsChanged()
{
    std::lock_guard lock(FDisplayLock);
    TellGuarded(this, FDisplay, [this](TVaDisplay& Shown) { Shown.PortSettingsChanged(this); });
}

void TVaCustomComm::SetDisplay(TVaDisplay* Value)
{
    std::lock_guard lock(FDisplayLock);
    FDisplay = Value;
    // Asks to be told when the display is freed, so Notification can clear FDisplay.
    if (Value)
        Value->FreeNotification(this);
}

void TVaCustomComm::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent) {
        std::lock_guard lock(FDisplayLock);
        if (AComponent == FDisplay)
            FDisplay = nullptr;
    }
    TVaComponent::Notification(AComponent, Operation);
}

// Leaves the list directly, not through RemoveClient, and then waits for deliveries on other
// threads to finish.
TVaDispatcher::~TVaDispatcher()
{
    // Without going through RemoveClient, as the link's own detaching always did;
    // the wait keeps a delivery on another thread from reaching a freed link.
    if (TVaCustomComm* comm = FComm) {
        {
            std::lock_guard lock(comm->FClientsLock);
            auto& clients = comm->FClients;
            const auto it = std::find(clients.begin(), clients.end(), this);
            if (it != clients.end())
                clients.erase(it);
        }
        comm->WaitForDeliveriesToEnd(this);
    }
}

void TVaDispatcher::ForwardEvents(int EventMask)
{
    // An inactive link drops what it receives.
    if (FActive)
        FOwner->HandleEvents(EventMask);
}

void TVaDispatcher::ForwardData(PVaData Data, int Count)
{
    if (FActive)
        FOwner->HandleData(Data, Count);
}

void TVaDispatcher::PurgeRead()
{
    // A detached link does nothing.
    if (FComm)
        FComm->PurgeRead();
}

void TVaDispatcher::PurgeWrite()
{
    if (FComm)
        FComm->PurgeWrite();
}

void TVaDispatcher::PurgeReadWrite()
{
    if (FComm)
        FComm->PurgeReadWrite();
}

void TVaDispatcher::SetDTRState(bool Value)
{
    if (FComm)
        FComm->SetDTR(Value);
}

#include "VaComm.h"

#include <algorithm>

void TVaCustomComm::InsertClient(TVaDispatcher* Value)
{
    std::lock_guard lock(FClientsLock);
    Value->FComm = this;
    FClients.push_back(Value);
}

void TVaCustomComm::RemoveClient(TVaDispatcher* Value)
{
    std::lock_guard lock(FClientsLock);
    const auto it = std::find(FClients.begin(), FClients.end(), Value);
    if (it == FClients.end())
        return;
    Value->FComm = nullptr;
    FClients.erase(it);
}

bool TVaCustomComm::HasClients()
{
    std::lock_guard lock(FClientsLock);
    return !FClients.empty();
}

void TVaCustomComm::RemoveAllClients()
{
    std::lock_guard lock(FClientsLock);
    while (!FClients.empty())
        RemoveClient(FClients.back());
}

void TVaCustomComm::NotifyClients(int EventMask)
{
    if (!FControlsEnabled)
        return;
    std::lock_guard lock(FClientsLock);
    const std::size_t count = FClients.size();
    // A client that detaches during the pass shortens the list under it.
    for (std::size_t i = 0; i < count && i < FClients.size(); ++i)
        FClients[i]->ForwardEvents(EventMask);
}

void TVaCustomComm::DispatchData(PVaData Data, int Count)
{
    if (FControlsEnabled) {
        std::lock_guard lock(FClientsLock);
        const std::size_t count = FClients.size();
        for (std::size_t i = 0; i < count && i < FClients.size(); ++i)
            FClients[i]->ForwardData(Data, Count);
    }
    if (OnRxBuf)
        OnRxBuf(this, Data, Count);
}

void TVaCustomComm::DoUpdateDisplay()
{
    std::lock_guard lock(FClientsLock);
    if (FDisplay)
        FDisplay->UpdateDisplay(this);
}

void TVaCustomComm::SetDisplay(TVaDisplay* Value)
{
    std::lock_guard lock(FClientsLock);
    FDisplay = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TVaCustomComm::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent && AComponent == FDisplay) {
        std::lock_guard lock(FClientsLock);
        FDisplay = nullptr;
    }
    TVaComponent::Notification(AComponent, Operation);
}

TVaDispatcher::~TVaDispatcher()
{
    if (TVaCustomComm* comm = FComm) {
        std::lock_guard lock(comm->FClientsLock);
        auto& clients = comm->FClients;
        const auto it = std::find(clients.begin(), clients.end(), this);
        if (it != clients.end())
            clients.erase(it);
    }
}

void TVaDispatcher::ForwardEvents(int EventMask)
{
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

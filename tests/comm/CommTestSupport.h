#pragma once

#include "comm/VaComm.h"
#include "comm/VaCommThreads.h"
#include "platform/serial/SimulatedDevice.h"

#include <memory>

namespace testing_support {

// A port that opens a simulated device instead of a real one, and can tell which
// threads it runs.
class SimulatedComm : public TVaComm {
public:
    explicit SimulatedComm(std::shared_ptr<serial::SimulatedPort> Port, TComponent* AOwner = nullptr)
        : TVaComm(AOwner), FPort(std::move(Port))
    {
    }

    bool HasEventThread() const { return EventThread() != nullptr; }
    bool HasWriteThread() const { return WriteThread() != nullptr; }

protected:
    void CreateHandle() override
    {
        FHandle = FPort->Open();
        if (!FHandle)
            RaiseCommError("Can't open specified device " + FPort->Path() + " (Error %d, %s)");
    }

private:
    std::shared_ptr<serial::SimulatedPort> FPort;
};

} // namespace testing_support

#include "DeviceNamespace.h"
#include "LinuxSerialDevice.h"
#include "platform/core/SystemError.h"

#include <cerrno>

namespace serial {

std::unique_ptr<Device> OpenDevice(const std::string& Name)
{
    const auto path = ResolveDeviceName(Name);
    if (!path) {
        SetLastError(ENOENT);
        return nullptr;
    }
    return LinuxSerialDevice::Open(path->string());
}

} // namespace serial

#include "DeviceNamespace.h"
#include "LinksDirectoryTrust.h"
#include "LinuxSerialDevice.h"
#include "NetworkName.h"
#include "TcpDevice.h"
#include "UdpDevice.h"
#include "platform/core/Synchronize.h"
#include "platform/core/SystemError.h"

#include <cerrno>

#include <sys/stat.h>

namespace serial {
namespace {

std::unique_ptr<Device> OpenNetworkDevice(const std::string& Name)
{
    const auto source = ParseNetworkName(Name);
    if (!source) {
        SetLastError(EINVAL);
        return nullptr;
    }
    // Looking the host up and connecting may take seconds: never on a main thread
    // that has a window to keep painting.
    std::unique_ptr<Device> device;
    int error = 0;
    platform::RunAside([&] {
        if (source->Kind == Transport::Tcp)
            device = TcpDevice::Open(Name, source->Endpoint);
        else
            device = UdpDevice::Open(Name, source->Endpoint);
        error = GetLastError();
    });
    SetLastError(error);
    return device;
}

} // namespace

std::unique_ptr<Device> OpenDevice(const std::string& Name)
{
    const DeviceNameLookup lookup = LookUpDeviceName(Name);
    const auto& path = lookup.Path;
    if (!path) {
        // A links directory that cannot be read is the reason, not a missing name.
        SetLastError(lookup.Failure ? lookup.Failure.value() : ENOENT);
        if (lookup.Distrust)
            throw UntrustedLinksDirectory(*lookup.Distrust);
        return nullptr;
    }
    if (IsNetworkName(path->string()))
        return OpenNetworkDevice(path->string());
    return LinuxSerialDevice::Open(path->string());
}

bool GetDefaultConfig(const std::string& Name, DeviceControlBlock& Block)
{
    const auto path = ResolveDeviceName(Name);
    // A network source has the line setting every device starts with, kept as written.
    if (path && ParseNetworkName(path->string())) {
        Block = DefaultDeviceControlBlock();
        return true;
    }
    struct stat info {};
    if (!path || stat(path->c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        SetLastError(ENOENT);
        return false;
    }
    Block = DefaultDeviceControlBlock();
    return true;
}

DeviceControlBlock DefaultDeviceControlBlock()
{
    DeviceControlBlock block;
    block.BaudRate = 9600;
    block.ByteSize = 8;
    block.Parity = NOPARITY;
    block.StopBits = ONESTOPBIT;
    block.Flags = fBinary | DTR_CONTROL_ENABLE | RTS_CONTROL_ENABLE;
    block.XonChar = 17;
    block.XoffChar = 19;
    // The limits a new port has, so that loading defaults leaves them as they are.
    block.XonLim = 1024;
    block.XoffLim = 1024;
    return block;
}

} // namespace serial

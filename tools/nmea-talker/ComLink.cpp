#include "ComLink.h"

#include "platform/serial/DeviceNamespace.h"

namespace fs = std::filesystem;

namespace talker {

ComLink::ComLink(std::string Name, fs::path Target, std::ostream& Warnings)
    : FName(std::move(Name)), FTarget(std::move(Target))
{
    std::error_code error;
    const fs::path link = LinkPath();
    if (fs::is_symlink(fs::symlink_status(link, error))) {
        fs::path previous = fs::read_symlink(link, error);
        if (!error && previous.is_relative())
            previous = link.parent_path() / previous;
        if (!error && previous != FTarget && fs::exists(previous, error))
            Warnings << "nmea-talker: warning: " << FName << " stood for " << previous.string()
                     << ", which is still there (another talker?); it now stands for " << FTarget.string() << '\n';
    }
    serial::LinkDevice(FName, FTarget);
}

ComLink::~ComLink()
{
    try {
        serial::UnlinkDevice(FName, FTarget);
    } catch (...) {
        // Nothing to be done about a directory gone from under us while stopping.
    }
}

fs::path ComLink::LinkPath() const
{
    return serial::DeviceDirectory() / FName;
}

} // namespace talker

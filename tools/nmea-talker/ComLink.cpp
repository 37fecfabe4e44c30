#include "ComLink.h"

#include "ComNameUse.h"
#include "platform/serial/DeviceNamespace.h"

#include <system_error>

namespace fs = std::filesystem;

namespace talker {
namespace {

// How the talker may take a COM name.
struct Claim {
    std::string LinkName;                  // the entry to make, or the link to replace
    std::string Now;                       // what the name stands for now; empty: nothing
    bool Stale = false;                    // Now is a link whose device is gone
    std::optional<fs::path> TakenOver;     // the link in use it replaces, as it reads
};

Claim ClaimComName(const std::string& Name, bool Replace)
{
    const ComNameUse use = LookUpComName(Name);
    const std::string another = "; give another COM name with --com N";
    const std::string orReplace = another + ", or take this one over with --replace";
    if (const ComNameEntry* obstacle = use.Obstacle()) {
        if (obstacle->What == ComNameEntry::Kind::NotALink)
            throw ComNameTaken(Name + " is taken by " + Describe(*obstacle) + ", which the talker never replaces" +
                               another);
        if (!Replace)
            throw ComNameTaken(Name + " stands for " + Describe(*obstacle) + ", which is there" + orReplace);
    }
    const ComNameEntry* link = use.ChosenLink();
    if (!link && !use.SystemDevice.empty()) {
        const std::string port = use.SystemDevice.string() + ", a serial port of this machine";
        if (!Replace)
            throw ComNameTaken(Name + " stands for " + port + orReplace);
        return {Name, port, false, {}};
    }
    if (!link)
        return {Name, {}, false, {}};
    Claim claim{link->Path.filename().string(), Describe(*link), link->What == ComNameEntry::Kind::StaleLink, {}};
    std::error_code error;
    if (!claim.Stale) {
        if (fs::path text = fs::read_symlink(link->Path, error); !error)
            claim.TakenOver = text;
    }
    return claim;
}

} // namespace

ComLink::ComLink(const std::string& Name, fs::path Target, bool Replace, std::ostream& Notes)
    : FTarget(std::move(Target))
{
    const Claim claim = ClaimComName(Name, Replace);
    FName = claim.LinkName;
    if (claim.Stale)
        Notes << "nmea-talker: " << Name << " stood for " << claim.Now << ", whose device is gone; replaced\n";
    else if (!claim.Now.empty())
        Notes << "nmea-talker: warning: " << Name << " stood for " << claim.Now << "; until the talker stops it stands for "
              << FTarget.string() << '\n';
    serial::LinkDevice(FName, FTarget);
    FTakenOver = claim.TakenOver;
}

ComLink::~ComLink()
{
    Release();
}

fs::path ComLink::LinkPath() const
{
    return serial::DeviceDirectory() / FName;
}

std::string ComLink::Release()
{
    if (FReleased)
        return {};
    FReleased = true;
    const fs::path link = LinkPath();
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(link, error)) || fs::read_symlink(link, error) != FTarget)
        return FName + " left as it is: it no longer stands for " + FTarget.string();
    try {
        const fs::path previous = FTakenOver ? link.parent_path() / *FTakenOver : fs::path();
        if (FTakenOver && fs::exists(previous, error)) {
            serial::LinkDevice(FName, *FTakenOver);
            return FName + " stands for " + previous.lexically_normal().string() + " again";
        }
        serial::UnlinkDevice(FName, FTarget);
        return FName + " removed";
    } catch (const fs::filesystem_error& failure) {
        // A directory gone from under us while stopping: nothing left to clean up.
        return FName + " not cleaned up: " + failure.what();
    }
}

std::string CheckComName(const std::string& Name, bool Replace)
{
    const Claim claim = ClaimComName(Name, Replace);
    if (claim.Now.empty())
        return Name + " stands for nothing: the talker may link it";
    if (claim.Stale)
        return Name + " stands for " + claim.Now + ", whose device is gone: the talker would replace it";
    return Name + " stands for " + claim.Now + ": with --replace the talker would take it over until it stops";
}

} // namespace talker

/*
 * Takes a COM name in the links directory for the talker's device and gives it back when the
 * talker stops. ClaimComName reads what LookUpComName finds and decides whether the name may be
 * taken and what it stands for now. The ComLink constructor holds a DirectoryLock across that
 * check and the linking, so two talkers cannot both take one name. Release runs once, either
 * called directly or from the destructor. It relocks the directory and leaves the link alone if it
 * no longer leads to FTarget; otherwise it puts back the link it took over, or removes its own.
 * CheckComName runs the same check without linking anything.
 */
#include "ComLink.h"

#include "ComNameUse.h"
#include "platform/core/PrintableText.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/LinksDirectoryTrust.h"
#include "platform/serial/NetworkName.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace talker {
namespace {

// How the talker may take a COM name.
struct Claim {
    std::string LinkName;                  // the entry to make, or the link to replace
    std::string Now;                       // what the name stands for now; empty: nothing
    bool Stale = false;                    // Now is a link whose device is gone
    // Set only for a live link whose text could be read; kept as the link's text, so it may be
    // relative to the directory.
    std::optional<fs::path> TakenOver;     // the link in use it replaces, as it reads
};

// The rules in order: a file, directory or the like is refused even with Replace; a live link is
// refused without Replace; a system serial port with no link is refused without Replace; a name
// standing for nothing is simply taken. Otherwise the chosen link's own file name is used, so an
// existing "com7" keeps its case when "COM7" is asked for.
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
        // Taking over a system port replaces no link, so TakenOver stays empty and Release will
        // remove the link rather than restore one.
        return {Name, port, false, {}};
    }
    if (!link)
        return {Name, {}, false, {}};
    Claim claim{link->Path.filename().string(), Describe(*link), link->What == ComNameEntry::Kind::StaleLink, {}};
    std::error_code error;
    // A stale link is not remembered, so Release removes it instead of pointing the name back at a
    // device that is gone.
    if (!claim.Stale) {
        // A link whose text cannot be read leaves TakenOver empty; the error is dropped.
        if (fs::path text = fs::read_symlink(link->Path, error); !error)
            claim.TakenOver = text;
    }
    return claim;
}

// Holds the links directory for one talker at a time, from looking at a name to
// linking it: two talkers started together cannot both take it.
class DirectoryLock {
public:
    // Makes the directory if needed, then takes an exclusive flock on it, asking again only when a
    // signal interrupted the wait.
    DirectoryLock()
    {
        const fs::path directory = serial::DeviceDirectory();
        serial::MakePrivateDirectories(directory);
        FFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FFd < 0)
            throw fs::filesystem_error("cannot open the links directory", directory,
                                       std::error_code(errno, std::generic_category()));
        while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Closing the descriptor drops the flock.
    ~DirectoryLock() { close(FFd); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int FFd = -1;
};

} // namespace

ComLink::ComLink(const std::string& Name, fs::path Target, bool Replace, std::ostream& Notes)
    : FTarget(std::move(Target))
{
    // Lives to the end of the constructor, so the check and LinkDevice happen under one lock.
    const DirectoryLock lock;
    const Claim claim = ClaimComName(Name, Replace);
    FName = claim.LinkName;
    if (claim.Stale)
        Notes << "nmea-talker: " << Name << " stood for " << claim.Now << ", whose device is gone; replaced\n";
    else if (!claim.Now.empty())
        Notes << "nmea-talker: warning: " << Name << " stood for " << claim.Now << "; until the talker stops it stands for "
              << FTarget.string() << '\n';
    serial::LinkDevice(FName, FTarget);
    // Recorded only after LinkDevice succeeded; if linking throws, no ComLink exists to restore
    // anything.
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
    // Set first, so a later call, such as the destructor's after an explicit Release, returns an
    // empty string and touches nothing.
    FReleased = true;
    const fs::path link = LinkPath();
    std::error_code error;
    std::optional<DirectoryLock> lock;
    try {
        // A directory that cannot be opened is not locked; the steps below then run without a
        // lock.
        lock.emplace();
    } catch (const fs::filesystem_error&) {
        // A directory gone from under us: what follows finds nothing to clean up.
    }
    // The link must still be a symlink whose text equals FTarget exactly; otherwise someone has
    // moved or repointed it since, and it is left alone.
    if (!fs::is_symlink(fs::symlink_status(link, error)) || fs::read_symlink(link, error) != FTarget)
        return FName + " left as it is: it no longer stands for " + FTarget.string();
    try {
        const bool network = FTakenOver && serial::IsNetworkName(FTakenOver->string());
        // A relative taken-over target counts from the link's directory; a network name is used as
        // it stands.
        const fs::path previous = FTakenOver ? (network ? *FTakenOver : link.parent_path() / *FTakenOver) : fs::path();
        // The old link is restored only when its target still exists; a network name cannot be
        // checked this way and is always restored. Otherwise the talker's link is removed.
        if (FTakenOver && (network || fs::exists(previous, error))) {
            serial::LinkDevice(FName, *FTakenOver);
            return FName + " stands for " +
                   PrintableText(network ? previous.string() : previous.lexically_normal().string()) + " again";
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
    const fs::path directory = serial::DeviceDirectory();
    std::error_code error;
    // Refuses a links path that exists but does not resolve to a directory; symlink_status sees a
    // dangling link, status follows it.
    if (fs::exists(fs::symlink_status(directory, error)) && !fs::is_directory(fs::status(directory, error)))
        throw ComNameTaken("the links directory " + directory.string() + " is no directory: the talker could not link " +
                           Name);
    const Claim claim = ClaimComName(Name, Replace);
    if (claim.Now.empty())
        return Name + " stands for nothing: the talker may link it";
    if (claim.Stale)
        return Name + " stands for " + claim.Now + ", whose device is gone: the talker would replace it";
    return Name + " stands for " + claim.Now + ": with --replace the talker would take it over until it stops";
}

} // namespace talker

/*
 * Finds what a COM name stands for in the links directory and how each entry counts against the
 * talker. LookUpComName opens the directory and refuses it when it is distrusted. It classifies
 * every entry whose name matches, in the order EntryNamesLike gives them, and notes the system's
 * own serial device of that number. Obstacle and ChosenLink pick from those entries for the
 * caller, and Describe words an entry for a message.
 */
#include "ComNameUse.h"

#include "platform/core/PrintableText.h"
#include "platform/serial/DeviceNamespace.h"
#include "platform/serial/NetworkName.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace talker {
namespace {

// An entry that does not read as a link is NotALink. A link is LiveLink only when FindDeviceLink
// finds a target and that target leads to its device; every other link is StaleLink.
ComNameEntry Classify(const serial::OpenedLinksDirectory& Links, const std::string& Name)
{
    const fs::path entry = Links.Path() / Name;
    if (!Links.ReadLink(Name))
        return {ComNameEntry::Kind::NotALink, entry, {}};
    // Followed as the namespace follows it (the exact name first): a relative target
    // counts from the directory.
    const fs::path target = serial::FindDeviceLink(Links, Name).value_or(fs::path());
    const bool there = !target.empty() && serial::LinkLeadsToItsDevice(entry, target);
    return {there ? ComNameEntry::Kind::LiveLink : ComNameEntry::Kind::StaleLink, entry, target};
}

std::string KindOfFile(const fs::path& Entry)
{
    std::error_code error;
    // symlink_status does not follow a link; on an error the type falls to the default wording.
    switch (fs::symlink_status(Entry, error).type()) {
    case fs::file_type::regular: return "a regular file";
    case fs::file_type::directory: return "a directory";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::character:
    case fs::file_type::block: return "a device node";
    default: return "something that is no link";
    }
}

} // namespace

// Relies on the enum order StaleLink < LiveLink < NotALink and skips stale entries; the strict
// comparison keeps the first of equal kinds. For example, [StaleLink, LiveLink, NotALink] gives
// the NotALink entry.
const ComNameEntry* ComNameUse::Obstacle() const
{
    const ComNameEntry* worst = nullptr;
    for (const ComNameEntry& entry : Entries) {
        if (entry.What != ComNameEntry::Kind::StaleLink && (!worst || entry.What > worst->What))
            worst = &entry;
    }
    return worst;
}

const ComNameEntry* ComNameUse::ChosenLink() const
{
    // The first entry that is a link, live or stale, in the entries' order.
    const auto link = std::find_if(Entries.begin(), Entries.end(),
                                   [](const ComNameEntry& e) { return e.What != ComNameEntry::Kind::NotALink; });
    return link == Entries.end() ? nullptr : &*link;
}

ComNameUse LookUpComName(const std::string& Name)
{
    const serial::OpenedLinksDirectory links(serial::DeviceDirectory());
    // The terminal program would refuse any name from there, the talker's own link too.
    if (const auto& distrust = links.Distrust())
        throw std::runtime_error(distrust->Reason + "; " + distrust->Remedy);
    std::error_code failure;
    ComNameUse use;
    for (const std::string& entry : serial::EntryNamesLike(links, Name, &failure))
        use.Entries.push_back(Classify(links, entry));
    if (failure)
        throw fs::filesystem_error("cannot look through the links directory", links.Path(), failure);
    // A name that yields no number is passed on as 0.
    const std::string system = serial::FixedDeviceName(serial::ComNumber(Name).value_or(0));
    if (!system.empty() && serial::SystemDevicePresent(system))
        use.SystemDevice = fs::path("/dev") / system;
    return use;
}

std::string Describe(const ComNameEntry& Entry)
{
    if (Entry.What == ComNameEntry::Kind::NotALink)
        return KindOfFile(Entry.Path) + ", " + PrintableText(Entry.Path.string());
    // Network names are shown as they are and paths normalised; PrintableText keeps whatever bytes
    // a target holds readable.
    std::string text = PrintableText(serial::IsNetworkName(Entry.Target.string())
                                         ? Entry.Target.string()
                                         : Entry.Target.lexically_normal().string());
    // A live link into /dev/pts is flagged because another talker's pseudo-terminal looks like
    // that.
    if (Entry.What == ComNameEntry::Kind::LiveLink && Entry.Target.string().starts_with("/dev/pts/"))
        text += ", a pseudo-terminal (another talker's?)";
    return text + " (the link " + PrintableText(Entry.Path.string()) + ")";
}

} // namespace talker

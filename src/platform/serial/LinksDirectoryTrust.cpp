/*
 * Decides whether names may be taken from a links directory, and makes such a directory private.
 * The descriptor overload reads the directory's owner and mode once and checks them in turn: the
 * owner, the world write bit, then whoever the group write bit lets in, through the access list or
 * the group's members. The path overload opens the directory and hands its descriptor on;
 * CheckLinksDirectory turns a reason into an exception. MakePrivateDirectories works from the top
 * down, so each directory it makes lies in one that already exists.
 */
#include "LinksDirectoryTrust.h"

#include "OwnedFd.h"
#include "platform/core/AccessList.h"
#include "platform/core/FileOwners.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace serial {
namespace {

// Whether Uid is the user or root, who may change anything anyway.
bool Trusted(uid_t Uid, uid_t User)
{
    // Root counts as trusted, so a directory owned by root is not refused for its owner alone.
    return Uid == User || Uid == 0;
}

// How a group that may write the directory holds someone other than User and root,
// or empty when it holds no one else. What cannot be told counts as someone.
std::string OthersInGroup(gid_t Group, uid_t User)
{
    // A group that cannot be looked up is reported as untrusted rather than passed.
    const auto found = FindGroup(Group);
    if (!found)
        return "the group " + std::to_string(Group) + ", whose members are unknown";
    for (const std::string& member : found->Members) {
        // A listed member whose name gives no user id cannot be told from a stranger, so it is
        // refused too.
        if (const auto uid = FindUserId(member); !uid || !Trusted(*uid, User))
            return "the group " + found->Name + ", which holds " + member;
    }
    // AnyUser is read here as giving no answer when the user list cannot be read, and true when
    // some user outside the user and root has this group as primary group.
    const auto primary =
        AnyUser([&](const passwd& Entry) { return Entry.pw_gid == Group && !Trusted(Entry.pw_uid, User); });
    if (!primary)
        return "the group " + found->Name + ", whose users cannot all be read";
    if (*primary)
        return "the group " + found->Name + ", which holds other users";
    return {};
}

// Who other than User and root may write the directory of Info through the group
// bits (the mask, where an access list names more): empty when no one.
std::string OtherWriters(int Descriptor, const struct stat& Info, uid_t User)
{
    // Without the group write bit neither the owning group nor any named entry of an access list
    // can write, so nothing more is read.
    if (!(Info.st_mode & S_IWGRP))
        return {};
    std::error_code failure;
    const auto list = ReadAccessList(Descriptor, failure);
    if (!list)
        return "whoever its access list names, which cannot be read (" + failure.message() + ")";
    // An empty list means the plain mode bits hold, and the group bits belong to the owning group
    // alone.
    if (list->empty())
        return OthersInGroup(Info.st_gid, User);
    const auto writers = WritersInAccessList(*list);
    if (!writers)
        return "whoever its access list names, which is not understood";
    for (const uid_t uid : writers->Users) {
        if (!Trusted(uid, User))
            return UserName(uid) + ", as its access list says";
    }
    std::vector<gid_t> groups = writers->Groups;
    // The owning group goes first, so its members are the first looked at.
    if (writers->OwningGroup)
        groups.insert(groups.begin(), Info.st_gid);
    for (const gid_t gid : groups) {
        if (std::string others = OthersInGroup(gid, User); !others.empty())
            return others;
    }
    return {};
}

} // namespace

std::optional<LinksDirectoryDistrust> DistrustLinksDirectory(int Descriptor, const fs::path& Directory)
{
    struct stat info {};
    // Anything other than a directory gets nullopt, not a refusal.
    if (fstat(Descriptor, &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    const uid_t user = geteuid();
    const std::string directory =
        "the links directory " + Directory.string() + " (mode " + ModeText(info.st_mode) + ")";
    const std::string ownRemedy = "make it yours alone with \"chmod 700 " + Directory.string() + "\"";
    const std::string otherRemedy = "point TALMORIN_DEVICE_DIR at a directory of your own";
    const std::string refused = ", so no name is taken from it";
    // The owner is checked first: a foreign owner could change the mode back, whatever the bits
    // say now.
    if (!Trusted(info.st_uid, user))
        return LinksDirectoryDistrust{directory + " belongs to " + UserName(info.st_uid) + refused, otherRemedy};
    // A directory that root owns cannot be chmod'ed by the user, so its remedy is another
    // directory.
    const std::string& remedy = info.st_uid == user ? ownRemedy : otherRemedy;
    if (info.st_mode & S_IWOTH)
        return LinksDirectoryDistrust{directory + " may be written by every user" + refused, remedy};
    if (const std::string others = OtherWriters(Descriptor, info, user); !others.empty())
        return LinksDirectoryDistrust{directory + " may be written by " + others + refused, remedy};
    return std::nullopt;
}

std::optional<LinksDirectoryDistrust> DistrustLinksDirectory(const fs::path& Directory)
{
    // O_PATH needs no read permission on the directory, and the checks then all concern the object
    // opened here; nullopt when it cannot be opened.
    const OwnedFd directory(open(Directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory ? DistrustLinksDirectory(directory.Get(), Directory) : std::nullopt;
}

void CheckLinksDirectory(const fs::path& Directory)
{
    if (const auto distrust = DistrustLinksDirectory(Directory))
        throw UntrustedLinksDirectory(*distrust);
}

void MakePrivateDirectories(const fs::path& Directory)
{
    std::error_code error;
    // An empty path ends the walk up from a relative path.
    if (Directory.empty() || fs::is_directory(Directory, error))
        return;
    // The root's parent is itself, which ends the walk up.
    if (const fs::path parent = Directory.parent_path(); parent != Directory)
        MakePrivateDirectories(parent);
    if (mkdir(Directory.c_str(), 0700) != 0) {
        const int failure = errno;
        // Another process may make the directory between the check and mkdir; a directory found
        // then counts as made.
        if (failure == EEXIST && fs::is_directory(Directory, error))
            return;
        throw fs::filesystem_error("cannot make the links directory", Directory,
                                   std::error_code(failure, std::generic_category()));
    }
    // The umask may have taken the user's own bits away.
    if (chmod(Directory.c_str(), 0700) != 0)
        throw fs::filesystem_error("cannot make the links directory private", Directory,
                                   std::error_code(errno, std::generic_category()));
}

} // namespace serial

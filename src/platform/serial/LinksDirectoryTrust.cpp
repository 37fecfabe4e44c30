#include "LinksDirectoryTrust.h"

#include "platform/core/FileOwners.h"

#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace serial {
namespace {

// Whether Uid is the user or root, who may change anything anyway.
bool Trusted(uid_t Uid, uid_t User)
{
    return Uid == User || Uid == 0;
}

// Whether a user other than User and root has Group as primary group. The system
// keeps one walk through the users per process: walks take turns.
bool PrimaryGroupOfOthers(gid_t Group, uid_t User)
{
    static std::mutex walking;
    const std::lock_guard lock(walking);
    setpwent();
    bool others = false;
    std::vector<char> buffer(16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            break;
        if (entry.pw_gid == Group && !Trusted(entry.pw_uid, User)) {
            others = true;
            break;
        }
    }
    endpwent();
    return others;
}

// How a group that may write the directory holds someone other than User and root,
// or empty when it holds no one else.
std::string OthersInGroup(gid_t Group, uid_t User)
{
    const auto found = FindGroup(Group);
    if (!found)
        return "the group " + std::to_string(Group) + ", whose members are unknown";
    for (const std::string& member : found->Members) {
        if (const auto uid = FindUserId(member); !uid || !Trusted(*uid, User))
            return "the group " + found->Name + ", which holds " + member;
    }
    if (PrimaryGroupOfOthers(Group, User))
        return "the group " + found->Name + ", which holds other users";
    return {};
}

} // namespace

std::optional<LinksDirectoryDistrust> DistrustLinksDirectory(const fs::path& Directory)
{
    struct stat info {};
    if (stat(Directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    const uid_t user = geteuid();
    const std::string directory =
        "the links directory " + Directory.string() + " (mode " + ModeText(info.st_mode) + ")";
    const std::string ownRemedy = "make it yours alone with \"chmod 700 " + Directory.string() + "\"";
    const std::string otherRemedy = "point TALMORIN_DEVICE_DIR at a directory of your own";
    const std::string refused = ", so no name is taken from it";
    if (!Trusted(info.st_uid, user))
        return LinksDirectoryDistrust{directory + " belongs to " + UserName(info.st_uid) + refused, otherRemedy};
    const std::string& remedy = info.st_uid == user ? ownRemedy : otherRemedy;
    if (info.st_mode & S_IWOTH)
        return LinksDirectoryDistrust{directory + " may be written by every user" + refused, remedy};
    if (info.st_mode & S_IWGRP) {
        if (const std::string others = OthersInGroup(info.st_gid, user); !others.empty())
            return LinksDirectoryDistrust{directory + " may be written by " + others + refused, remedy};
    }
    return std::nullopt;
}

void CheckLinksDirectory(const fs::path& Directory)
{
    if (const auto distrust = DistrustLinksDirectory(Directory))
        throw UntrustedLinksDirectory(*distrust);
}

void MakePrivateDirectories(const fs::path& Directory)
{
    std::error_code error;
    if (Directory.empty() || fs::is_directory(Directory, error))
        return;
    if (const fs::path parent = Directory.parent_path(); parent != Directory)
        MakePrivateDirectories(parent);
    if (mkdir(Directory.c_str(), 0700) != 0) {
        const int failure = errno;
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

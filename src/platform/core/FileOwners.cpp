#include "FileOwners.h"

#include <cerrno>
#include <cstdio>

#include <grp.h>
#include <pwd.h>

namespace {

// Calls Lookup (getpwuid_r, getgrgid_r and the like) with Buffer grown until the
// entry fits; Found points into Buffer. False when there is no entry.
template <typename Entry, typename Call>
bool LookUp(Entry& Found, std::vector<char>& Buffer, Call&& Lookup)
{
    for (Buffer.resize(4096);; Buffer.resize(Buffer.size() * 2)) {
        Entry* result = nullptr;
        const int error = Lookup(&Found, Buffer.data(), Buffer.size(), &result);
        if (error != ERANGE || Buffer.size() > (1u << 20))
            return error == 0 && result;
    }
}

} // namespace

std::string ModeText(mode_t Mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(Mode & 07777));
    return text;
}

std::string UserName(uid_t Uid)
{
    passwd entry{};
    std::vector<char> buffer;
    const auto byId = [Uid](passwd* e, char* b, std::size_t n, passwd** r) { return getpwuid_r(Uid, e, b, n, r); };
    if (LookUp(entry, buffer, byId))
        return entry.pw_name;
    return "user " + std::to_string(Uid);
}

std::string GroupName(gid_t Gid)
{
    const auto found = FindGroup(Gid);
    return found ? found->Name : std::to_string(Gid);
}

std::optional<GroupEntry> FindGroup(gid_t Gid)
{
    group entry{};
    std::vector<char> buffer;
    const auto byId = [Gid](group* e, char* b, std::size_t n, group** r) { return getgrgid_r(Gid, e, b, n, r); };
    if (!LookUp(entry, buffer, byId))
        return std::nullopt;
    GroupEntry found{entry.gr_name, {}};
    for (char** member = entry.gr_mem; *member; ++member)
        found.Members.emplace_back(*member);
    return found;
}

std::optional<uid_t> FindUserId(const std::string& Name)
{
    passwd entry{};
    std::vector<char> buffer;
    const auto byName = [&Name](passwd* e, char* b, std::size_t n, passwd** r) {
        return getpwnam_r(Name.c_str(), e, b, n, r);
    };
    if (!LookUp(entry, buffer, byName))
        return std::nullopt;
    return entry.pw_uid;
}

/*
 * Turns modes, user ids and group ids into text for messages, and looks users and groups up in the
 * system databases. Every look-up goes through LookUpEntry, which grows a buffer that the
 * reentrant call fills. Names are copied out before that buffer goes.
 */
#include "FileOwners.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <grp.h>
#include <pwd.h>

std::string ModeText(mode_t Mode)
{
    char text[8];
    // Keeps only the permission, setuid, setgid and sticky bits: mode 0100755 gives "0755".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(Mode & 07777));
    return text;
}

std::string UserName(uid_t Uid)
{
    passwd entry{};
    std::vector<char> buffer;
    const auto byId = [Uid](passwd* e, char* b, std::size_t n, passwd** r) { return getpwuid_r(Uid, e, b, n, r); };
    if (LookUpEntry(entry, buffer, byId) == EntryLookup::Found)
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
    if (LookUpEntry(entry, buffer, byId) != EntryLookup::Found)
        return std::nullopt;
    // gr_mem is a null-terminated array pointing into buffer, so the names are copied here.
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
    if (LookUpEntry(entry, buffer, byName) != EntryLookup::Found)
        return std::nullopt;
    return entry.pw_uid;
}

std::optional<bool> AnyUser(const std::function<bool(const passwd&)>& Matches, NextUserCall Next)
{
    // The walk's position is per process, so walks take turns. setpwent starts at the first user,
    // and endpwent closes the database even after a match.
    static std::mutex walking;
    const std::lock_guard lock(walking);
    setpwent();
    std::optional<bool> found = false;
    std::vector<char> buffer;
    for (;;) {
        passwd entry{};
        const EntryLookup next = LookUpEntry(entry, buffer, Next);
        if (next != EntryLookup::Found) {
            // Missing ends the walk with false; only a failure makes the answer unknown.
            if (next == EntryLookup::Failed)
                found = std::nullopt;
            break;
        }
        if (Matches(entry)) {
            found = true;
            break;
        }
    }
    endpwent();
    return found;
}

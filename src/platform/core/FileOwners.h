#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/types.h>

// A file's permissions and owners, as messages name them and as the system's user
// and group databases know them.

// "0755", as chmod takes it.
std::string ModeText(mode_t Mode);

// The user's name ("root"), or "user 1234" when the system does not know it.
std::string UserName(uid_t Uid);

// The group's name ("dialout"), or its number when the system does not know it.
std::string GroupName(gid_t Gid);

struct GroupEntry {
    std::string Name;
    std::vector<std::string> Members; // the users it lists; not those whose primary group it is
};

// The group as the system knows it, or nullopt.
std::optional<GroupEntry> FindGroup(gid_t Gid);

// The id of the user Name, or nullopt when the system does not know it.
std::optional<uid_t> FindUserId(const std::string& Name);

// How a look-up in the user or group database (getpwuid_r, getgrgid_r, getpwent_r ...)
// ended.
enum class EntryLookup { Found, Missing, Failed };

// Calls Query with Buffer grown until the entry fits (up to 1 MiB); Found points into
// Buffer. Missing when there is no (further) entry; Failed when the database could not
// be read or the entry does not fit.
template <typename Entry, typename Call>
EntryLookup LookUpEntry(Entry& Found, std::vector<char>& Buffer, Call&& Query)
{
    for (Buffer.resize(4096);; Buffer.resize(Buffer.size() * 2)) {
        Entry* result = nullptr;
        const int error = Query(&Found, Buffer.data(), Buffer.size(), &result);
        if (error == ERANGE && Buffer.size() < (1u << 20))
            continue;
        if (error == 0 || error == ENOENT)
            return result ? EntryLookup::Found : EntryLookup::Missing;
        return EntryLookup::Failed;
    }
}

// The next user of a walk through the database, as getpwent_r gives it.
using NextUserCall = int (*)(passwd*, char*, std::size_t, passwd**);

// Whether Matches holds for any user the database lists (walked with Next, from the
// start), or nullopt when the walk failed before it found one: then it cannot be told.
// Walks take turns, since the system keeps one per process.
std::optional<bool> AnyUser(const std::function<bool(const passwd&)>& Matches, NextUserCall Next = ::getpwent_r);

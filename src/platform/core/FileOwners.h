#pragma once

#include <optional>
#include <string>
#include <vector>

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

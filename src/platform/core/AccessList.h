#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

// A file's POSIX access list, read from the extended attribute the kernel keeps it in
// (system.posix_acl_access). Parsed here: the format is small and stable, and the
// program needs no more than who may write.

// Who besides the owner and every user may write the file.
struct AccessListWriters {
    bool OwningGroup = false;  // the owning group's entry grants write, and the mask lets it
    std::vector<uid_t> Users;  // named users whose entry grants write through the mask
    std::vector<gid_t> Groups; // named groups likewise
};

// The writers Value (the attribute's bytes) names, or nullopt when it is no access
// list of the version the kernel writes (2).
std::optional<AccessListWriters> WritersInAccessList(std::string_view Value);

// The access list of the directory or file open as Descriptor (opened O_PATH too):
// empty when it has none beyond its mode bits, nullopt with Failure when it cannot be
// read.
std::optional<std::string> ReadAccessList(int Descriptor, std::error_code& Failure);

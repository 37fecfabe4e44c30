/*
 * Reads and parses a file's POSIX access list. ReadAccessList fetches the raw bytes of
 * system.posix_acl_access for a descriptor. WritersInAccessList decodes such bytes into the owning
 * group, named users and named groups whose entries grant write, after the mask. The two share no
 * state: a caller reads first, then parses a non-empty result.
 */
#include "AccessList.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/xattr.h>

namespace {

// The attribute's layout: a little-endian version, then entries of tag, permissions
// and id (uid or gid for named entries).
constexpr std::uint32_t version = 2;
constexpr std::size_t headerSize = 4;
constexpr std::size_t entrySize = 8;
constexpr std::uint16_t userObject = 0x01, namedUser = 0x02, groupObject = 0x04, namedGroup = 0x08,
                        mask = 0x10, everyone = 0x20;
constexpr std::uint16_t writes = 0x02;

// Assembles Size bytes from At, least significant first: the loop starts at the last byte and
// shifts each earlier one in below it, so bytes 02 00 00 00 give 2. The caller keeps At + Size
// within Bytes.
std::uint32_t Little(std::string_view Bytes, std::size_t At, std::size_t Size)
{
    std::uint32_t value = 0;
    for (std::size_t i = Size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(Bytes[At + i]);
    return value;
}

struct Entry {
    std::uint16_t Tag;
    std::uint16_t Permissions;
    std::uint32_t Id;
};

} // namespace

std::optional<AccessListWriters> WritersInAccessList(std::string_view Value)
{
    // A valid value is the 4-byte header plus whole 8-byte entries, so a 20-byte value holds two
    // entries and a 22-byte one is refused.
    if (Value.size() < headerSize || (Value.size() - headerSize) % entrySize != 0 ||
        Little(Value, 0, 4) != version)
        return std::nullopt;
    std::vector<Entry> entries;
    bool masked = false;
    std::uint16_t maskPermissions = 0;
    // Any unknown tag refuses the whole value. The mask is only noted in this pass, since it may
    // follow the entries it limits.
    for (std::size_t at = headerSize; at < Value.size(); at += entrySize) {
        const Entry entry{static_cast<std::uint16_t>(Little(Value, at, 2)),
                          static_cast<std::uint16_t>(Little(Value, at + 2, 2)), Little(Value, at + 4, 4)};
        if (entry.Tag == mask) {
            masked = true;
            maskPermissions = entry.Permissions;
        } else if (entry.Tag != userObject && entry.Tag != groupObject && entry.Tag != namedUser &&
                   entry.Tag != namedGroup && entry.Tag != everyone) {
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    AccessListWriters writers;
    for (const Entry& entry : entries) {
        // Without named entries there is no mask, and the owning group's entry stands as it is.
        if (!(entry.Permissions & writes) || (masked && !(maskPermissions & writes)))
            continue;
        if (entry.Tag == groupObject)
            writers.OwningGroup = true;
        else if (entry.Tag == namedUser)
            writers.Users.push_back(static_cast<uid_t>(entry.Id));
        else if (entry.Tag == namedGroup)
            writers.Groups.push_back(static_cast<gid_t>(entry.Id));
    }
    return writers;
}

std::optional<std::string> ReadAccessList(int Descriptor, std::error_code& Failure)
{
    static constexpr char name[] = "system.posix_acl_access";
    // A descriptor opened O_PATH has no attributes of its own; its /proc link does.
    const std::string viaProc = "/proc/self/fd/" + std::to_string(Descriptor);
    // Tries the descriptor itself first; only EBADF, as an O_PATH descriptor gives, falls back to
    // its path under /proc.
    const auto size = [&](char* Buffer, std::size_t Size) {
        const ssize_t read = fgetxattr(Descriptor, name, Buffer, Size);
        return read < 0 && errno == EBADF ? getxattr(viaProc.c_str(), name, Buffer, Size) : read;
    };
    // Asks for the size, then reads. If the attribute grew in between, the read fails with ERANGE
    // and the loop asks again. ENODATA and ENOTSUP mean there is no list, which is reported as an
    // empty string.
    for (;;) {
        const ssize_t needed = size(nullptr, 0);
        if (needed < 0) {
            if (errno == ENODATA || errno == ENOTSUP)
                return std::string();
            Failure = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        std::string value(static_cast<std::size_t>(needed), '\0');
        const ssize_t read = size(value.data(), value.size());
        if (read >= 0) {
            // The attribute may have shrunk between the two calls, so the string is cut to what
            // was read.
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE) {
            Failure = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
    }
}

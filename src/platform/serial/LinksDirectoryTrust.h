#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// Whether the links directory of the device namespace is the user's own. A link
// another user planted in it would be opened as the user's own device, so, as ssh
// refuses loose key files, no name is taken from a directory someone else may change.
namespace serial {

struct LinksDirectoryDistrust {
    // "the links directory /tmp (mode 1777) may be written by every user, so no name
    // is taken from it"
    std::string Reason;
    // "make it yours alone with "chmod 700 /home/u/devices""
    std::string Remedy;
};

// Why no name may be taken from the directory open as Descriptor (named Directory in
// the reason), or nullopt when names may be taken (and when it is no directory).
// Refused is a directory that every user may write; one that a user other than the
// user and root may write by its access list; one that a group may write, by its mode
// or its access list, which holds someone other than the user and root (a member the
// group lists, or a user whose primary group it is; a group whose members cannot all
// be read may hold anyone); and one that belongs to neither the user nor root. The
// user is the effective user.
std::optional<LinksDirectoryDistrust> DistrustLinksDirectory(int Descriptor, const std::filesystem::path& Directory);

// The same for the directory at Directory now; nullopt when there is none.
std::optional<LinksDirectoryDistrust> DistrustLinksDirectory(const std::filesystem::path& Directory);

// A name refused for its links directory; what() is the reason.
class UntrustedLinksDirectory : public std::runtime_error {
public:
    explicit UntrustedLinksDirectory(const LinksDirectoryDistrust& Distrust)
        : std::runtime_error(Distrust.Reason), FRemedy(Distrust.Remedy)
    {
    }
    const std::string& Remedy() const noexcept { return FRemedy; }

private:
    std::string FRemedy;
};

// Throws UntrustedLinksDirectory when DistrustLinksDirectory finds a reason.
void CheckLinksDirectory(const std::filesystem::path& Directory);

// Makes Directory, and every missing directory above it, with mode 0700 whatever the
// umask: a directory only its user may change. Throws std::filesystem::filesystem_error.
void MakePrivateDirectories(const std::filesystem::path& Directory);

} // namespace serial

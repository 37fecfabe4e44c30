#pragma once

#include "LinksDirectoryTrust.h"
#include "OwnedFd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace serial {

// The links directory, opened once: whether names may be taken from it is judged on
// the very directory that is then listed and whose links are read, so a path made to
// lead elsewhere after the check changes nothing, and one listing has one verdict.
class OpenedLinksDirectory {
public:
    explicit OpenedLinksDirectory(std::filesystem::path Directory);

    const std::filesystem::path& Path() const { return FPath; }
    // Why no name may be taken from it: EPERM when others may change it (Distrust says
    // how), EACCES when it may not be reached. None when names may be taken, and when
    // there is no such directory, which holds no names.
    std::error_code Failure() const { return FFailure; }
    const std::optional<LinksDirectoryDistrust>& Distrust() const { return FDistrust; }

    // The names of its entries, in no order. Failure says why there are none from a
    // directory that is there: Failure(), or EACCES for one that may be searched but
    // not read.
    std::vector<std::string> EntryNames(std::error_code* Failure) const;
    // Whether it holds an entry named Entry, of any kind.
    bool Holds(const std::string& Entry) const;
    // Where the link Entry leads, as written in it; nullopt when Entry is no link.
    std::optional<std::filesystem::path> ReadLink(const std::string& Entry) const;
    // The directory's own path, without links in it, which a relative target counts from.
    const std::filesystem::path& RealPath() const { return FRealPath; }

private:
    std::filesystem::path FPath;
    OwnedFd FDirectory;
    bool FReadable = false;
    std::filesystem::path FRealPath;
    std::error_code FFailure;
    std::optional<LinksDirectoryDistrust> FDistrust;
};

} // namespace serial

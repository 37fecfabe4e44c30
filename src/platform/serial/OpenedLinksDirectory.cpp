/*
 * Opens the links directory once and answers every later question through that one descriptor:
 * listing, probing and reading links. The constructor settles the state the methods share: the
 * descriptor, whether it may be read, the failure and distrust verdict, and the real path. Each
 * method returns nothing when a failure was recorded or the directory is absent.
 */
#include "OpenedLinksDirectory.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace serial {
namespace {

std::error_code LastErrno()
{
    return {errno, std::generic_category()};
}

// Where the descriptor's directory is now, by the kernel's account of it.
fs::path RealPathOf(int Descriptor, const fs::path& Directory)
{
    std::error_code error;
    fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(Descriptor), error);
    if (!error && real.is_absolute())
        return real;
    // When /proc cannot tell and the path cannot be resolved either, the path is used as given.
    real = fs::weakly_canonical(fs::absolute(Directory, error), error);
    return error ? Directory : real;
}

} // namespace

OpenedLinksDirectory::OpenedLinksDirectory(fs::path Directory) : FPath(std::move(Directory))
{
    FDirectory = OwnedFd(open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FReadable = static_cast<bool>(FDirectory);
    // One that may be searched but not read still serves the names asked for exactly.
    if (!FDirectory && errno == EACCES)
        FDirectory = OwnedFd(open(FPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!FDirectory) {
        // An absent directory is no failure, only one that holds no names.
        if (errno != ENOENT && errno != ENOTDIR)
            FFailure = LastErrno();
        return;
    }
    FDistrust = DistrustLinksDirectory(FDirectory.Get(), FPath);
    if (FDistrust)
        FFailure = std::make_error_code(std::errc::operation_not_permitted);
    FRealPath = RealPathOf(FDirectory.Get(), FPath);
}

std::vector<std::string> OpenedLinksDirectory::EntryNames(std::error_code* Failure) const
{
    std::vector<std::string> names;
    std::error_code failure = FFailure;
    if (!failure && FDirectory && !FReadable)
        failure = std::make_error_code(std::errc::permission_denied);
    if (failure || !FDirectory) {
        if (Failure && failure)
            *Failure = failure;
        return names;
    }
    // A directory stream owns its descriptor: it gets a copy, read from the start.
    const int copy = fcntl(FDirectory.Get(), F_DUPFD_CLOEXEC, 0);
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(copy >= 0 ? fdopendir(copy) : nullptr, closedir);
    if (!stream) {
        // errno is read before close, which could overwrite it; a failed fdopendir did not take
        // the copy, so it is closed here.
        if (Failure)
            *Failure = LastErrno();
        if (copy >= 0)
            close(copy);
        return names;
    }
    rewinddir(stream.get());
    while (const dirent* entry = readdir(stream.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

bool OpenedLinksDirectory::Holds(const std::string& Entry) const
{
    struct stat info {};
    // With AT_SYMLINK_NOFOLLOW, a link whose target is missing still counts as held.
    return !FFailure && FDirectory && fstatat(FDirectory.Get(), Entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<fs::path> OpenedLinksDirectory::ReadLink(const std::string& Entry) const
{
    if (FFailure || !FDirectory)
        return std::nullopt;
    // readlinkat truncates without saying so, so a result that fills the buffer may be cut; the
    // buffer grows 256, 512 and so on until the result comes back shorter.
    for (std::string target(256, '\0');; target.resize(target.size() * 2)) {
        const ssize_t size = readlinkat(FDirectory.Get(), Entry.c_str(), target.data(), target.size());
        if (size < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(size) < target.size()) {
            target.resize(static_cast<std::size_t>(size));
            return fs::path(target);
        }
    }
}

} // namespace serial

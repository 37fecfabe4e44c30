#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace talker {

// A COM name in the device namespace that stands for the talker's device for as long
// as this lives. A link left behind by a killed talker, to a device that is gone, is
// simply replaced; one to a device still there (another talker's, most likely) is
// replaced with a warning.
class ComLink {
public:
    // Throws std::filesystem::filesystem_error when the links directory cannot be written.
    ComLink(std::string Name, std::filesystem::path Target, std::ostream& Warnings);
    // Removes the link unless someone has pointed it elsewhere since.
    ~ComLink();
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;

    // Where the link lives.
    std::filesystem::path LinkPath() const;

private:
    std::string FName;
    std::filesystem::path FTarget;
};

} // namespace talker

#pragma once

#include <string>

namespace talker {

class Pacer;

// What the talker sends, a piece at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next piece. Line is the paced line (nullptr when flooding); a source with a
    // schedule leaves it idle until the piece is due. An empty piece sends nothing: the
    // source is asked again when the line's clock has reached the time it left it at.
    virtual std::string Next(Pacer* Line) = 0;
    // Whether everything has been sent: the talker then stays on the line, quiet.
    virtual bool Exhausted() const { return false; }
};

} // namespace talker

#pragma once

#include <deque>
#include <string>
#include <string_view>

// What a plain TTY screen shows for a stream of received blocks, from the rules alone:
// each byte is a cell; BS steps back and blanks; TAB writes eight blanks; CR and LF
// each start a new line, the second of a CR LF or LF CR pair in one block does not,
// nor does an LF that opens a block after a block that ended in CR; the line wraps
// after its last column. Lines are kept newest first, as many as the screen and its
// history hold.
class TtyModel {
public:
    TtyModel(int Columns, int Lines) : FColumns(Columns), FLines(Lines) { FText.assign(1, Blank()); }

    void Block(std::string_view Bytes)
    {
        if (Bytes.empty())
            return;
        const std::size_t start = (FLast == '\r' && Bytes.front() == '\n') ? 1 : 0;
        FLast = Bytes.back();
        for (std::size_t i = start; i < Bytes.size(); ++i) {
            const char c = Bytes[i];
            const char before = i > start ? Bytes[i - 1] : '\0';
            if (c == '\b') {
                if (FX > 0)
                    FText.front()[--FX] = ' ';
            } else if (c == '\t') {
                for (int n = 0; n < 8; ++n)
                    Put(' ');
            } else if (c == '\n') {
                if (before != '\r')
                    NewLine();
            } else if (c == '\r') {
                if (before != '\n')
                    NewLine();
            } else {
                Put(c);
            }
        }
    }

    // Line Y, 0 the newest; blank beyond what has been written.
    std::string Line(int Y) const { return Y < static_cast<int>(FText.size()) ? FText[Y] : Blank(); }
    int CaretX() const { return FX; }

private:
    std::string Blank() const { return std::string(static_cast<std::size_t>(FColumns), ' '); }

    void Put(char C)
    {
        FText.front()[FX] = C;
        if (++FX >= FColumns)
            NewLine();
    }

    void NewLine()
    {
        FText.push_front(Blank());
        if (static_cast<int>(FText.size()) > FLines)
            FText.pop_back();
        FX = 0;
    }

    int FColumns;
    int FLines;
    std::deque<std::string> FText;
    int FX = 0;
    char FLast = ' ';
};

#pragma once

#include <QString>

class QFont;

// Text from outside (a link's target, a USB product string) as a tool tip shows it:
// as it is, never read as markup, and in lines no wider than Width pixels in Font,
// broken between words where it can and inside a word too long for a line, so that a
// tip of any length stays within the screen's width. Qt takes the result as rich text.
QString PlainToolTip(const QString& Text, const QFont& Font, int Width);

/*
 * Measures fonts through Qt's font metrics and lists the installed font families for the global
 * Screen object.
 */
#include "FontMetrics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

TScreen Screen;

TTextMetric GetTextMetrics(const TFont& Font)
{
    const QFont font = Font.ToQFont();
    const QFontMetrics metrics(font);
    TTextMetric tm;
    tm.tmHeight = metrics.height();
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    // Qt's leading can be negative, so it is clamped to 0.
    tm.tmExternalLeading = std::max(0, metrics.leading());
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    // The flag is set for a face that is not fixed-pitch.
    if (!QFontInfo(font).fixedPitch())
        tm.tmPitchAndFamily |= TMPF_FIXED_PITCH;
    return tm;
}

std::vector<std::string> TScreen::Fonts() const
{
    // While the override is set, the font database is not read at all.
    if (FontsOverride)
        return FontsOverride();
    std::vector<std::string> fonts;
    for (const QString& family : QFontDatabase::families())
        fonts.push_back(family.toStdString());
    // Names are compared as QStrings ignoring case, so "arial" sorts before "Courier".
    std::sort(fonts.begin(), fonts.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return fonts;
}

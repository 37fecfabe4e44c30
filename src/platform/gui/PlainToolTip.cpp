#include "PlainToolTip.h"

#include <QFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

QString PlainToolTip(const QString& Text, const QFont& Font, int Width)
{
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(Width);
        lines.append(Text.mid(line.textStart(), line.textLength()).toHtmlEscaped());
    }
    layout.endLayout();
    // Always markup of our own, so that Qt never guesses from the text whether it is
    // markup; the lines keep the breaks made here and are not wrapped again.
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

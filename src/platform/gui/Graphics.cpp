#include "Graphics.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>

QColor ColorToQColor(TColor Color)
{
    if ((Color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (Color) {
        case clBtnFace: return palette.color(QPalette::Button);
        case clWindowText: return palette.color(QPalette::WindowText);
        case clWindow: return palette.color(QPalette::Base);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

QFont TFont::ToQFont() const
{
    QFont font(QString::fromStdString(Name));
    if (Height < 0)
        font.setPixelSize(-Height);
    else if (Height > 0)
        font.setPixelSize(Height * 4 / 5); // a cell height includes the leading
    if (Pitch == fpFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    font.setBold(Style & (1u << fsBold));
    font.setItalic(Style & (1u << fsItalic));
    font.setUnderline(Style & (1u << fsUnderline));
    font.setStrikeOut(Style & (1u << fsStrikeOut));
    return font;
}

void InstallFontSubstitutions()
{
    QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans", "Sans Serif"});
    QFont::insertSubstitutions("MS Sans Serif", {"DejaVu Sans", "Liberation Sans", "Sans Serif"});
    QFont::insertSubstitutions("Terminal", {"DejaVu Sans Mono", "Liberation Mono", "Monospace"});
}

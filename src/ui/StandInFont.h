#pragma once

#include <QFont>

// The windows' font: a free stand-in for Tahoma, sized in pixels as the layouts expect.
inline QFont StandInFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

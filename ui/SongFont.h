#pragma once

#include <QFont>
#include <QString>

namespace quenfold {

// Maps the Song family names the window asks for ("宋体", "SimSun") onto an installed
// Song-style CJK font ("AR PL UMing CN" first, else any font for Simplified Chinese), so
// Chinese never shows as boxes, followed by the colour emoji font "Noto Color Emoji" when it
// is installed, so emoji do not either. Call once after the application object exists.
// Returns the family chosen first, or an empty text when no CJK font is installed.
QString MapSongFontFamilies();

// Returns the window's Song font at a pixel size.
QFont SongFont(int pixelSize);

}  // namespace quenfold

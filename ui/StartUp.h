#pragma once

class QApplication;

namespace quenfold {

// Prepares the application for the window, once, after the application object exists:
// Qt's own translations for the system's locale (InstallQtTranslations) and the window's
// fonts (MapSongFontFamilies).
void PrepareApplication(QApplication& application);

}  // namespace quenfold

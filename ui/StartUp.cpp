/*
 * Installs Qt's translations for the system locale, then maps the Song font families onto
 * installed fonts.
 */
#include "ui/StartUp.h"

#include <QApplication>

#include "ui/QtTranslations.h"
#include "ui/SongFont.h"

namespace quenfold {

void PrepareApplication(QApplication& application) {
    InstallQtTranslations(application);
    MapSongFontFamilies();
}

}  // namespace quenfold

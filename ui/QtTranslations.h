#pragma once

#include <QLocale>

class QCoreApplication;

namespace quenfold {

// Installs Qt's own translations for the locale's languages (the texts of Qt's file dialogs
// and message box buttons) into the application, from the folder Qt's translations are
// installed in (Debian's qt6-translations-l10n). Returns whether a translation was found;
// without one Qt's texts stay English.
bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale = QLocale::system());

}  // namespace quenfold

// Quenfold's entry point: the application object, the one main window, the event loop.
#include <QApplication>
#include <QScreen>

#include "ui/Main.h"
#include "ui/StartUp.h"

namespace {

// Shows the window centred on the screen it opens on.
void ShowCentred(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        window.move(available.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.show();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quenfold"));
    quenfold::PrepareApplication(application);
    quenfold::TMainFrm mainFrm;
    ShowCentred(mainFrm);
    application.exec();
    return 0;  // nothing is saved; the run always ends with 0
}

#pragma once

#include <QString>
#include <QtTest>

#include "ui/Main.h"

namespace quenfold::test {

// The main window, shown and active, with its controls found by their names.
struct ShownWindow {
    TMainFrm frame;

    ShownWindow() {
        frame.show();
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame)) qFatal("window not active");
    }

    // Returns the control with the given name; stops the test when there is none.
    template <class T = QWidget>
    T& Get(const char* name) {
        T* widget = frame.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) qFatal("no control %s", name);
        return *widget;
    }
};

}  // namespace quenfold::test

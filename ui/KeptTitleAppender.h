#pragma once

#include <vector>

#include <QElapsedTimer>

#include "similarity/Title.h"

class QPlainTextEdit;
class QWidget;

namespace quenfold {

// The window's kept-title sink of the removal pass: appends each kept title to the editor
// as a new last line, then processes pending events once, so the user can act between
// titles. While it lives, the given widgets repaint at most once per frame interval
// instead of after every title, and the editor scrolls to its newest line at that moment;
// what a person sees is the same.
class KeptTitleAppender {
public:
    KeptTitleAppender(QPlainTextEdit& editor, std::vector<QWidget*> throttled);
    ~KeptTitleAppender();
    KeptTitleAppender(const KeptTitleAppender&) = delete;
    KeptTitleAppender& operator=(const KeptTitleAppender&) = delete;

    void operator()(const Title& title);

    // Time between two repaints of the throttled widgets during the pass.
    static constexpr qint64 kFrameIntervalMs = 33;  // about 30 frames a second

private:
    void SetUpdatesEnabled(bool enabled);

    QPlainTextEdit& editor_;
    std::vector<QWidget*> throttled_;
    QElapsedTimer sinceFrame_;
};

}  // namespace quenfold

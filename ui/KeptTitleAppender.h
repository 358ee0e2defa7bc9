#pragma once

#include <vector>

#include <QElapsedTimer>

#include "files/EditorText.h"
#include "similarity/Title.h"

class QPlainTextEdit;
class QWidget;

namespace quenfold {

// The window's kept-title sink of the removal pass. Each kept title goes to the editor as a
// new last line, and pending events are processed between titles, so the user can act while
// the pass runs. The first kept titles are appended one at a time, each followed by a round
// of event processing. After them, titles wait in a batch and a round of event processing
// happens once kEventIntervalMs have passed since the last one: the batch is appended first,
// in one edit, so every event is handled with every title kept before it in the editor, just
// as if each had been appended on its own.
//
// While the appender lives, the given widgets repaint only in some rounds, the frames, and
// the editor scrolls to its newest line at those moments. Frames come at most every
// kFrameIntervalMs, and rarer when painting is slow (a slow display, a large window, glyphs
// drawn for the first time): after a frame whose round took t, the next one waits at least
// kFrameCostFactor times t, up to kLongestFrameIntervalMs, so painting takes about a tenth
// of the pass at most.
class KeptTitleAppender {
public:
    KeptTitleAppender(QPlainTextEdit& editor, std::vector<QWidget*> throttled);
    // Appends the titles still waiting (a pass that failed keeps what it handed over).
    ~KeptTitleAppender();
    KeptTitleAppender(const KeptTitleAppender&) = delete;
    KeptTitleAppender& operator=(const KeptTitleAppender&) = delete;

    void operator()(const Title& title);

    // Appends the titles still waiting and, when there were any, processes pending events
    // once: the round that follows the last kept title. Called when the pass has ended.
    void Finish();

    // Kept titles appended one at a time before batches begin: a short pass is handed
    // over title by title, one change of the editor and one round of events for each.
    static constexpr int kTitlesOneByOne = 100;
    // Time between two rounds of event processing while titles are batched, as far as the
    // pass lets it (a round can only happen when a title is kept): input is answered within
    // it, well inside the tenth of a second a person takes for immediate. Each round lays
    // out the newest lines once more, so rounds are not made more frequent than needed.
    static constexpr qint64 kEventIntervalMs = 50;
    // Shortest and longest time between two frames, and how many times the last frame's
    // round the next one waits at least.
    static constexpr qint64 kFrameIntervalMs = 33;  // about 30 frames a second at most
    static constexpr qint64 kLongestFrameIntervalMs = 250;
    static constexpr qint64 kFrameCostFactor = 9;

private:
    void ProcessEvents();
    void SetUpdatesEnabled(bool enabled);

    QPlainTextEdit& editor_;
    std::vector<QWidget*> throttled_;
    EditorLineBatch waiting_;
    int kept_ = 0;
    QElapsedTimer sinceEvents_;
    QElapsedTimer sinceFrame_;
    qint64 frameIntervalMs_ = kFrameIntervalMs;
};

}  // namespace quenfold

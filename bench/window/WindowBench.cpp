// The window's share of a removal pass, title by title, on the real main window: a single
// append to the right editor (with its label refresh), a round of event processing, and the
// pass's sink, which appends the first kept titles one by one and the rest in batches with a
// round of events between them. (window_pass_bench times the whole pass end to end.)
// Usage: window_bench [kept titles ...] (default 20000 100000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>

#include "files/EditorText.h"
#include "files/TitleQString.h"
#include "similarity/Title.h"
#include "ui/KeptTitleAppender.h"
#include "ui/Main.h"
#include "ui/SongFont.h"

namespace {

// A headline-like title: 20 characters from the first 3,500 CJK ideographs (about the size
// of the set of characters in common use), then its index.
quenfold::Title SampleTitle(int index) {
    quenfold::Title title;
    unsigned state = static_cast<unsigned>(index) * 2654435761u + 12345u;
    for (int i = 0; i < 20; ++i) {
        state = state * 1103515245u + 12345u;
        title += static_cast<char16_t>(0x4E00 + (state >> 8) % 3500);
    }
    title += u' ';
    for (char c : std::to_string(index)) title += static_cast<char16_t>(c);
    return title;
}

// What one kept title costs the window.
enum class Share {
    AppendOnly,      // the append alone, into an editor with nothing connected
    AppendAndLabel,  // the append into mmo3, which refreshes its label
    Sink,            // the pass's sink: appends, label refreshes and rounds of events
    EventsOnly,      // one round of event processing alone, nothing appended
};

const char* Name(Share share) {
    switch (share) {
        case Share::AppendOnly: return "append only";
        case Share::AppendAndLabel: return "append + label refresh";
        case Share::Sink: return "the pass's sink (batched appends, label, events)";
        case Share::EventsOnly: return "event processing alone";
    }
    return "";
}

void Measure(int keptTitles, Share share) {
    quenfold::TMainFrm window;
    window.show();
    QCoreApplication::processEvents();
    QPlainTextEdit unconnected(&window);  // shown inside the window, no label wired
    unconnected.setGeometry(0, 0, 450, 500);
    unconnected.show();
    auto& right = share == Share::AppendOnly ? unconnected : *window.findChild<QPlainTextEdit*>(QStringLiteral("mmo3"));
    auto& label = *window.findChild<QLabel*>(QStringLiteral("LblAddDictCount"));
    std::vector<quenfold::Title> titles;
    titles.reserve(static_cast<std::size_t>(keptTitles));
    for (int i = 0; i < keptTitles; ++i) titles.push_back(SampleTitle(i));

    std::printf("%d kept titles, %s\n", keptTitles, Name(share));
    const int chunk = keptTitles / 5;
    QElapsedTimer total;
    QElapsedTimer part;
    total.start();
    part.start();
    {
        quenfold::KeptTitleAppender append(right, {&right, &label});
        for (int i = 0; i < keptTitles; ++i) {
            if (share == Share::Sink)
                append(titles[static_cast<std::size_t>(i)]);
            else if (share == Share::EventsOnly)
                QCoreApplication::processEvents();
            else
                quenfold::AppendEditorLine(right, quenfold::TitleToQString(titles[static_cast<std::size_t>(i)]));
            if ((i + 1) % chunk == 0) {
                std::printf("  titles %6d-%6d: %6.2f us per kept title\n", i + 1 - chunk, i + 1,
                            double(part.nsecsElapsed()) / 1000.0 / chunk);
                part.restart();
            }
        }
    }
    std::printf("  all: %.2f us per kept title (%.2f s); label %s\n",
                double(total.nsecsElapsed()) / 1000.0 / keptTitles, double(total.nsecsElapsed()) / 1e9,
                qPrintable(label.text()));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quenfold::MapSongFontFamilies();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {20000, 100000};
    for (int size : sizes)
        for (Share share : {Share::EventsOnly, Share::AppendOnly, Share::AppendAndLabel, Share::Sink})
            Measure(size, share);
    return 0;
}

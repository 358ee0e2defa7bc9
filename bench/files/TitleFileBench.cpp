// Reads and writes a generated title file of a given size and prints the speed and the
// peak memory of each step against the file's size.
// Usage: title_file_bench [text|titles] [megabytes]   (default: text 200)
//   text:   the import's path, file to editor text (CR LF joined), then export of that text
//   titles: file to a title list, as the command-line tool reads it
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include "files/TitleFileReader.h"
#include "files/TitleFileWriter.h"

namespace {

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes about `bytes` bytes of Chinese titles of 8 to 40 characters, CR LF after each,
// in pieces so the generator holds no copy of the file.
void Generate(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    std::uint64_t state = 12345;
    auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
    QByteArray piece;
    qint64 written = 0;
    while (written < bytes) {
        piece.clear();
        while (piece.size() < (1 << 20)) {
            const int length = 8 + int(next() % 33);
            for (int i = 0; i < length; ++i) piece += QString(QChar(char16_t(0x4e00 + next() % 3000))).toUtf8();
            piece += "\r\n";
        }
        written += file.write(piece);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool titles = argc > 1 && std::strcmp(argv[1], "titles") == 0;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 200;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.txt"));
    Generate(path, megabytes << 20);
    const double fileMiB = double(QFile(path).size()) / (1 << 20);
    const long base = PeakKiB();
    std::printf("file: %.1f MiB, peak before reading: %.1f MiB\n", fileMiB, base / 1024.0);

    auto start = std::chrono::steady_clock::now();
    if (titles) {
        const quenfold::TitleList list = quenfold::ReadTitleFile(path);
        const double s = Seconds(start);
        std::printf("read to title list: %zu titles, %.2f s, %.0f MiB/s, peak growth %.1f MiB = %.2f x file\n",
                    list.size(), s, fileMiB / s, (PeakKiB() - base) / 1024.0, (PeakKiB() - base) / 1024.0 / fileMiB);
        return 0;
    }
    const QString text = quenfold::ReadTitleFileText(path);
    double s = Seconds(start);
    const long afterRead = PeakKiB();
    std::printf("read to editor text: %lld units, %.2f s, %.0f MiB/s, peak growth %.1f MiB = %.2f x file (text itself "
                "%.1f MiB)\n",
                static_cast<long long>(text.size()), s, fileMiB / s, (afterRead - base) / 1024.0,
                (afterRead - base) / 1024.0 / fileMiB, text.size() * 2.0 / (1 << 20));

    start = std::chrono::steady_clock::now();
    quenfold::WriteTitleFile(dir.filePath(QStringLiteral("out.txt")), text);
    s = Seconds(start);
    std::printf("write: %.2f s, %.0f MiB/s, peak growth while writing %.1f MiB\n", s, fileMiB / s,
                (PeakKiB() - afterRead) / 1024.0);
    return 0;
}

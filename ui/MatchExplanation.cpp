/*
 * Builds the rich text shown for one removal. Both titles are read from the pass record and
 * aligned with AlignTitles. Each title is then cut into one piece per stretch, and each stretch
 * becomes a cell in two parallel table rows, styled by its edit kind. The loop that fills the
 * cells also counts each kind of edit. The paragraph after the table gives the score arithmetic,
 * the threshold in force, and a legend drawn with the same styles as the cells.
 */
#include "ui/MatchExplanation.h"

#include <algorithm>
#include <vector>

#include <QChar>

#include "files/EditorForm.h"
#include "files/TitleQString.h"
#include "similarity/TitleAlignment.h"
#include "ui/RemovalTexts.h"

namespace quenfold {

namespace {

// The look of each kind of stretch; the same styles make the legend.
QString Style(EditKind kind) {
    // Same gets an empty style; Marked skips the span for it, so unchanged stretches stay plain
    // text.
    switch (kind) {
        case EditKind::Same: return {};
        case EditKind::Changed: return QStringLiteral("background-color:#ffe0a8;");
        case EditKind::Deleted:
            return QStringLiteral("background-color:#ffd2d2;color:#b00000;text-decoration:line-through;");
        case EditKind::Inserted:
            return QStringLiteral("background-color:#c8f0c8;color:#006000;text-decoration:underline;");
        case EditKind::Swapped: return QStringLiteral("background-color:#c8dcff;");
    }
    // Reached only for a value outside the listed kinds, which is then drawn unstyled.
    return {};
}

QString Marked(const QString& text, EditKind kind) {
    // Escaping comes first, so a title holding < or & shows as text instead of being read as
    // markup.
    const QString escaped = text.toHtmlEscaped();
    // An empty piece, a stretch with no units on this side, gets no span, so nothing coloured is
    // drawn for it.
    if (kind == EditKind::Same || text.isEmpty()) return escaped;
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(Style(kind), escaped);
}

// The units of one title in each stretch. A character held as a surrogate pair that a
// stretch boundary cuts in two is shown whole in the later stretch, so it is never drawn as
// two broken halves.
std::vector<QString> Pieces(TitleView title, const std::vector<AlignmentSpan>& spans, bool kept) {
    std::vector<QString> pieces;
    // One piece is pushed for every span, so pieces[s] lines up with spans[s]. The reserve also
    // keeps previous, a pointer into the vector, valid across the later push_back calls.
    pieces.reserve(spans.size());
    QString* previous = nullptr;
    for (const AlignmentSpan& span : spans) {
        const TitleView units =
            kept ? title.substr(span.keptBegin, span.keptLength) : title.substr(span.laterBegin, span.laterLength);
        pieces.push_back(TitleToQString(units));
        QString& piece = pieces.back();
        // An empty piece never becomes previous, so a pair split around an empty stretch is still
        // joined.
        if (piece.isEmpty()) continue;
        // Example: with H and L the two halves of a pair, "xH" followed by "Lz" become "x" and
        // "HLz".
        if (previous != nullptr && previous->back().isHighSurrogate() && piece.front().isLowSurrogate()) {
            piece.prepend(previous->back());
            previous->chop(1);
        }
        previous = &piece;
    }
    return pieces;
}

}  // namespace

QString MatchExplanation(const PassRecord& record, const RecordedRemoval& removal) {
    const TitleView kept = record.TitleAt(removal.keptBy);
    const TitleView removed = record.TitleAt(removal.removed);
    // Argument order matters: the kept fields of a span index the first title and the later fields
    // the second, which Pieces reads with kept true and false.
    const TitleAlignment alignment = AlignTitles(kept, removed);
    const std::vector<QString> keptPieces = Pieces(kept, alignment.spans, true);
    const std::vector<QString> removedPieces = Pieces(removed, alignment.spans, false);

    QString keptRow;
    QString removedRow;
    // These totals add up stretch lengths in units, so a character held as a surrogate pair counts
    // two. A swapped stretch counts once however long it is.
    std::size_t changed = 0;
    std::size_t deleted = 0;
    std::size_t inserted = 0;
    std::size_t swaps = 0;
    for (std::size_t s = 0; s < alignment.spans.size(); ++s) {
        const AlignmentSpan& span = alignment.spans[s];
        // In the editors' form: characters that would break a line show as there.
        keptRow += QStringLiteral("<td>%1</td>").arg(Marked(ToEditorForm(keptPieces[s]), span.kind));
        removedRow += QStringLiteral("<td>%1</td>").arg(Marked(ToEditorForm(removedPieces[s]), span.kind));
        switch (span.kind) {
            case EditKind::Same: break;
            case EditKind::Changed: changed += span.keptLength; break;
            case EditKind::Deleted: deleted += span.keptLength; break;
            case EditKind::Inserted: inserted += span.laterLength; break;
            case EditKind::Swapped: ++swaps; break;
        }
    }
    // This is 0 only when both titles are empty, which gets its own sentence because the formula
    // would divide by it.
    const std::size_t longer = std::max(kept.size(), removed.size());

    // The pre setting keeps runs of spaces inside titles from collapsing in the cells.
    QString html = QStringLiteral("<html><body style=\"white-space:pre\">");
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    // Row numbers are record indexes plus one, since the editors count lines from 1.
    html += QStringLiteral("<tr><td>保留的标题（第 %1 行）：</td>%2</tr>").arg(removal.keptBy + 1).arg(keptRow);
    html += QStringLiteral("<tr><td>去除的标题（第 %1 行）：</td>%2</tr>").arg(removal.removed + 1).arg(removedRow);
    html += QStringLiteral("</table>");
    if (longer == 0) {
        html += QStringLiteral("<p>两个标题都是空的，相似度为 100%。");
    } else {
        html += QStringLiteral("<p>相似度 %1% = 1 − 编辑距离 %2 ÷ 较长标题的 %3 个字符（精确值 %4）")
                    .arg(ShownScore(removal.score))
                    .arg(alignment.distance)
                    .arg(longer)
                    .arg(ExactNumber(removal.score));
    }
    // A threshold with no value is reported as empty, which every score reaches.
    html += removal.threshold.has_value()
                ? QStringLiteral("；去除时的阈值 %1%。").arg(ShownThreshold(removal.threshold))
                : QStringLiteral("；去除时阈值为空，任何相似度都达到它。");
    html += QStringLiteral("<br>编辑 %1 处：替换 %2 个字符，删除 %3 个，插入 %4 个，交换 %5 "
                           "处（相邻字符互换位置，连续重叠的互换算一处）。字母 A-Z 与 a-z 视为相同。")
                .arg(alignment.distance)
                .arg(changed)
                .arg(deleted)
                .arg(inserted)
                .arg(swaps);
    // The legend samples go through Marked with the same kinds, so they look exactly like the
    // cells above.
    html +=
        QStringLiteral(
            "<br>标记：%1 只在保留的标题中　%2 只在去除的标题中　%3 被换成别的字符　%4 相邻字符互换了位置</p>")
            .arg(Marked(QStringLiteral("删除"), EditKind::Deleted), Marked(QStringLiteral("插入"), EditKind::Inserted),
                 Marked(QStringLiteral("替换"), EditKind::Changed), Marked(QStringLiteral("交换"), EditKind::Swapped));
    html += QStringLiteral("</body></html>");
    return html;
}

}  // namespace quenfold

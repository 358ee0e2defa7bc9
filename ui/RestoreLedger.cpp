/*
 * Keeps the right editor in step with which removals are restored. Restore and Unrestore turn a
 * selection into a sorted, de-duplicated Step. Apply then merges that step's removed lines into or
 * out of shown_ and edits the editor to match. Only a Step that Apply carried out goes into
 * history_, and Undo and Redo replay it through the same Apply, moving done_ only when it
 * succeeds.
 */
#include "ui/RestoreLedger.h"

#include <algorithm>
#include <iterator>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "files/EditorText.h"
#include "files/TitleQString.h"

namespace quenfold {

// At the start nothing is restored and the editor holds only the kept lines; each removal index
// given later must be below the removal count, the size of restored_.
RestoreLedger::RestoreLedger(std::shared_ptr<const PassRecord> record, QPlainTextEdit& editor,
                             std::function<bool()> confirmReplace)
    : record_(std::move(record)),
      editor_(editor),
      confirmReplace_(std::move(confirmReplace)),
      restored_(record_->Removals().size(), 0),
      shown_(record_->KeptLines()) {}

QString RestoreLedger::ExpectedEditorText() const { return TextOf(shown_); }

QString RestoreLedger::TextOf(const std::vector<std::uint32_t>& lines) const {
    std::size_t units = 0;
    // The first pass sizes the text so the second appends without regrowing; the 2 counts the CR
    // LF after each title.
    for (const std::uint32_t line : lines) units += record_->TitleAt(line).size() + 2;
    QString text;
    text.reserve(static_cast<qsizetype>(units));
    for (const std::uint32_t line : lines) {
        text += TitleQStringView(record_->TitleAt(line));
        text += u"\r\n";
    }
    return text;
}

bool RestoreLedger::Restore(const std::vector<std::uint32_t>& removals) {
    Step step;
    for (const std::uint32_t r : removals) {
        // Removals already restored drop out before sorting, so a mixed selection restores only
        // the rest; duplicates go after the sort.
        if (restored_[r] == 0) step.removals.push_back(r);
    }
    if (step.removals.empty()) return false;
    std::sort(step.removals.begin(), step.removals.end());
    step.removals.erase(std::unique(step.removals.begin(), step.removals.end()), step.removals.end());
    // A step the user declined leaves the history untouched.
    if (!Apply(step.removals, true)) return false;
    Record(std::move(step));
    return true;
}

bool RestoreLedger::Unrestore(const std::vector<std::uint32_t>& removals) {
    Step step;
    step.restore = false;
    for (const std::uint32_t r : removals) {
        if (restored_[r] != 0) step.removals.push_back(r);
    }
    if (step.removals.empty()) return false;
    std::sort(step.removals.begin(), step.removals.end());
    step.removals.erase(std::unique(step.removals.begin(), step.removals.end()), step.removals.end());
    if (!Apply(step.removals, false)) return false;
    Record(std::move(step));
    return true;
}

bool RestoreLedger::Undo() {
    if (!CanUndo()) return false;
    const Step& step = history_[done_ - 1];
    // Undo applies the step's opposite: a restore step is taken out again, and an unrestore step
    // is put back.
    if (!Apply(step.removals, !step.restore)) return false;
    --done_;
    return true;
}

bool RestoreLedger::Redo() {
    if (!CanRedo()) return false;
    const Step& step = history_[done_];
    if (!Apply(step.removals, step.restore)) return false;
    ++done_;
    return true;
}

void RestoreLedger::Record(Step step) {
    history_.resize(done_);  // a new step drops what could have been redone
    history_.push_back(std::move(step));
    done_ = history_.size();
}

bool RestoreLedger::Apply(const std::vector<std::uint32_t>& removals, bool restore) {
    // The removals are ascending, so their lines are too (removals are ordered by line).
    std::vector<std::uint32_t> lines;
    lines.reserve(removals.size());
    for (const std::uint32_t r : removals) lines.push_back(record_->Removals()[r].removed);

    std::vector<std::uint32_t> next;
    next.reserve(restore ? shown_.size() + lines.size() : shown_.size());
    if (restore) {
        std::merge(shown_.begin(), shown_.end(), lines.begin(), lines.end(), std::back_inserter(next));
    } else {
        std::set_difference(shown_.begin(), shown_.end(), lines.begin(), lines.end(), std::back_inserter(next));
    }

    // A restored title goes in at its place among the titles shown after the step; a title
    // taken out leaves its place among those shown before it. Either way the first touched
    // line is where the caret goes.
    const std::vector<std::uint32_t>& numbering = restore ? next : shown_;
    std::vector<qsizetype> numbers;
    numbers.reserve(lines.size());
    for (const std::uint32_t line : lines) {
        numbers.push_back(std::lower_bound(numbering.begin(), numbering.end(), line) - numbering.begin());
    }

    const auto shownTitle = [this](qsizetype i) {
        return TitleQStringView(record_->TitleAt(shown_[static_cast<std::size_t>(i)]));
    };
    // When the editor still holds exactly the titles of shown_, only the touched lines change;
    // otherwise the whole text is rebuilt from next once the user agrees.
    if (EditorHoldsTitles(editor_, static_cast<qsizetype>(shown_.size()), shownTitle)) {
        if (restore) {
            std::vector<std::pair<qsizetype, QString>> inserted;
            inserted.reserve(lines.size());
            for (std::size_t k = 0; k < lines.size(); ++k) {
                inserted.emplace_back(numbers[k], TitleToQString(record_->TitleAt(lines[k])));
            }
            InsertEditorLines(editor_, inserted);
        } else {
            RemoveEditorLines(editor_, numbers);
        }
        shown_ = std::move(next);
    } else {
        if (!confirmReplace_()) return false;
        ReplaceEditorText(editor_, TextOf(next));
        shown_ = std::move(next);
    }

    for (const std::uint32_t r : removals) restored_[r] = restore ? 1 : 0;
    // A step carries only removals whose state flips, so adding or subtracting their count keeps
    // restoredCount_ exact.
    restoredCount_ = restore ? restoredCount_ + removals.size() : restoredCount_ - removals.size();

    // The caret goes to the first line the step touched, which comes into view.
    QTextCursor caret(editor_.document()->findBlockByNumber(static_cast<int>(numbers.front())));
    editor_.setTextCursor(caret);
    editor_.ensureCursorVisible();
    emit restoredChanged();
    emit editorChanged();
    return true;
}

}  // namespace quenfold

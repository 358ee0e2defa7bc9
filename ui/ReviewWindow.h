#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QWidget>

#include "ui/PassRecord.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTreeView;

namespace quenfold {

class RemovalGroupModel;
class RemovalTableModel;
class RestoreLedger;

// The review of the last removal pass, a window of its own beside the main window (not
// modal): every removed title with the kept title that removed it and the score, as a list
// or grouped under the kept titles; sorted by any column; filtered by a score range and a
// text; why a selected pair matched; restoring removed titles into the right editor, with
// undo and redo; and export of the review as CSV or tab-separated text. Every control
// carries a name of its own as its objectName.
class ReviewWindow : public QWidget {
    Q_OBJECT

public:
    // Restores go into rightEditor.
    ReviewWindow(QWidget* mainWindow, QPlainTextEdit& rightEditor);
    ~ReviewWindow() override;

    // A pass has started: what was shown no longer matches the right editor, so the review
    // empties and waits.
    void PassStarted();
    // The pass has ended: shows its record, or nothing for a pass that failed (null).
    void PassEnded(std::shared_ptr<const PassRecord> record);

    // Returns the record of the pass shown, or null when none is shown.
    const std::shared_ptr<const PassRecord>& Record() const { return record_; }
    // Returns the restores of the pass shown, or null when none is shown.
    RestoreLedger* Ledger() const { return ledger_.get(); }
    RemovalTableModel& TableModel() const { return *tableModel_; }
    RemovalGroupModel& GroupModel() const { return *groupModel_; }

    // Returns the removals selected in the view shown (a group stands for the removals
    // shown under it), ascending.
    std::vector<std::uint32_t> SelectedRemovals() const;

    // The actions of the buttons.
    void RestoreSelected();
    void UnrestoreSelected();
    void Undo();
    void Redo();
    // Lets the user save the removals not restored, in line order, as CSV (csv) or as the
    // tab-separated report quenfold-dedup --removed writes.
    void ExportReview(bool csv);

signals:
    // A restore or an undo changed the right editor and moved its caret.
    void rightEditorChanged();

private:
    void ApplyFilter();
    void ShowExplanation();
    void Refresh();
    bool ConfirmReplace();

    QPlainTextEdit& rightEditor_;
    std::shared_ptr<const PassRecord> record_;
    std::unique_ptr<RestoreLedger> ledger_;
    bool passRunning_ = false;

    RemovalTableModel* tableModel_;
    RemovalGroupModel* groupModel_;
    QLabel* summary_;
    QDoubleSpinBox* minScore_;
    QDoubleSpinBox* maxScore_;
    QLineEdit* text_;
    QLabel* shown_;
    QTabWidget* views_;
    QTableView* table_;
    QTreeView* tree_;
    QTextBrowser* explanation_;
    QPushButton* restore_;
    QPushButton* unrestore_;
    QPushButton* undo_;
    QPushButton* redo_;
    QPushButton* exportCsv_;
    QPushButton* exportTsv_;
};

}  // namespace quenfold

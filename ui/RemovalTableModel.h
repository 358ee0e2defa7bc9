#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractTableModel>

#include "ui/PassRecord.h"
#include "ui/RemovalFilter.h"

namespace quenfold {

class RestoreLedger;

// The review's list: one row per removed title that the filter lets through, in the order
// of the sort column. Rows hold only indices into the pass's record; texts are made when
// the view asks for them, so memory follows the number of removed titles.
class RemovalTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Line, Title, KeptTitle, KeptLine, Score, ThresholdInForce, State, ColumnCount };

    explicit RemovalTableModel(QObject* parent = nullptr);

    // Shows the removals of a pass (none for a null record), filtered and sorted as before.
    // The ledger tells which are restored; it may be null, and must outlive its use here.
    void SetPass(std::shared_ptr<const PassRecord> record, const RestoreLedger* ledger);
    // Shows only the removals the filter lets through.
    void SetFilter(const RemovalFilter& filter);
    const RemovalFilter& Filter() const { return filter_; }

    // Returns the removal (an index into the record's removals) shown in a row.
    std::uint32_t RemovalAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // Returns the row showing a removal, or -1 when the filter hides it.
    int RowOf(std::uint32_t removal) const { return rowOf_[removal]; }
    // Repaints the state column after restores.
    void RestoredChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders the rows by the column; ties keep list order. Scores sort by exact value.
    void sort(int column, Qt::SortOrder order) override;

private:
    void Rebuild();
    void Order();

    std::shared_ptr<const PassRecord> record_;
    const RestoreLedger* ledger_ = nullptr;
    RemovalFilter filter_;
    int sortColumn_ = Line;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<std::uint32_t> rows_;  // removal shown in each row
    std::vector<int> rowOf_;           // row of each removal, -1 when hidden
};

}  // namespace quenfold

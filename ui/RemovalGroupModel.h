#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractItemModel>

#include "ui/PassRecord.h"
#include "ui/RemovalFilter.h"

namespace quenfold {

class RestoreLedger;

// The review grouped: one top-level row per kept title that removed a title the filter lets
// through, with the number of those titles; its children are those removed titles. Groups
// sort by the column (the count puts the most repeated titles first when descending);
// children by line, or by their own title, score or state under those columns.
class RemovalGroupModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { Line, Title, Score, Count, State, ColumnCount };

    explicit RemovalGroupModel(QObject* parent = nullptr);

    // Shows the removals of a pass (none for a null record), grouped, filtered and sorted as
    // before. The ledger may be null and must outlive its use here.
    void SetPass(std::shared_ptr<const PassRecord> record, const RestoreLedger* ledger);
    void SetFilter(const RemovalFilter& filter);

    // Returns the removal a child row shows, or -1 for a group row or an invalid index.
    std::int64_t RemovalAt(const QModelIndex& index) const;
    // Returns the removals shown under a group row, or the one removal of a child row.
    std::vector<std::uint32_t> RemovalsUnder(const QModelIndex& index) const;
    // Returns the index of the child row showing a removal (column 0), invalid when hidden.
    QModelIndex IndexOf(std::uint32_t removal) const;
    // Repaints the state column after restores.
    void RestoredChanged();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    struct Group {
        std::uint32_t kept = 0;               // line of the kept title
        std::vector<std::uint32_t> removals;  // shown under it, in the sort order
        double bestScore = 0.0;
    };
    void Rebuild();
    void Order();
    bool Restored(std::uint32_t removal) const;

    std::shared_ptr<const PassRecord> record_;
    const RestoreLedger* ledger_ = nullptr;
    RemovalFilter filter_;
    int sortColumn_ = Line;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<Group> groups_;             // by kept line; a group's id is its place here
    std::vector<std::uint32_t> groupRows_;  // group id shown in each top-level row
    std::vector<int> rowOfGroup_;           // top-level row of each group id
    std::vector<int> groupOf_;              // group id of each removal, -1 when hidden
    std::vector<int> childRow_;             // row of each shown removal under its group
};

}  // namespace quenfold

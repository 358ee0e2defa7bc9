/*
 * Shows a pass's recorded removals as a two-level tree. Rebuild picks the removals the filter
 * accepts and gathers them into groups by kept line. Order then arranges the groups and each
 * group's children for the sort column and fills the lookup vectors both ways. A top-level index
 * carries id 0 and a child index carries its group's id plus one, so a child's id names its
 * group's place in groups_, which sorting never changes; only rows move. sort carries persistent
 * indexes across a reorder through these lookups.
 */
#include "ui/RemovalGroupModel.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QFont>

#include "ui/RemovalTexts.h"
#include "ui/RestoreLedger.h"

namespace quenfold {

namespace {

// The internal id of a top-level row; a child row's id is its group's id + 1.
constexpr quintptr kGroupRow = 0;

}  // namespace

RemovalGroupModel::RemovalGroupModel(QObject* parent) : QAbstractItemModel(parent) {}

// Resets the whole model, since the record, the groups and every row may change; the filter and
// sort column carry over from before.
void RemovalGroupModel::SetPass(std::shared_ptr<const PassRecord> record, const RestoreLedger* ledger) {
    beginResetModel();
    record_ = std::move(record);
    ledger_ = ledger;
    Rebuild();
    endResetModel();
}

// An equal filter would rebuild the same rows, so it returns without a reset, which would clear
// the view's selection.
void RemovalGroupModel::SetFilter(const RemovalFilter& filter) {
    if (filter == filter_) return;
    beginResetModel();
    filter_ = filter;
    Rebuild();
    endResetModel();
}

// Without a ledger nothing counts as restored, so the state column stays empty and no child row is
// tinted.
bool RemovalGroupModel::Restored(std::uint32_t removal) const {
    return ledger_ != nullptr && ledger_->IsRestored(removal);
}

void RemovalGroupModel::Rebuild() {
    groups_.clear();
    groupOf_.clear();
    childRow_.clear();
    // With no record every lookup is left empty and Order is skipped, as it reads the record.
    if (!record_) {
        groupRows_.clear();
        rowOfGroup_.clear();
        return;
    }
    const std::vector<RecordedRemoval>& removals = record_->Removals();
    // Both lookups have one slot per recorded removal; -1 stays in the slots of removals the
    // filter hides, which IndexOf reports as an invalid index.
    groupOf_.assign(removals.size(), -1);
    childRow_.assign(removals.size(), -1);
    // Removals by kept line (then by line): each group's removals are one run.
    std::vector<std::uint32_t> byKept;
    for (std::uint32_t r = 0; r < removals.size(); ++r) {
        if (filter_.Accepts(*record_, removals[r])) byKept.push_back(r);
    }
    // The removals come in number order, so the stable sort keeps that order among removals with
    // one kept line. Example: removals 0 (kept 2, score 90), 1 (kept 0, score 85) and 2 (kept 2,
    // score 95) give [1, 0, 2].
    std::stable_sort(byKept.begin(), byKept.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return removals[a].keptBy < removals[b].keptBy; });
    for (const std::uint32_t r : byKept) {
        // A new group starts whenever the kept line changes, so each group holds at least one
        // removal, and its best score starts at that removal's score. The example gives group 0
        // {kept 0, [1], 85} and group 1 {kept 2, [0, 2], 95}.
        if (groups_.empty() || groups_.back().kept != removals[r].keptBy) {
            groups_.push_back({removals[r].keptBy, {}, removals[r].score});
        }
        Group& group = groups_.back();
        group.removals.push_back(r);
        group.bestScore = std::max(group.bestScore, removals[r].score);
        groupOf_[r] = static_cast<int>(groups_.size() - 1);
    }
    Order();
}

void RemovalGroupModel::Order() {
    const std::vector<RecordedRemoval>& removals = record_->Removals();
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    // Sorts ids by a key in the sort order; ties keep the order they come in.
    const auto sortBy = [ascending](std::vector<std::uint32_t>& ids, auto key) {
        std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Descending swaps the arguments instead of negating the result, so equal keys stay in
            // their incoming order in both directions.
            return ascending ? key(a) < key(b) : key(b) < key(a);
        });
    };

    // Group rows start in id order, which is ascending kept line; ties under the other columns
    // fall back to it, and an unknown column leaves it as is.
    groupRows_.resize(groups_.size());
    for (std::uint32_t g = 0; g < groups_.size(); ++g) groupRows_[g] = g;
    switch (sortColumn_) {
        case Line: sortBy(groupRows_, [&](std::uint32_t g) { return groups_[g].kept; }); break;
        case Title: sortBy(groupRows_, [&](std::uint32_t g) { return record_->TitleAt(groups_[g].kept); }); break;
        case Score: sortBy(groupRows_, [&](std::uint32_t g) { return groups_[g].bestScore; }); break;
        case Count: sortBy(groupRows_, [&](std::uint32_t g) { return groups_[g].removals.size(); }); break;
        // Groups sort by how many of their shown removals the ledger marks restored; the count is
        // recomputed on each comparison.
        case State:
            sortBy(groupRows_, [&](std::uint32_t g) {
                return std::count_if(groups_[g].removals.begin(), groups_[g].removals.end(),
                                     [&](std::uint32_t r) { return Restored(r); });
            });
            break;
        default: break;
    }
    // rowOfGroup_ is the inverse of groupRows_, used by parent and sort to find a group's row from
    // its id.
    rowOfGroup_.assign(groups_.size(), 0);
    for (std::size_t row = 0; row < groupRows_.size(); ++row) rowOfGroup_[groupRows_[row]] = static_cast<int>(row);

    for (Group& group : groups_) {
        // Children first return to removal number order, which is line order once the record is
        // finished, so every child sort starts from line order and ties fall back to it.
        std::sort(group.removals.begin(), group.removals.end());
        // Under the count column, or any column without its own case, children stay in ascending
        // line order.
        switch (sortColumn_) {
            case Line:
                if (!ascending) std::reverse(group.removals.begin(), group.removals.end());
                break;
            case Title:
                sortBy(group.removals, [&](std::uint32_t r) { return record_->TitleAt(removals[r].removed); });
                break;
            case Score: sortBy(group.removals, [&](std::uint32_t r) { return removals[r].score; }); break;
            // Ascending puts unrestored children first, as false orders before true.
            case State: sortBy(group.removals, [&](std::uint32_t r) { return Restored(r); }); break;
            default: break;
        }
        // childRow_ lets IndexOf and sort find a removal's row inside its group.
        for (std::size_t row = 0; row < group.removals.size(); ++row) {
            childRow_[group.removals[row]] = static_cast<int>(row);
        }
    }
}

void RemovalGroupModel::sort(int column, Qt::SortOrder order) {
    // An out-of-range column is ignored without touching the layout.
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // What each persistent index shows: a group id, or a removal.
    const QModelIndexList before = persistentIndexList();
    // Each entry pairs true with a group id, or false with a removal number; both stay valid
    // through Order, unlike rows.
    std::vector<std::pair<bool, std::uint32_t>> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        if (index.internalId() == kGroupRow) {
            held.emplace_back(true, groupRows_[static_cast<std::size_t>(index.row())]);
        } else {
            // A child's id minus one is its group's id, so its removal is read straight from
            // groups_ without going through groupRows_.
            held.emplace_back(false, groups_[index.internalId() - 1].removals[static_cast<std::size_t>(index.row())]);
        }
    }
    sortColumn_ = column;
    sortOrder_ = order;
    // Order reads the record; without one there are no groups to reorder.
    if (record_) Order();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const auto [isGroup, id] = held[static_cast<std::size_t>(k)];
        // Each index keeps its column and only moves to the new row of what it showed; a child
        // keeps its group's id.
        const int column = before[k].column();
        after.push_back(isGroup ? createIndex(rowOfGroup_[id], column, kGroupRow)
                                : createIndex(childRow_[id], column, static_cast<quintptr>(groupOf_[id]) + 1));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RemovalGroupModel::RestoredChanged() {
    if (groups_.empty()) return;
    // Every column of every top-level row is signalled, since a group's state text counts its
    // restored children.
    emit dataChanged(index(0, 0), index(static_cast<int>(groups_.size()) - 1, ColumnCount - 1));
    // Children are signalled per group across all columns, as a restored child's tint covers its
    // whole row; every group has at least one child, so children - 1 is never negative.
    for (std::size_t row = 0; row < groupRows_.size(); ++row) {
        const QModelIndex parent = index(static_cast<int>(row), 0);
        const int children = rowCount(parent);
        emit dataChanged(index(0, 0, parent), index(children - 1, ColumnCount - 1, parent));
    }
}

std::int64_t RemovalGroupModel::RemovalAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kGroupRow) return -1;
    return groups_[index.internalId() - 1].removals[static_cast<std::size_t>(index.row())];
}

std::vector<std::uint32_t> RemovalGroupModel::RemovalsUnder(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    // A group row returns a copy of its group's removals in the order they are shown.
    if (index.internalId() == kGroupRow) return groups_[groupRows_[static_cast<std::size_t>(index.row())]].removals;
    return {static_cast<std::uint32_t>(RemovalAt(index))};
}

QModelIndex RemovalGroupModel::IndexOf(std::uint32_t removal) const {
    // Removals past the record's count, or with no group because the filter hides them or no
    // record is set, give an invalid index.
    if (removal >= groupOf_.size() || groupOf_[removal] < 0) return {};
    return createIndex(childRow_[removal], 0, static_cast<quintptr>(groupOf_[removal]) + 1);
}

QModelIndex RemovalGroupModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (!parent.isValid()) {
        if (static_cast<std::size_t>(row) >= groupRows_.size()) return {};
        return createIndex(row, column, kGroupRow);
    }
    if (parent.internalId() != kGroupRow) return {};
    const std::uint32_t group = groupRows_[static_cast<std::size_t>(parent.row())];
    if (static_cast<std::size_t>(row) >= groups_[group].removals.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(group) + 1);
}

QModelIndex RemovalGroupModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGroupRow) return {};
    // A child's parent is its group's current top-level row, always in column 0.
    return createIndex(rowOfGroup_[child.internalId() - 1], 0, kGroupRow);
}

int RemovalGroupModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(groupRows_.size());
    // Only column 0 of a group row has children, as tree views expect.
    if (parent.column() != 0 || parent.internalId() != kGroupRow) return 0;
    return static_cast<int>(groups_[groupRows_[static_cast<std::size_t>(parent.row())]].removals.size());
}

int RemovalGroupModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant RemovalGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !record_) return {};
    if (index.internalId() == kGroupRow) {
        const Group& group = groups_[groupRows_[static_cast<std::size_t>(index.row())]];
        switch (role) {
            case Qt::DisplayRole:
                switch (index.column()) {
                    // Lines are shown counting from 1, while the record counts from 0.
                    case Line: return static_cast<qulonglong>(group.kept) + 1;
                    case Title: return ShownTitle(record_->TitleAt(group.kept));
                    case Score: return ShownScore(group.bestScore);
                    case Count: return static_cast<qulonglong>(group.removals.size());
                    case State: {
                        const auto restored = std::count_if(group.removals.begin(), group.removals.end(),
                                                            [&](std::uint32_t r) { return Restored(r); });
                        // The state column is empty until at least one child is restored, then
                        // shows how many are.
                        return restored == 0 ? QString() : QStringLiteral("已恢复 %1").arg(restored);
                    }
                    default: return {};
                }
            case Qt::ToolTipRole:
                // The tooltip repeats the whole title for when the column is too narrow to show
                // it.
                if (index.column() == Title) return data(index, Qt::DisplayRole);
                if (index.column() == Score) return QStringLiteral("它去除的标题中最高的相似度");
                return {};
            case Qt::TextAlignmentRole:
                if (index.column() == Title) return {};
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            case Qt::FontRole: {
                // Kept titles stand out from the titles they removed.
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            default: return {};
        }
    }
    // A child row finds its group by id, not through groupRows_, so how the groups are sorted does
    // not affect this lookup.
    const std::uint32_t r = groups_[index.internalId() - 1].removals[static_cast<std::size_t>(index.row())];
    const RecordedRemoval& removal = record_->Removals()[r];
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case Line: return static_cast<qulonglong>(removal.removed) + 1;
                case Title: return ShownTitle(record_->TitleAt(removal.removed));
                case Score: return ShownScore(removal.score);
                case State: return Restored(r) ? QStringLiteral("已恢复") : QString();
                default: return {};
            }
        case Qt::ToolTipRole:
            if (index.column() == Score) return QStringLiteral("相似度精确值：%1").arg(ExactNumber(removal.score));
            if (index.column() == Title) return data(index, Qt::DisplayRole);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == Title) return {};
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (Restored(r)) return QBrush(QColor(0xDF, 0xF3, 0xDF));
            return {};
        default: return {};
    }
}

QVariant RemovalGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (section) {
        case Line: return QStringLiteral("行号");
        case Title: return QStringLiteral("标题");
        case Score: return QStringLiteral("相似度");
        case Count: return QStringLiteral("去除数");
        case State: return QStringLiteral("状态");
        default: return {};
    }
}

}  // namespace quenfold

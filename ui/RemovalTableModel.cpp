/*
 * Shows a pass's recorded removals as a flat table. Rebuild keeps the numbers of the removals the
 * filter accepts in rows_, Order arranges them for the sort column, and rowOf_ maps each removal
 * back to its row or -1. sort carries persistent indexes across a reorder by the removal each one
 * shows, and data builds each cell's text from the record on request.
 */
#include "ui/RemovalTableModel.h"

#include <algorithm>

#include <QBrush>
#include <QColor>

#include "ui/RemovalTexts.h"
#include "ui/RestoreLedger.h"

namespace quenfold {

namespace {

// Returns a threshold as a sort key: no value first, as every score reaches it.
double ThresholdKey(const Threshold& threshold) { return threshold.value_or(-1.0); }

}  // namespace

RemovalTableModel::RemovalTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resets the model, as the rows and what they show change; the filter and sort column carry over.
void RemovalTableModel::SetPass(std::shared_ptr<const PassRecord> record, const RestoreLedger* ledger) {
    beginResetModel();
    record_ = std::move(record);
    ledger_ = ledger;
    Rebuild();
    endResetModel();
}

void RemovalTableModel::SetFilter(const RemovalFilter& filter) {
    // An equal filter returns without a reset, which would clear the view's selection.
    if (filter == filter_) return;
    beginResetModel();
    filter_ = filter;
    Rebuild();
    endResetModel();
}

void RemovalTableModel::Rebuild() {
    rows_.clear();
    rowOf_.clear();
    // Without a record both lookups stay empty and Order is skipped, as it reads the record.
    if (!record_) return;
    const std::vector<RecordedRemoval>& removals = record_->Removals();
    // One slot per recorded removal; hidden removals keep -1, which RowOf returns.
    rowOf_.assign(removals.size(), -1);
    for (std::uint32_t r = 0; r < removals.size(); ++r) {
        if (filter_.Accepts(*record_, removals[r])) rows_.push_back(r);
    }
    Order();
}

void RemovalTableModel::Order() {
    const std::vector<RecordedRemoval>& removals = record_->Removals();
    const auto by = [&](auto key) {
        // Removals are numbered in list order, so the number breaks ties by line.
        std::stable_sort(rows_.begin(), rows_.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Ascending compares key(b) > key(a) and descending key(a) > key(b), so equal keys
            // keep their ascending line order in both directions.
            return sortOrder_ == Qt::AscendingOrder ? key(b) > key(a) : key(a) > key(b);
        });
    };
    // Sorting by removal number first returns the rows to line order whatever the previous column
    // was; an unknown column leaves that order.
    std::sort(rows_.begin(), rows_.end());
    switch (sortColumn_) {
        case Line:
            if (sortOrder_ == Qt::DescendingOrder) std::reverse(rows_.begin(), rows_.end());
            break;
        case Title: by([&](std::uint32_t r) { return record_->TitleAt(removals[r].removed); }); break;
        case KeptTitle: by([&](std::uint32_t r) { return record_->TitleAt(removals[r].keptBy); }); break;
        case KeptLine: by([&](std::uint32_t r) { return removals[r].keptBy; }); break;
        case Score: by([&](std::uint32_t r) { return removals[r].score; }); break;
        case ThresholdInForce: by([&](std::uint32_t r) { return ThresholdKey(removals[r].threshold); }); break;
        // Ascending puts unrestored removals before restored ones, since false is less than true;
        // without a ledger all tie.
        case State: by([&](std::uint32_t r) { return ledger_ != nullptr && ledger_->IsRestored(r); }); break;
        default: break;
    }
    for (std::size_t row = 0; row < rows_.size(); ++row) rowOf_[rows_[row]] = static_cast<int>(row);
}

void RemovalTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    // Holds the removal each persistent index shows, since Order changes rows but not removal
    // numbers.
    for (const QModelIndex& index : before) held.push_back(rows_[static_cast<std::size_t>(index.row())]);
    sortColumn_ = column;
    sortOrder_ = order;
    if (record_) Order();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        // Each index moves to its removal's new row and keeps its column.
        after.push_back(index(rowOf_[held[static_cast<std::size_t>(k)]], before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RemovalTableModel::RestoredChanged() {
    if (rows_.empty()) return;
    // All columns are signalled, since a restored row's tint covers the whole row.
    emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
}

int RemovalTableModel::rowCount(const QModelIndex& parent) const {
    // Only the root has rows, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RemovalTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RemovalTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !record_) return {};
    const std::uint32_t r = rows_[static_cast<std::size_t>(index.row())];
    const RecordedRemoval& removal = record_->Removals()[r];
    // Computed once per call, for both the state text and the background.
    const bool restored = ledger_ != nullptr && ledger_->IsRestored(r);
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                // Lines are shown counting from 1, while the record counts from 0.
                case Line: return static_cast<qulonglong>(removal.removed) + 1;
                case Title: return ShownTitle(record_->TitleAt(removal.removed));
                case KeptTitle: return ShownTitle(record_->TitleAt(removal.keptBy));
                case KeptLine: return static_cast<qulonglong>(removal.keptBy) + 1;
                case Score: return ShownScore(removal.score);
                case ThresholdInForce: return ShownThreshold(removal.threshold);
                case State: return restored ? QStringLiteral("已恢复") : QString();
                default: return {};
            }
        case Qt::ToolTipRole:
            if (index.column() == Score) return QStringLiteral("相似度精确值：%1").arg(ExactNumber(removal.score));
            // Title tooltips repeat the full title for columns too narrow to show it.
            if (index.column() == Title || index.column() == KeptTitle) return data(index, Qt::DisplayRole);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == Title || index.column() == KeptTitle) return {};
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (restored) return QBrush(QColor(0xDF, 0xF3, 0xDF));
            return {};
        default: return {};
    }
}

QVariant RemovalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case Line: return QStringLiteral("行号");
        case Title: return QStringLiteral("去除的标题");
        case KeptTitle: return QStringLiteral("保留的标题");
        case KeptLine: return QStringLiteral("保留行号");
        case Score: return QStringLiteral("相似度");
        case ThresholdInForce: return QStringLiteral("阈值");
        case State: return QStringLiteral("状态");
        default: return {};
    }
}

}  // namespace quenfold

/*
 * Builds the review window and wires its controls. The two models show the record of the last
 * pass. The filter bar gives both models the same RemovalFilter, and the selection in the current
 * tab decides what the restore buttons act on and which pair the explanation pane describes.
 * Restores, undo and redo go to a RestoreLedger on the right editor; PassEnded creates it with the
 * record, and PassStarted drops it. Every handler runs through RunHandler, and the filter and
 * restore actions end in Refresh, which rewrites the summary and enables buttons from record_,
 * ledger_ and passRunning_.
 */
#include "ui/ReviewWindow.h"

#include <algorithm>

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include "files/ReportFormat.h"
#include "files/TitleFileOperations.h"
#include "ui/ErrorPresentation.h"
#include "ui/MatchExplanation.h"
#include "ui/RemovalGroupModel.h"
#include "ui/RemovalTableModel.h"
#include "ui/RestoreLedger.h"
#include "ui/SongFont.h"

namespace quenfold {

namespace {

// Creates a widget whose objectName is the given Latin-1 name; the caller hands it to a layout,
// view or splitter, which gives it its parent.
template <class T, class... Args>
T* Named(const char* name, Args&&... args) {
    T* widget = new T(std::forward<Args>(args)...);  // owned by its Qt parent
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QDoubleSpinBox* ScoreBox(const char* name, double value) {
    QDoubleSpinBox* box = Named<QDoubleSpinBox>(name);
    box->setRange(0.0, 100.0);
    box->setDecimals(2);
    box->setSingleStep(1.0);
    box->setValue(value);
    box->setKeyboardTracking(false);  // filter once the number is typed, not at each digit
    return box;
}

// A shortcut, when given, also becomes the tooltip in the platform's notation; the export buttons
// set their own tooltips later.
QPushButton* Button(const char* name, const QString& text, const QKeySequence& shortcut = {}) {
    QPushButton* button = Named<QPushButton>(name, text);
    button->setAutoDefault(false);
    if (!shortcut.isEmpty()) {
        button->setShortcut(shortcut);
        button->setToolTip(shortcut.toString(QKeySequence::NativeText));
    }
    return button;
}

// Sets a view up for many rows: fixed row heights, columns the user may resize, sorting.
void SetUpView(QAbstractItemView& view, QHeaderView& header) {
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setFont(SongFont(13));
    header.setSectionResizeMode(QHeaderView::Interactive);
    header.setSortIndicatorShown(true);
    header.setSectionsClickable(true);
}

}  // namespace

ReviewWindow::ReviewWindow(QWidget* mainWindow, QPlainTextEdit& rightEditor)
    : QWidget(mainWindow, Qt::Window),
      rightEditor_(rightEditor),
      tableModel_(new RemovalTableModel(this)),
      groupModel_(new RemovalGroupModel(this)) {
    setObjectName(QStringLiteral("ReviewWindow"));
    setWindowTitle(QStringLiteral("去除的标题"));
    setFont(SongFont(14));

    summary_ = Named<QLabel>("Summary");
    summary_->setTextFormat(Qt::PlainText);

    minScore_ = ScoreBox("MinScore", 0.0);
    maxScore_ = ScoreBox("MaxScore", 100.0);
    text_ = Named<QLineEdit>("FilterText");
    text_->setPlaceholderText(QStringLiteral("去除的或保留的标题中包含的文字"));
    text_->setClearButtonEnabled(true);
    QPushButton* clearFilter = Button("ClearFilter", QStringLiteral("清除筛选"));
    shown_ = Named<QLabel>("ShownCount");
    shown_->setTextFormat(Qt::PlainText);
    auto* filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(QStringLiteral("相似度从")));
    filterBar->addWidget(minScore_);
    filterBar->addWidget(new QLabel(QStringLiteral("到")));
    filterBar->addWidget(maxScore_);
    filterBar->addSpacing(12);
    filterBar->addWidget(new QLabel(QStringLiteral("标题包含")));
    filterBar->addWidget(text_, 1);
    filterBar->addWidget(clearFilter);
    filterBar->addSpacing(12);
    filterBar->addWidget(shown_);

    table_ = Named<QTableView>("RemovalTable");
    table_->setModel(tableModel_);
    SetUpView(*table_, *table_->horizontalHeader());
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one font height plus 6 pixels, so no row is measured on its own.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setWordWrap(false);
    table_->setSortingEnabled(true);
    // The list starts in line order and the groups start largest first; clicking a header sorts
    // again.
    table_->sortByColumn(RemovalTableModel::Line, Qt::AscendingOrder);
    // Each array holds one width per column, so it must have at least its model's ColumnCount
    // entries.
    const int columnWidths[] = {70, 300, 300, 80, 70, 60, 60};
    for (int c = 0; c < RemovalTableModel::ColumnCount; ++c) table_->setColumnWidth(c, columnWidths[c]);

    tree_ = Named<QTreeView>("GroupTree");
    tree_->setModel(groupModel_);
    SetUpView(*tree_, *tree_->header());
    tree_->setUniformRowHeights(true);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(RemovalGroupModel::Count, Qt::DescendingOrder);
    const int groupWidths[] = {110, 480, 70, 70, 80};
    for (int c = 0; c < RemovalGroupModel::ColumnCount; ++c) tree_->setColumnWidth(c, groupWidths[c]);

    views_ = Named<QTabWidget>("Views");
    views_->addTab(table_, QStringLiteral("逐条列出"));
    views_->addTab(tree_, QStringLiteral("按保留的标题分组"));

    explanation_ = Named<QTextBrowser>("Explanation");
    explanation_->setFont(SongFont(15));
    // Links in the explanation are not followed, so clicking one leaves the text in place.
    explanation_->setOpenLinks(false);
    explanation_->setLineWrapMode(QTextEdit::NoWrap);

    auto* split = Named<QSplitter>("ReviewSplitter", Qt::Vertical);
    split->addWidget(views_);
    split->addWidget(explanation_);
    // The views get three parts of the height to the explanation's one, and neither pane can be
    // collapsed to nothing.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    restore_ = Button("RestoreButton", QStringLiteral("恢复所选"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    unrestore_ = Button("UnrestoreButton", QStringLiteral("取消恢复所选"));
    undo_ = Button("UndoButton", QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = Button("RedoButton", QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    exportCsv_ = Button("ExportCsvButton", QStringLiteral("导出CSV…"));
    exportTsv_ = Button("ExportTsvButton", QStringLiteral("导出TSV…"));
    exportCsv_->setToolTip(QStringLiteral("把没有恢复的去除记录存为 CSV 文件，可用电子表格打开"));
    exportTsv_->setToolTip(
        QStringLiteral("把没有恢复的去除记录存为制表符分隔的文本，与 quenfold-dedup --removed 写的相同"));
    auto* buttonBar = new QHBoxLayout;
    buttonBar->addWidget(restore_);
    buttonBar->addWidget(unrestore_);
    buttonBar->addWidget(undo_);
    buttonBar->addWidget(redo_);
    buttonBar->addStretch(1);
    buttonBar->addWidget(exportCsv_);
    buttonBar->addWidget(exportTsv_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addLayout(filterBar);
    layout->addWidget(split, 1);
    layout->addLayout(buttonBar);

    // With keyboard tracking off, a spin box reports a number once it is committed, while the text
    // box filters at each keystroke.
    const auto filterChanged = [this] { RunHandler([this] { ApplyFilter(); }); };
    connect(minScore_, &QDoubleSpinBox::valueChanged, this, filterChanged);
    connect(maxScore_, &QDoubleSpinBox::valueChanged, this, filterChanged);
    connect(text_, &QLineEdit::textChanged, this, filterChanged);
    connect(clearFilter, &QPushButton::clicked, this, [this] {
        RunHandler([this] {
            // The blockers keep the three resets from filtering three times; the filter then runs
            // once with the cleared values.
            const QSignalBlocker blockMin(minScore_);
            const QSignalBlocker blockMax(maxScore_);
            const QSignalBlocker blockText(text_);
            minScore_->setValue(0.0);
            maxScore_->setValue(100.0);
            text_->clear();
            ApplyFilter();
        });
    });
    // The explanation follows the current row of either view, a tab switch and a model reset,
    // since after a reset the row it described may be gone.
    const auto explain = [this] { RunHandler([this] { ShowExplanation(); }); };
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, explain);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, explain);
    connect(views_, &QTabWidget::currentChanged, this, explain);
    connect(tableModel_, &QAbstractItemModel::modelReset, this, explain);
    connect(groupModel_, &QAbstractItemModel::modelReset, this, explain);
    connect(restore_, &QPushButton::clicked, this, [this] { RunHandler([this] { RestoreSelected(); }); });
    connect(unrestore_, &QPushButton::clicked, this, [this] { RunHandler([this] { UnrestoreSelected(); }); });
    connect(undo_, &QPushButton::clicked, this, [this] { RunHandler([this] { Undo(); }); });
    connect(redo_, &QPushButton::clicked, this, [this] { RunHandler([this] { Redo(); }); });
    connect(exportCsv_, &QPushButton::clicked, this, [this] { RunHandler([this] { ExportReview(true); }); });
    connect(exportTsv_, &QPushButton::clicked, this, [this] { RunHandler([this] { ExportReview(false); }); });

    resize(1000, 640);
    // At this point no pass has run, so record_ and ledger_ are null and Refresh shows the empty
    // state.
    Refresh();
}

ReviewWindow::~ReviewWindow() = default;

void ReviewWindow::PassStarted() {
    passRunning_ = true;
    record_.reset();
    // The models let go of the ledger before it is destroyed, because SetPass gave them its raw
    // pointer.
    tableModel_->SetPass(nullptr, nullptr);
    groupModel_->SetPass(nullptr, nullptr);
    ledger_.reset();
    Refresh();
}

void ReviewWindow::PassEnded(std::shared_ptr<const PassRecord> record) {
    passRunning_ = false;
    // This follows the same order as PassStarted: the models drop the old record and ledger, then
    // the old ledger goes, and only then is a new one made for the new record.
    tableModel_->SetPass(nullptr, nullptr);
    groupModel_->SetPass(nullptr, nullptr);
    ledger_.reset();
    record_ = std::move(record);
    if (record_) {
        // The ledger calls ConfirmReplace before replacing an edited editor; its signals refresh
        // the restored marks in both models and pass the editor change on.
        ledger_ = std::make_unique<RestoreLedger>(record_, rightEditor_, [this] { return ConfirmReplace(); });
        connect(ledger_.get(), &RestoreLedger::restoredChanged, this, [this] {
            tableModel_->RestoredChanged();
            groupModel_->RestoredChanged();
        });
        connect(ledger_.get(), &RestoreLedger::editorChanged, this, &ReviewWindow::rightEditorChanged);
        tableModel_->SetPass(record_, ledger_.get());
        groupModel_->SetPass(record_, ledger_.get());
    }
    Refresh();
}

void ReviewWindow::ApplyFilter() {
    RemovalFilter filter;
    filter.minScore = minScore_->value();
    filter.maxScore = maxScore_->value();
    filter.text = text_->text();
    // Both models get the same filter, so switching tabs shows the same subset of removals.
    tableModel_->SetFilter(filter);
    groupModel_->SetFilter(filter);
    Refresh();
}

std::vector<std::uint32_t> ReviewWindow::SelectedRemovals() const {
    std::vector<std::uint32_t> removals;
    if (views_->currentWidget() == table_) {
        for (const QModelIndex& row : table_->selectionModel()->selectedRows()) {
            removals.push_back(tableModel_->RemovalAt(row.row()));
        }
    } else {
        // A selected group contributes everything RemovalsUnder returns for it, so a group
        // selected with one of its children yields that removal twice until the sort and unique
        // below.
        for (const QModelIndex& row : tree_->selectionModel()->selectedRows()) {
            const std::vector<std::uint32_t> under = groupModel_->RemovalsUnder(row);
            removals.insert(removals.end(), under.begin(), under.end());
        }
    }
    std::sort(removals.begin(), removals.end());
    removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
    return removals;
}

void ReviewWindow::RestoreSelected() {
    // The ledger's result is not needed: Refresh reads the count and the undo and redo state back
    // from the ledger either way.
    if (ledger_) ledger_->Restore(SelectedRemovals());
    Refresh();
}

void ReviewWindow::UnrestoreSelected() {
    if (ledger_) ledger_->Unrestore(SelectedRemovals());
    Refresh();
}

void ReviewWindow::Undo() {
    if (ledger_) ledger_->Undo();
    Refresh();
}

void ReviewWindow::Redo() {
    if (ledger_) ledger_->Redo();
    Refresh();
}

void ReviewWindow::ExportReview(bool csv) {
    // ledger_ exists whenever record_ does, so this check also covers the ledger that makeText
    // reads.
    if (!record_) return;
    ReportStyle style;
    style.format = csv ? ReportFormat::Csv : ReportFormat::Tsv;
    const auto makeText = [this, &style] {
        std::u16string text;
        AppendRemovalHeader(text, style);
        const std::vector<RecordedRemoval>& removals = record_->Removals();
        for (std::size_t r = 0; r < removals.size(); ++r) {
            if (ledger_->IsRestored(r)) continue;
            RemovalRecord row;
            row.line = removals[r].removed + 1;
            row.title = record_->TitleAt(removals[r].removed);
            row.keptLine = removals[r].keptBy + 1;
            row.keptTitle = record_->TitleAt(removals[r].keptBy);
            row.score = removals[r].score;
            AppendRemovalRow(text, style, row);
        }
        return text;
    };
    // Both formats share makeText and an encoding chosen by ReportEncoding from the format and the
    // titles' encoding; only the file filter and suffix differ.
    if (csv) {
        ExportReportFile(QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv"),
                         ReportEncoding(style.format, TitleEncoding()), makeText);
    } else {
        ExportReportFile(QStringLiteral("制表符分隔的文本 (*.tsv)"), QStringLiteral("tsv"),
                         ReportEncoding(style.format, TitleEncoding()), makeText);
    }
}

bool ReviewWindow::ConfirmReplace() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"),
                    QStringLiteral(
                        "右侧编辑框的内容在去重之后被改动过。继续会用保留的标题和恢复的标题替换它的全部内容，"
                        "改动将会丢失。是否继续?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so pressing Enter keeps the user's edits.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ReviewWindow::ShowExplanation() {
    // -1 stays when the table has no current row; in the tree the group model's RemovalAt decides,
    // and a negative result is treated the same way.
    std::int64_t removal = -1;
    if (views_->currentWidget() == table_) {
        const QModelIndex current = table_->selectionModel()->currentIndex();
        if (current.isValid()) removal = tableModel_->RemovalAt(current.row());
    } else {
        removal = groupModel_->RemovalAt(tree_->selectionModel()->currentIndex());
    }
    // Without a record the pane is empty; with a record but no removal current, it shows a hint to
    // select one.
    if (!record_ || removal < 0) {
        explanation_->setPlainText(record_ ? QStringLiteral("选中一个去除的标题，这里显示它为何与保留的标题相似。")
                                           : QString());
        return;
    }
    explanation_->setHtml(MatchExplanation(*record_, record_->Removals()[static_cast<std::size_t>(removal)]));
}

void ReviewWindow::Refresh() {
    // ledger_ is dereferenced below only when shown is true, because PassEnded creates a ledger
    // exactly when it keeps a non-null record, and PassStarted drops both.
    const bool shown = record_ != nullptr;
    if (passRunning_) {
        summary_->setText(QStringLiteral("正在去重，结束后这里显示去除的标题。"));
    } else if (!shown) {
        summary_->setText(QStringLiteral("还没有去重结果。点击主窗口的“去除相似度>=”去重后，这里列出被去除的标题。"));
    } else {
        // Kept titles are the total minus the removals; for example, 120 titles with 30 removed
        // shows 90 kept, and restored ones are still counted among the removed.
        summary_->setText(QStringLiteral("上次去重：共 %1 个标题，保留 %2 个，去除 %3 个，其中已恢复 %4 个。")
                              .arg(record_->TitleCount())
                              .arg(record_->TitleCount() - record_->Removals().size())
                              .arg(record_->Removals().size())
                              .arg(ledger_->RestoredCount()));
    }
    // The count is the table model's row count after filtering, whichever tab is shown.
    shown_->setText(shown ? QStringLiteral("显示 %1 个").arg(tableModel_->rowCount()) : QString());
    // Restore and unrestore stay enabled while a record is shown, even with nothing selected; an
    // empty selection changes nothing.
    restore_->setEnabled(shown);
    unrestore_->setEnabled(shown);
    undo_->setEnabled(shown && ledger_->CanUndo());
    redo_->setEnabled(shown && ledger_->CanRedo());
    exportCsv_->setEnabled(shown);
    exportTsv_->setEnabled(shown);
}

}  // namespace quenfold

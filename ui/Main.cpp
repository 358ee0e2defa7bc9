#include "ui/Main.h"

#include <climits>
#include <functional>
#include <utility>

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "files/EditorText.h"
#include "files/TitleFileOperations.h"
#include "similarity/DropNearDuplicates.h"
#include "ui/DockLayout.h"
#include "ui/ErrorPresentation.h"
#include "ui/KeptTitleAppender.h"
#include "ui/LinePosition.h"
#include "ui/PaneSplitter.h"
#include "ui/RemovalReview.h"
#include "ui/SongFont.h"
#include "ui/ThresholdEdit.h"
#include "ui/TitleEditor.h"

namespace quenfold {
namespace {

// Window geometry at 96 dpi.
constexpr int kClientWidth = 903;
constexpr int kClientHeight = 569;
constexpr int kBottomBarHeight = 37;
constexpr int kLeftPaneWidth = 450;
constexpr int kSplitterWidth = 3;
constexpr int kHeaderHeight = 32;

template <class T, class... Args>
T* Named(const char* name, Args&&... args) {
    T* widget = new T(std::forward<Args>(args)...);  // owned by its Qt parent
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* MakeLabel(const char* name, QWidget* parent, const QString& text) {
    QLabel* label = Named<QLabel>(name, text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* MakeButton(const char* name, QWidget* parent, const QString& text, QRect geometry) {
    QPushButton* button = Named<QPushButton>(name, text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(geometry);
    return button;
}

// A red line position label. It is as wide as its widest possible text from the start, so
// a refresh only sets the text: a label sized to each text would look the same but cost a
// text measurement per refresh, once per kept title during the removal pass.
QLabel* MakeLinePositionLabel(const char* name, QWidget* parent, QPoint position) {
    QLabel* label = MakeLabel(name, parent, QStringLiteral("行数:%1/%1").arg(INT_MAX));
    label->setFont(SongFont(15));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->move(position);
    label->resize(label->sizeHint());
    label->clear();
    return label;
}

// Runs an action when the scope is left, however it is left.
template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

}  // namespace

TMainFrm::TMainFrm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Quenfold"));
    setFont(SongFont(16));

    Panel1 = Named<QWidget>("Panel1", this);
    mmo1 = Named<TitleEditor>("mmo1", Panel1);
    Panel2 = Named<QWidget>("Panel2", this);
    mmo3 = Named<TitleEditor>("mmo3", Panel2);
    Panel3 = Named<QWidget>("Panel3", this);
    Button1 = MakeButton("Button1", Panel3, QStringLiteral("去除相似度>="), {355, 6, 110, 25});
    Panel4 = Named<QWidget>("Panel4", Panel2);
    Label2 = MakeLabel("Label2", Panel4, QStringLiteral("处理后的新标题"));
    Panel5 = Named<QWidget>("Panel5", Panel1);
    Button2 = MakeButton("Button2", Panel3, QStringLiteral("导入"), {26, 6, 75, 25});
    Button3 = MakeButton("Button3", Panel3, QStringLiteral("导出"), {709, 6, 75, 25});
    Button4 = MakeButton("Button4", Panel3, QStringLiteral("清空"), {123, 6, 75, 25});
    Button5 = MakeButton("Button5", Panel3, QStringLiteral("清空"), {803, 6, 75, 25});
    lbl1 = MakeLabel("lbl1", Panel5, QStringLiteral("待处理的标题"));
    lblDeleteSimilar = MakeLabel("lblDeleteSimilar", Panel3, QStringLiteral("%的标题"));
    edtSimilarRatio = Named<ThresholdEdit>("edtSimilarRatio", Panel3);

    auto* windowLayout = new DockLayout(this);  // owned by the window
    Splitter1 = Named<PaneSplitter>("Splitter1", this, *windowLayout, *Panel1);
    LblSysDictCount = MakeLinePositionLabel("LblSysDictCount", Panel5, {123, 8});
    LblAddDictCount = MakeLinePositionLabel("LblAddDictCount", Panel4, {141, 8});

    windowLayout->AddDocked(Panel3, DockLayout::Edge::Bottom, kBottomBarHeight);
    windowLayout->AddDocked(Panel1, DockLayout::Edge::Left, kLeftPaneWidth);
    windowLayout->AddDocked(Splitter1, DockLayout::Edge::Left, kSplitterWidth);
    windowLayout->AddDocked(Panel2, DockLayout::Edge::Fill);
    auto* leftLayout = new DockLayout(Panel1);
    leftLayout->AddDocked(Panel5, DockLayout::Edge::Top, kHeaderHeight);
    leftLayout->AddDocked(mmo1, DockLayout::Edge::Fill);
    auto* rightLayout = new DockLayout(Panel2);
    rightLayout->AddDocked(Panel4, DockLayout::Edge::Top, kHeaderHeight);
    rightLayout->AddDocked(mmo3, DockLayout::Edge::Fill);

    lbl1->setGeometry(13, 8, 96, 16);
    Label2->setGeometry(16, 8, 112, 16);
    mmo1->setFont(SongFont(13));
    mmo3->setFont(SongFont(13));
    edtSimilarRatio->setGeometry(470, 7, 50, 23);
    edtSimilarRatio->setFont(SongFont(15));
    lblDeleteSimilar->setGeometry(525, 11, 53, 15);
    lblDeleteSimilar->setFont(SongFont(15));

    setTabOrder(mmo1, mmo3);
    setTabOrder(mmo3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, edtSimilarRatio);
    mmo1->setFocus();

    resize(kClientWidth, kClientHeight);
    WireHandlers();

    // The review opens from the right editor's context menu or with its shortcut anywhere in
    // the window; a restore there is a change of mmo3 with its caret on the restored title.
    review_ = new RemovalReview(*this, *mmo3);
    mmo3->addAction(review_->OpenAction());
    connect(review_, &RemovalReview::rightEditorChanged, this, [this] { RunHandler([this] { mmo3Change(mmo3); }); });
}

void TMainFrm::WireHandlers() {
    // Every handler runs through RunHandler, which shows what escapes it in the default
    // error box. A close asked for during the removal pass happens once it has ended.
    connect(Button1, &QPushButton::clicked, this, [this] {
        RunHandler([this] { Button1Click(Button1); });
        if (closeRequested_) close();
    });
    connect(Button2, &QPushButton::clicked, this, [this] { RunHandler([this] { Button2Click(Button2); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { RunHandler([this] { Button3Click(Button3); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { RunHandler([this] { Button4Click(Button4); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { RunHandler([this] { Button5Click(Button5); }); });
    const auto wireEditor = [this](TitleEditor* editor, void (TMainFrm::*change)(QObject*),
                                   void (TMainFrm::*keyUp)(QObject*, int, Qt::KeyboardModifiers)) {
        const auto refresh = [this, editor, change] {
            RunHandler([this, editor, change] { (this->*change)(editor); });
        };
        connect(editor, &QPlainTextEdit::textChanged, this, refresh);
        connect(editor, &TitleEditor::clicked, this, refresh);
        connect(editor, &TitleEditor::keyReleased, this,
                [this, editor, keyUp](int key, Qt::KeyboardModifiers modifiers) {
                    RunHandler([&] { (this->*keyUp)(editor, key, modifiers); });
                });
    };
    wireEditor(mmo1, &TMainFrm::mmo1Change, &TMainFrm::mmo1KeyUp);
    wireEditor(mmo3, &TMainFrm::mmo3Change, &TMainFrm::mmo3KeyUp);
}

void TMainFrm::Button1Click(QObject* sender) {
    auto* button = qobject_cast<QWidget*>(sender);
    if (EditorLineCount(*mmo1) == 0) return;
    mmo3->clear();
    button->setEnabled(false);
    {
        const ScopeExit enableAgain([button] { button->setEnabled(true); });
        TitleList titles = EditorTitles(*mmo1);
        RemovalReview::Recording recording = review_->Record(titles);
        KeptTitleAppender appendKept(*mmo3, {mmo3, LblAddDictCount});
        // The threshold is read afresh before every comparison, so a change made while
        // the pass processes events applies from the next comparison on.
        DropNearDuplicates(
            std::move(titles), [this] { return edtSimilarRatio->Value(); }, std::ref(appendKept), recording.Observer());
        appendKept.Finish();
        recording.Complete();
    }
    QMessageBox::information(this, windowTitle(), QStringLiteral("执行完毕！"));
}

void TMainFrm::Button2Click(QObject*) { ImportTitleFile(*mmo1); }

void TMainFrm::Button3Click(QObject*) { ExportTitleFile(*mmo3); }

void TMainFrm::Button4Click(QObject*) { mmo1->clear(); }

void TMainFrm::Button5Click(QObject*) { mmo3->clear(); }

void TMainFrm::mmo1Change(QObject*) { LblSysDictCount->setText(FormatLinePosition(*mmo1)); }

void TMainFrm::mmo1KeyUp(QObject* sender, int, Qt::KeyboardModifiers) { mmo1Change(sender); }

void TMainFrm::mmo3Change(QObject*) { LblAddDictCount->setText(FormatLinePosition(*mmo3)); }

void TMainFrm::mmo3KeyUp(QObject* sender, int, Qt::KeyboardModifiers) { mmo3Change(sender); }

void TMainFrm::closeEvent(QCloseEvent* event) {
    if (!Button1->isEnabled()) {  // the removal pass is running
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace quenfold

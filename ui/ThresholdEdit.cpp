/*
 * A spin box for an optional threshold, held as hundredths in hundredths_. Typed characters must
 * pass AcceptsTypedText before reaching the line edit. Keyboard, context-menu and middle-button
 * pastes replace the whole value through Paste, and steps go through SteppedThreshold. FollowText
 * reads every text change back into hundredths_. ShowValue writes the shortest text of the value
 * at construction, after a step or paste, and when focus moves to another control.
 */
#include "ui/ThresholdEdit.h"

#include <memory>
#include <stdexcept>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QWheelEvent>

#include "similarity/ThresholdText.h"
#include "ui/ErrorPresentation.h"

namespace quenfold {
namespace {

// The text's code units, as the threshold rules read them.
std::u16string_view Units(QStringView text) { return {text.utf16(), static_cast<std::size_t>(text.size())}; }

}  // namespace

// A locale with an empty decimal point falls back to '.'; otherwise its first character is taken.
QChar SystemDecimalSeparator() {
    const QString separator = QLocale().decimalPoint();
    return separator.isEmpty() ? QChar(u'.') : separator.front();
}

ThresholdEdit::ThresholdEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The base class holds no value of its own; the value lives here.
    setKeyboardTracking(false);
    // With input methods off, composed text cannot arrive as an input-method event and skip the
    // check in keyPressEvent; drops are turned off for the same reason.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit()->setAcceptDrops(false);
    lineEdit()->installEventFilter(this);
    ShowValue();
    // Text that cannot be read throws from FollowText and leaves hundredths_ as it was.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { RunHandler([this] { FollowText(); }); });
}

Threshold ThresholdEdit::Value() const {
    if (!hundredths_) return std::nullopt;
    return ThresholdFromHundredths(*hundredths_);
}

QString ThresholdEdit::Text() const { return lineEdit()->text(); }

void ThresholdEdit::FollowText() {
    const QString text = lineEdit()->text();
    const ThresholdReading reading = ReadThreshold(Units(text), SystemDecimalSeparator().unicode());
    switch (reading.kind) {
        case ThresholdReading::Kind::NoValue: hundredths_.reset(); return;
        case ThresholdReading::Kind::Value: hundredths_ = reading.hundredths; return;
        case ThresholdReading::Kind::Unreadable:
            throw std::runtime_error(QStringLiteral("“%1”不是有效的数字").arg(text).toStdString());
    }
}

void ThresholdEdit::ShowValue() {
    const char16_t separator = SystemDecimalSeparator().unicode();
    lineEdit()->setText(hundredths_ ? QStringView(ShortestThresholdText(*hundredths_, separator)).toString()
                                    : QString());
}

void ThresholdEdit::Paste(const QString& pasted) {
    const QChar separator = SystemDecimalSeparator();
    QString number = pasted;
    // Both '.' and ',' become the system separator, so "80.5" and "80,5" paste the same under
    // either locale.
    number.replace(u'.', separator).replace(u',', separator);
    const ThresholdReading reading = ReadThreshold(Units(number), separator.unicode());
    // Anything but a value, empty text included, keeps the old value and selects the text.
    if (reading.kind != ThresholdReading::Kind::Value) {
        lineEdit()->selectAll();
        return;
    }
    hundredths_ = reading.hundredths;
    ShowValue();
}

void ThresholdEdit::TypeCharacter(QChar typed) {
    const QChar separator = SystemDecimalSeparator();
    if (typed == u'.' || typed == u',') typed = separator;
    QLineEdit& edit = *lineEdit();
    const QString before = edit.text();
    const bool hadSelection = edit.hasSelectedText();
    QString candidate = before;
    // The candidate is the text as it would be after the key, so AcceptsTypedText judges the
    // result; once it is accepted, the line edit's own insert replaces any selection.
    if (hadSelection)
        candidate.replace(edit.selectionStart(), edit.selectedText().size(), typed);
    else
        candidate.insert(edit.cursorPosition(), typed);
    if (AcceptsTypedText(Units(before), Units(candidate), typed.unicode(), hadSelection, separator.unicode()))
        edit.insert(QString(typed));
}

void ThresholdEdit::stepBy(int steps) {
    hundredths_ = SteppedThreshold(hundredths_, steps);
    ShowValue();
    // Selecting the new text lets the next key typed replace it.
    if (hasFocus()) selectAll();
}

QAbstractSpinBox::StepEnabled ThresholdEdit::stepEnabled() const {
    // Both directions always answer; at a bound the step just stays there.
    return StepUpEnabled | StepDownEnabled;
}

void ThresholdEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        Paste(QGuiApplication::clipboard()->text());
        return;
    }
    switch (event->key()) {
        case Qt::Key_Up: stepBy(1); return;
        case Qt::Key_Down: stepBy(-1); return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return;  // the increment is the only step
        default: break;
    }
    const QString text = event->text();
    // Keys held with Ctrl, Alt or Meta go to the base class, so shortcuts such as select all still
    // work.
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (text.size() == 1 && text.front().isPrint() && !command) {
        TypeCharacter(text.front());
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void ThresholdEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // Leaving means moving to another control of the window; a message box or menu
    // taking the focus for a while is not leaving.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) ShowValue();
}

void ThresholdEdit::wheelEvent(QWheelEvent* event) {
    // A wheel turned with a modifier or a held button is ignored, so the event goes on to the
    // parent.
    if (event->modifiers() != Qt::NoModifier || event->buttons() != Qt::NoButton) {
        event->ignore();
        return;
    }
    // Partial turns add up: three touchpad events of 40 reach 120 for one step with nothing left
    // over; division rounds toward zero, so -200 gives -1 step and keeps -80.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) stepBy(steps);
    event->accept();
}

void ThresholdEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is deleted when this returns, after exec has closed it.
    const std::unique_ptr<QMenu> menu(lineEdit()->createStandardContextMenu());
    // The editor's own paste would insert at the caret; a paste replaces the value here.
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // Removing every connection of triggered drops the line edit's own paste before this one
        // is added.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { Paste(QGuiApplication::clipboard()->text()); });
    }
    menu->exec(event->globalPos());
    event->accept();
}

bool ThresholdEdit::eventFilter(QObject* watched, QEvent* event) {
    // The X11 middle-button paste goes through the same rule as any other paste.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        const QClipboard& clipboard = *QGuiApplication::clipboard();
        if (clipboard.supportsSelection()) Paste(clipboard.text(QClipboard::Selection));
        // The release is consumed even without a selection clipboard, so the line edit never
        // pastes on it.
        return true;
    }
    return QAbstractSpinBox::eventFilter(watched, event);
}

}  // namespace quenfold

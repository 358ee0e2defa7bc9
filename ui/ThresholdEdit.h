#pragma once

#include <cstdint>
#include <optional>

#include <QAbstractSpinBox>

#include "similarity/Threshold.h"

namespace quenfold {

// The threshold editor: a percentage from 1 to 99 with two decimals, or no value. Its value
// follows its text at every change; typing keeps the text a non-negative number with at
// most two decimals, a paste replaces the value as a whole, the arrows, the buttons and the
// wheel step by 1, and leaving the box rewrites the text in its shortest form.
class ThresholdEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit ThresholdEdit(QWidget* parent);

    // Returns the threshold the removal pass compares against: the double nearest to the
    // two-decimal percentage, or no value.
    Threshold Value() const;
    // Returns the value in hundredths of a percent, or no value.
    std::optional<std::int64_t> Hundredths() const { return hundredths_; }
    // Returns the text shown.
    QString Text() const;

    // Pastes a text: its number characters ('.' and ',' both as the decimal separator) are
    // read as a number, clamped and rounded, and shown; when they do not read as a number
    // the old text stays and is selected.
    void Paste(const QString& pasted);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the text into the value; throws when the text no longer reads as a number,
    // leaving the value as it was.
    void FollowText();
    void TypeCharacter(QChar typed);
    void ShowValue();

    std::optional<std::int64_t> hundredths_ = 8000;
    int wheelRemainder_ = 0;
};

// Returns the decimal separator of the system's number format.
QChar SystemDecimalSeparator();

}  // namespace quenfold

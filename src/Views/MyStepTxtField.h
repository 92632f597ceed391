#pragma once

#include <QLineEdit>

// A text field that a stepper drives: takeIntValueFrom shows the stepper's
// value and reports it like typing (textEdited), so the host handles a
// stepper click and a keystroke in one place.
class MyStepTxtField : public QLineEdit
{
public:
    explicit MyStepTxtField(QWidget* parent = nullptr);

    void takeIntValueFrom(int value);
    // The field read as a whole number (leading blanks skipped, the longest
    // numeric prefix taken, otherwise 0).
    qint64 integerValue() const;
};

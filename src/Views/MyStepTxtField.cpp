/*
 * Keeps a line edit in step with a stepper: integer values are written as text and announced
 * through textEdited, and the text is read back as a whole number.
 */
#include "Views/MyStepTxtField.h"

#include "Views/GXTimeEditView.h"

#include <algorithm>
#include <cmath>
#include <limits>

MyStepTxtField::MyStepTxtField(QWidget* parent) : QLineEdit(parent) {}

void MyStepTxtField::takeIntValueFrom(int value)
{
    const QString text = QString::number(value);
    // When the text is unchanged nothing is set or emitted, so the host does not react to a repeat
    // value.
    if (text == this->text())
        return;
    setText(text);
    emit textEdited(text);
}

qint64 MyStepTxtField::integerValue() const
{
    const double v = GXTimeEditView::numberFromText(text());
    if (!std::isfinite(v))
        return 0;
    constexpr double kMax = double(std::numeric_limits<int>::max());
    // Non-numbers give 0. Values beyond the int range clamp to its ends, then the fraction is
    // dropped: 3.9 gives 3 and -3.9 gives -3.
    return qint64(std::trunc(std::clamp(v, -kMax, kMax)));
}

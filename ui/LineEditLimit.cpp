/*
 * Puts a validator around the one a line edit already has, which strips unpaired surrogates before
 * the inner one judges the text.
 */
#include "ui/LineEditLimit.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace {

// Runs on every change of the text, however it came (keys, paste, drop, setText), after the
// edit has cut it to its limit.
class WholeCharValidator : public QValidator {
public:
    WholeCharValidator(const QValidator* inner, QObject* parent) : QValidator(parent), m_inner(inner) {}

    State validate(QString& input, int& pos) const override
    {
        for (int i = 0; i < input.length();) {
            const bool paired = input[i].isHighSurrogate() ? i + 1 < input.length() && input[i + 1].isLowSurrogate()
                                                           : !input[i].isLowSurrogate();
            if (paired) {
                i += input[i].isHighSurrogate() ? 2 : 1;
                continue;
            }
            input.remove(i, 1);
            // The cursor moves back only for a unit removed before it: in a text cut to a, b and a
            // high surrogate, position 3 becomes 2.
            if (pos > i)
                --pos;
        }
        return m_inner ? m_inner->validate(input, pos) : Acceptable;
    }
    void fixup(QString& input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    QPointer<const QValidator> m_inner;
};

} // namespace

void SetMaxLengthWhole(QLineEdit* edit, int limit)
{
    edit->setMaxLength(limit);
    // A repeated call only changes the limit; without this test each call would wrap the previous
    // wrapper again.
    if (dynamic_cast<const WholeCharValidator*>(edit->validator()) == nullptr)
        edit->setValidator(new WholeCharValidator(edit->validator(), edit));
}

#include "access/config/dialogs/EditEx.h"

#include <QKeyEvent>
#include <QValidator>

namespace {

constexpr QChar kApostrophe = u'\'';

// Runs on every change of the text, however it came (keys, paste, drop, setText).
class NoApostropheValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        const int before = int(input.left(pos).count(kApostrophe));
        input.remove(kApostrophe);
        pos -= before;
        return Acceptable;
    }
};

} // namespace

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new NoApostropheValidator(this));
}

void CEditEx::keyPressEvent(QKeyEvent* e)
{
    // Let through, the key would first replace the selection, and the validator only then drop
    // the apostrophe.
    if (e->text() == QString(kApostrophe)) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

QString CEditEx::WithoutApostrophes(QString text)
{
    return text.remove(kApostrophe);
}

#include "moc_EditEx.cpp"

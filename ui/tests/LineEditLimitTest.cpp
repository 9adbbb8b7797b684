#include "ui/LineEditLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTest>
#include <gtest/gtest.h>

// A line edit's limit never splits a character: one of two UTF-16 units typed or pasted where only
// its first unit fits is left out whole; where both fit it is kept. A validator the edit had
// before still decides what it takes.
TEST(LineEditLimit, TheLimitKeepsCharactersWhole)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units
    enum class Way { Typed, Pasted };
    struct Case {
        const char* label;
        Way way;
        int limit;
        QString shown;
    };
    const Case cases[] = {
        {"typed, the limit on its first half", Way::Typed, 6, QStringLiteral("abcde")},
        {"typed, the limit on its second half", Way::Typed, 7, QStringLiteral("abcde") + smile},
        {"pasted, the limit on its first half", Way::Pasted, 6, QStringLiteral("abcde")},
        {"pasted, the limit on its second half", Way::Pasted, 7, QStringLiteral("abcde") + smile},
    };
    const QString clipboardBefore = QApplication::clipboard()->text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QLineEdit edit;
        // No quotes, as the grid's text cells take.
        edit.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"']*")), &edit));
        SetMaxLengthWhole(&edit, c.limit);
        SetMaxLengthWhole(&edit, c.limit);  // set again for every edit: one check, not two
        if (c.way == Way::Typed) {
            QTest::keyClicks(&edit, QStringLiteral("abcde"));
            QTest::sendKeyEvent(QTest::Press, &edit, Qt::Key_unknown, smile, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, &edit, Qt::Key_unknown, smile, Qt::NoModifier);
        } else {
            QApplication::clipboard()->setText(QStringLiteral("abcde") + smile + QStringLiteral("fgh"));
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_TRUE(edit.text().isValidUtf16()) << edit.text().toUtf8().toHex().toStdString();
        EXPECT_EQ(edit.text(), c.shown);
        EXPECT_EQ(edit.cursorPosition(), c.shown.length());
        QTest::keyClicks(&edit, QStringLiteral("\""));
        EXPECT_EQ(edit.text(), c.shown) << "the edit's own validator still refuses a quote";
    }
    QApplication::clipboard()->setText(clipboardBefore);
}

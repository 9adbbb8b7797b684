// The frame of boxes and fixed dialogs: no minimise or maximise, a fixed size, and the window
// types asked of the window manager.
#include "ui/DialogFrame.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/dialogs/DlgBase.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// What a box's flags ask of the window manager: a title, the close button where wanted, and no
// minimise, maximise or help button.
void ExpectBoxFlags(const QWidget& window, bool closeButton, const char* what)
{
    const Qt::WindowFlags flags = window.windowFlags();
    // Masking with WindowType_Mask drops the hint bits and leaves the type. Qt::Dialog contains
    // the Qt::Window bit, so a plain bit test would also pass for an ordinary window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog) << what;
    // CustomizeWindowHint turns off Qt's default title hints, so a button counts as asked for only
    // when its own hint is set.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << what;
    EXPECT_TRUE(flags & Qt::WindowTitleHint) << what;
    EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), closeButton) << what;
    EXPECT_FALSE(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) << what;
}

class PropListDialog : public CDlgBase {
public:
    PropListDialog()
    {
        QPushButton* ok = nullptr;
        BuildPropListFrame(this, QSize(DluX(200), DluY(120)), DluY(90), ok);
    }
};

} // namespace

TEST(DialogFrame, OnlyOpenboxGetsTheToolbarTypeAheadOfTheDialogType)
{
    // The order counts: QList compares item by item, and _NET_WM_WINDOW_TYPE lists types by
    // preference, so TOOLBAR has to stand ahead of DIALOG.
    const QList<QByteArray> toolbar{"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_DIALOG"};
    const struct {
        const char* wm;
        QList<QByteArray> types;
    } cases[] = {
        {"Openbox", toolbar}, {"openbox", toolbar}, {"KWin", {}}, {"GNOME Shell", {}}, {"Xfwm4", {}}, {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoxWindowTypes(QString::fromUtf8(c.wm)), c.types) << c.wm;
}

TEST(DialogFrame, MessageBoxesAndFixedDialogsAskForNoMinimiseNorMaximise)
{
    CExMessageBox question(QStringLiteral("Delete door 3?"), QStringLiteral("Korvel"), MB_YESNO | MB_ICONQUESTION);
    CExMessageBox error(QStringLiteral("The controller does not answer."), QStringLiteral("Korvel"), MB_OK | MB_ICONERROR);
    PropListDialog props;
    // The casts give the braced list one element type; without them the three pointer types cannot
    // be deduced.
    for (QDialog* dialog : {static_cast<QDialog*>(&question), static_cast<QDialog*>(&error), static_cast<QDialog*>(&props)}) {
        const QByteArray what = dialog->metaObject()->className();
        dialog->show();
        ExpectBoxFlags(*dialog, true, what);
        EXPECT_TRUE(IsFixedBox(dialog)) << what.constData();
        EXPECT_EQ(dialog->minimumSize(), dialog->size()) << what.constData();
        dialog->hide();
    }
}

TEST(DialogFrame, OnlyATitledFixedWindowWithoutMinimiseOrMaximiseIsABox)
{
    const struct {
        const char* what;
        Qt::WindowFlags flags;
        bool fixed;
        bool box;
    } cases[] = {
        {"fixed box", BoxFrameFlags(Qt::WindowCloseButtonHint), true, true},
        {"fixed box without close", BoxFrameFlags({}), true, true},
        {"resizable dialog", Qt::Dialog, false, false},
        {"resizable box flags", BoxFrameFlags(Qt::WindowCloseButtonHint), false, false},
        {"fixed with maximise", Qt::Dialog | Qt::WindowMaximizeButtonHint, true, false},
        {"fixed frameless", BoxFrameFlags(Qt::FramelessWindowHint), true, false},
    };
    for (const auto& c : cases) {
        QDialog dialog(nullptr, c.flags);
        // Both branches give 300 x 120, but only setFixedSize also pins minimum and maximum, so
        // the rows differ by their limits and not by their size.
        if (c.fixed)
            dialog.setFixedSize(300, 120);
        else
            dialog.resize(300, 120);
        EXPECT_EQ(IsFixedBox(&dialog), c.box) << c.what;
    }
    // The child has a fixed size but is no window of its own, so a fixed size alone must not make
    // it a box. Declared after owner, it is destroyed first, which keeps owner from deleting a
    // stack object.
    QDialog owner;
    QWidget child(&owner);
    child.setFixedSize(50, 20);
    EXPECT_FALSE(IsFixedBox(&child));
}

TEST(DialogFrame, BoxFrameKeepsTheCloseButtonOnlyWhereTheDialogHadOne)
{
    QDialog plain;
    SetBoxFrame(&plain);
    ExpectBoxFlags(plain, true, "plain dialog");
    QDialog noClose;
    // Cleared before SetBoxFrame, which goes by the flags the dialog has at that moment.
    noClose.setWindowFlag(Qt::WindowCloseButtonHint, false);
    SetBoxFrame(&noClose);
    ExpectBoxFlags(noClose, false, "dialog without close");
}

TEST(DialogFrame, ALaidOutDialogIsFixedAtItsSizeAndGrowsOnlyForLongerTexts)
{
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Uploading"), &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    dialog.resize(300, 100);
    // 300 x 100 is more than the short label needs, so the size set by resize stays and becomes
    // both minimum and maximum.
    FixSizeToContents(&dialog);
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 100));
    EXPECT_EQ(dialog.maximumSize(), QSize(300, 100));

    label->setText(QString(200, u'W'));
    // 200 letters without a break need far more than 300 pixels. This call has to get past the
    // limits the first one set, since a fixed width would hold the dialog at 300.
    FixSizeToContents(&dialog);
    EXPECT_GT(dialog.width(), 300);
    EXPECT_GE(dialog.width(), layout->totalMinimumSize().width());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const int grown = dialog.width();

    label->setText(QStringLiteral("Done"));
    // The text shrinks but the width does not: a dialog grown to, say, 2000 for the long text
    // stays at 2000.
    FixSizeToContents(&dialog);
    EXPECT_EQ(dialog.width(), grown);
}

// The message box's button sets and answers, and the picture holder.
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestPaths.h"
#include "core/Language.h"
#include "core/ProgramFolder.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"
#include "ui/skin/Picture.h"
#include "tests/support/HangLimit.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs action on the box once it is up, then returns what ExMessageBox answered.
int Answer(unsigned type, const std::function<void(CExMessageBox*)>& action, int* popupSeen = nullptr)
{
    // The answer is set up first because ExMessageBox blocks until the box is closed; the lambda
    // runs while that call is still waiting. popupSeen is filled before action, since action
    // usually closes the box and the open mark goes with it.
    testsupport::ModalAnswer answer("the message box", testsupport::IsWindowOf<CExMessageBox>, [=](QWidget* window) {
        if (popupSeen)
            *popupSeen = IsMessageBoxPopup();
        action(dynamic_cast<CExMessageBox*>(window));
        return true;
    });
    return ExMessageBox(QStringLiteral("Save the changes to door 3?"), type);
}

auto Click(int button)
{
    // The number is the button's index in the box, 0 to 2, not the ID it answers. A hidden button
    // fails the ASSERT, which leaves the lambda without a click.
    return [button](CExMessageBox* box) {
        ASSERT_TRUE(box->Button(button)->isVisibleTo(box)) << button;
        box->Button(button)->click();
    };
}

auto Escape()
{
    // The key goes to the box itself, whichever button has the focus.
    return [](CExMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
}

TEST(ExMessageBox, AnswersOfEveryButtonSet)
{
    // One row for each type: the answers of buttons 0, 1 and 2, then that of Esc. -1 marks a
    // button the set does not show, so MB_OKCANCEL uses buttons 0 and 2 and skips 1. Esc gives the
    // Cancel answer, or No for MB_YESNO, but 0 for a lone OK.
    struct Case {
        unsigned type;
        int first, middle, last, escape;
    };
    const Case cases[] = {
        {MB_OK, IDOK, -1, -1, 0},
        {MB_OKCANCEL, IDOK, -1, IDCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDYES, IDNO, IDCANCEL, IDCANCEL},
        {MB_YESNO, IDYES, -1, IDNO, IDNO},
        {MB_RETRYCANCEL, IDRETRY, -1, IDCANCEL, IDCANCEL},
        {MB_SAVECHANGES, IDYES, IDNO, IDCANCEL, IDCANCEL},
        {0x2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const int answers[3] = {c.first, c.middle, c.last};
        for (int b = 0; b < 3; ++b) {
            // 0 is an answer to check and only -1 is skipped, so type 0x2 has all three buttons
            // clicked and expects 0 from each.
            if (answers[b] >= 0) {
                EXPECT_EQ(Answer(c.type, Click(b)), answers[b]) << "type " << c.type << " button " << b;
            }
        }
        EXPECT_EQ(Answer(c.type, Escape()), c.escape) << "type " << c.type << " Esc";
    }
    EXPECT_EQ(Answer(MB_YESNO, [](CExMessageBox* box) { box->close(); }), IDNO) << "the close box";
}

// Keys as the operator presses them: each goes to the widget that has the focus, once the box has
// taken it (a loaded machine activates the box a while after it shows).
auto Keys(std::vector<Qt::Key> keys)
{
    // keys is captured by value because the lambda is run after this function has returned.
    return [keys](CExMessageBox* box) {
        const auto focusInBox = [box] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->window() == box;
        };
        ASSERT_TRUE(QTest::qWaitFor(focusInBox, korvtest::kHangMs)) << "the box takes the keys";
        for (Qt::Key key : keys) {
            // The focus is read again for every key, as a Tab before it may have moved it. If it
            // is no longer in the box, the key goes to the box itself.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == box ? focus : box, key);
        }
    };
}

TEST(ExMessageBox, EnterAnswersTheButtonThatHasTheFocus)
{
    using K = std::vector<Qt::Key>;
    struct Case {
        const char* name;
        unsigned type;
        K keys;
        int answer;
    };
    // Tab walks the shown buttons in a ring: in Yes/No/Cancel, three Tabs go No, Cancel, Yes, so
    // Enter answers IDYES. In a set of two, one Tab from the first reaches the last, since the
    // hidden middle button is passed over. Return and the keypad's Enter count alike.
    const Case cases[] = {
        {"Enter at once: the first button", MB_YESNOCANCEL, K{Qt::Key_Return}, IDYES},
        {"Tab to No, Enter", MB_YESNOCANCEL, K{Qt::Key_Tab, Qt::Key_Return}, IDNO},
        {"Tab to Cancel, Enter", MB_YESNOCANCEL, K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, IDCANCEL},
        {"Tab past the last button, back to the first", MB_YESNOCANCEL,
         K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter}, IDYES},
        {"Shift+Tab from the first to Cancel", MB_OKCANCEL, K{Qt::Key_Backtab, Qt::Key_Return}, IDCANCEL},
        {"Tab to Cancel of OK/Cancel", MB_OKCANCEL, K{Qt::Key_Tab, Qt::Key_Enter}, IDCANCEL},
        {"Tab to No of Yes/No", MB_YESNO, K{Qt::Key_Tab, Qt::Key_Return}, IDNO},
        {"Tab to Discard of the save question", MB_SAVECHANGES, K{Qt::Key_Tab, Qt::Key_Return}, IDNO},
        {"Tab to Cancel of Retry/Cancel", MB_RETRYCANCEL, K{Qt::Key_Tab, Qt::Key_Return}, IDCANCEL},
        {"Space on the focused button", MB_YESNOCANCEL, K{Qt::Key_Tab, Qt::Key_Space}, IDNO},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answer(c.type, Keys(c.keys)), c.answer) << c.name;

    // The default look follows the focus, and goes back to the first button with it.
    Answer(MB_YESNOCANCEL, [](CExMessageBox* box) {
        EXPECT_TRUE(box->Button(0)->isDefault());
        // Keys only builds the action; the second pair of parentheses runs it on the box that is
        // already open.
        Keys({Qt::Key_Tab})(box);
        EXPECT_TRUE(box->Button(1)->isDefault());
        EXPECT_FALSE(box->Button(0)->isDefault());
        // Something has to close the box, or Answer would not return; its answer is not looked at
        // here.
        Keys({Qt::Key_Escape})(box);
    });
}

TEST(ExMessageBox, PlacesButtonsAndMarksTheBoxOpen)
{
    EXPECT_EQ(IsMessageBoxPopup(), 0);
    int seen = 0;
    Answer(
        MB_OK,
        [](CExMessageBox* box) {
            EXPECT_FALSE(box->Button(1)->isVisibleTo(box));
            EXPECT_FALSE(box->Button(2)->isVisibleTo(box));
            // The right edge of OK lies 11 pixels inside the box: in a box 300 wide it ends at
            // 289. Button 0 thus stands where the last button of a fuller set would be.
            EXPECT_EQ(box->Button(0)->geometry().x() + box->Button(0)->width(), box->width() - 11) << "OK stands at the last place";
            EXPECT_EQ(box->Button(0)->text(), QStringLiteral("OK"));
            EXPECT_TRUE(box->Button(0)->isDefault());
            box->Button(0)->click();
        },
        &seen);
    // IsMessageBoxPopup gave 1 while the box was up, and is back at 0 once the call has returned.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(IsMessageBoxPopup(), 0);

    const ExMessageBoxButtons s = ExMessageBoxButtonSet(MB_OKCANCEL);
    // A button's index and its position are two things: slot maps the first to the second, counted
    // from 0, so button 0 of OK/Cancel stands at position 1.
    EXPECT_EQ(s.slot[0], 1) << "OK at the middle position";
    EXPECT_EQ(ExMessageBoxIconOf(MB_ICONERROR), ExMessageBoxIcon::Error);
    EXPECT_EQ(ExMessageBoxIconOf(MB_ICONQUESTION), ExMessageBoxIcon::Question);
    EXPECT_EQ(ExMessageBoxIconOf(MB_ICONINFORMATION), ExMessageBoxIcon::Information);
    EXPECT_EQ(ExMessageBoxIconOf(MB_ICONWARNING), ExMessageBoxIcon::Warning);
    // Without an icon flag the box falls back to the warning icon.
    EXPECT_EQ(ExMessageBoxIconOf(0), ExMessageBoxIcon::Warning);
}

TEST(ExMessageBox, ButtonTextsAreInTheEnglishFile)
{
    const QString saved = ProgramFolder();
    // Set before Initialize, which looks for the language files in the program folder.
    SetProgramFolder(TestProgramDir() + QStringLiteral("/"));
    CLanguage language;
    ASSERT_EQ(language.Initialize(), 1);
    for (const unsigned type : {MB_OK, MB_OKCANCEL, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL, MB_SAVECHANGES}) {
        const ExMessageBoxButtons set = ExMessageBoxButtonSet(type);
        for (int b = 0; b < 3; ++b) {
            QString text;
            // A button that is not shown needs no text, so its textId is not looked up.
            if (set.shown[b]) {
                EXPECT_EQ(language.GetString(1, 2, set.textId[b], text), 1) << type << " " << b;
            }
        }
    }
    SetProgramFolder(saved);
}

TEST(ExMessageBox, SizesItselfToTheText)
{
    const ExMessageBoxGeometry t = ExMessageBoxTemplate();
    // A text of 40 x 10 is below both lower limits: its height is raised to the minimum, and its
    // width gives way to that of the button row.
    const ExMessageBoxGeometry small = FitExMessageBox(t, 40, 10);
    EXPECT_EQ(small.textHeight, kExMessageBoxMinTextHeight);
    // dialogWidth - textWidth is the room beside the text, and the button row's width is added to
    // it. In a template 400 wide with a text of 300 and a row of 240, that would make 100 + 240 =
    // 340.
    EXPECT_EQ(small.dialogWidth, t.dialogWidth - t.textWidth + (t.buttonsRight - t.buttonsLeft))
        << "narrowed down to the button row";
    // The distance from the last button to the right edge stays as in the template.
    EXPECT_EQ(small.buttonsRight, small.dialogWidth - (t.dialogWidth - t.buttonsRight));

    const ExMessageBoxGeometry tall = FitExMessageBox(t, t.textWidth, 200);
    EXPECT_EQ(tall.dialogWidth, t.dialogWidth);
    // The extra height goes to the dialog and to the buttons' top alike, so the space below the
    // buttons is unchanged: with a template text height of 50, both would grow by 150.
    EXPECT_EQ(tall.dialogHeight, t.dialogHeight + 200 - t.textHeight);
    EXPECT_EQ(tall.buttonsTop, t.buttonsTop + 200 - t.textHeight);
}

// Every line of the text shows: a text of several lines is measured line by line (each line
// break starts one), a long line wraps at the text area's width and the box keeps the template's
// width; the text label holds all it draws. A plain box (MB_PLAIN) has no icon; its text takes the
// icon's place.
TEST(ExMessageBox, ShowsEveryLineOfItsText)
{
    const QString longLine = QStringLiteral("The controller Main entrance did not answer in time; check its cable, its "
                                            "address and its password, then try the download again.");
    struct Case {
        const char* name;
        QString text;
        unsigned type;
        int lines;        // at least
        bool templateWidth;
    };
    const Case cases[] = {
        {"three short lines", QStringLiteral("First line.\nSecond line.\nThird line."), MB_OK | MB_ICONERROR, 3, false},
        {"four lines, one empty", QStringLiteral("Saved 3 of 4.\n\nDoor 2 refused.\nTry again."), MB_OK, 4, false},
        {"a line that wraps", longLine, MB_OK, 2, true},
        {"a wrapped line and two short ones", longLine + QStringLiteral("\nOne.\nTwo."), MB_YESNO, 4, true},
        {"a plain box of three lines", QStringLiteral("a\nb\nc"), MB_OK | MB_PLAIN, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c can be captured by reference because the box opens and closes within this pass of the
        // loop.
        testsupport::ModalAnswer answer("the message box", testsupport::IsWindowOf<CExMessageBox>, [&c](QWidget* window) {
            auto* box = static_cast<CExMessageBox*>(window);
            auto* label = box->findChild<QLabel*>(QStringLiteral("text"));
            EXPECT_NE(label, nullptr);
            if (label) {
                const QFontMetrics fm(label->font());
                // lineSpacing is a line's height plus the leading, and the last line needs no
                // leading after it. Three lines of height 14 and leading 2 take 3 * 16 - 2 = 46
                // pixels.
                EXPECT_GE(label->height(), c.lines * fm.lineSpacing() - fm.leading()) << "every line has its room";
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the label holds all it draws";
                EXPECT_LE(label->geometry().bottom(), box->Button(0)->geometry().top()) << "above the buttons";
                // Two conditions are compared, so both ways are checked: a wrapped text must have
                // exactly the template's width, and a short one must not.
                EXPECT_EQ(label->width() == ExMessageBoxTemplate().textWidth, c.templateWidth);
            }
            // The icon label's name ends in the enum's number. A plain box has such a label for
            // None too, which is found but stays hidden.
            auto* icon = box->findChild<QLabel*>(QStringLiteral("icon%1").arg(int(ExMessageBoxIconOf(c.type))));
            EXPECT_NE(icon, nullptr);
            if (icon && label) {
                EXPECT_EQ(icon->isVisibleTo(box), !(c.type & MB_PLAIN));
                // Only in a plain box does the text begin left of the icon's right edge, that is,
                // in the icon's place.
                EXPECT_EQ(label->x() < icon->geometry().right(), bool(c.type & MB_PLAIN));
            }
            for (int i = 0; i < 3; ++i)
                if (box->Button(i)->isVisibleTo(box)) {
                    // One click on the first shown button ends the box; without it ExMessageBox
                    // below would not return.
                    box->Button(i)->click();
                    break;
                }
            return true;
        });
        ExMessageBox(c.text, c.type);
    }
    EXPECT_EQ(ExMessageBoxIconOf(MB_OK | MB_PLAIN), ExMessageBoxIcon::None);
}

TEST(ExMessageBox, OpensCentredOnTheWindowThatRaisedIt)
{
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char* name;
        QRect owner;
        QSize box;
        QPoint at;
    };
    // The box's top left is the owner's centre less half the box, then moved onto the screen.
    // QRect's centre rounds down here: the owner from 100 to 899 has 499, and 499 - 150 = 349. For
    // the owner at the edge, y is 1049 - 75 = 974, which is lowered to 1000 - 150 = 850, and the
    // negative x becomes 0. When the box is larger than the screen, the top left limit wins over
    // the bottom right one, so it opens at 0, 0.
    const Case cases[] = {
        {"centred on its owner", QRect(100, 100, 800, 600), QSize(300, 150), QPoint(349, 324)},
        {"without an owner, on the screen", QRect(), QSize(300, 150), QPoint(649, 424)},
        {"an owner past the screen's edge keeps the box on it", QRect(-200, 900, 400, 300), QSize(300, 150),
         QPoint(0, 850)},
        {"a box larger than the screen keeps its top left on it", QRect(100, 100, 200, 100), QSize(2000, 1200),
         QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExMessageBoxPosition(c.owner, c.box, screen), c.at) << c.name;

    // Raised from an active window, and from a modal window that is not active (a login dialog
    // before the main window shows).
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active window" : "modal window, not active");
        QWidget window;
        window.setGeometry(120, 90, 500, 360);
        // The modality is set before show, as Qt does not apply a change to a window already
        // visible.
        if (!active)
            window.setWindowModality(Qt::ApplicationModal);
        window.show();
        // Until the window is exposed, its place and frame may not be settled, and the centre
        // compared below depends on them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, korvtest::kHangMs));
        QApplication::setActiveWindow(active ? &window : nullptr);
        QPoint centre;
        Answer(MB_OK, [&centre](CExMessageBox* box) {
            // The centre is read before the click, while the box still stands on the screen.
            centre = box->frameGeometry().center();
            box->Button(0)->click();
        });
        // Centres are whole pixels, so rounding may put each axis off by one; the Manhattan length
        // adds both, which makes 2.
        EXPECT_LE((centre - window.frameGeometry().center()).manhattanLength(), 2)
            << centre.x() << "," << centre.y();
    }
}

TEST(Picture, LoadsByContentAndRendersRectangles)
{
    QTemporaryDir dir;
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    // The left half stays red and the right half turns blue, so a colour tells which part was
    // drawn. The unnamed painter ends with this statement, before the image is saved.
    QPainter(&source).fillRect(20, 0, 20, 20, Qt::blue);
    const QString skin = dir.filePath(QStringLiteral("ioskin.dat"));
    // PNG data under the suffix .dat: the suffix says nothing of the format, so Load has to go by
    // the content.
    ASSERT_TRUE(source.save(skin, "PNG"));

    CPicture pic;
    EXPECT_EQ(pic.Load(dir.filePath(QStringLiteral("missing.bmp"))), 0);
    EXPECT_FALSE(pic.HasLoad());
    QFile emf(dir.filePath(QStringLiteral("plan.EMF")));
    ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
    emf.write("not a picture");
    emf.close();
    EXPECT_EQ(pic.Load(emf.fileName()), 0) << "metafiles cannot be read here";
    EXPECT_TRUE(IsMetafilePath(QStringLiteral("a.Wmf")));

    // The same object loads after two failures, so a failed Load leaves it usable.
    ASSERT_EQ(pic.Load(skin), 1);
    EXPECT_EQ(pic.GetWidth(), 40u);
    EXPECT_EQ(pic.GetHeight(), 20u);

    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    EXPECT_EQ(pic.Render(0, 0, 10, 10, 20, 0), 0) << "no painter set";
    {
        QPainter painter(&target);
        pic.SetDC(&painter);
        // The 10 x 10 piece from (25, 5) covers columns 25 to 34, all in the blue half; target
        // pixel (2, 2) is source pixel (27, 7).
        EXPECT_EQ(pic.Render(PictureRect{0, 0, 10, 10}, 25, 5), 1);
        painter.end();
        EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::blue)) << "an unstretched copy from (25, 5)";
        // pic still holds the address of this painter, so starting it again on the target is
        // enough and SetDC is not repeated.
        painter.begin(&target);
        // The width of -10 counts as 10 and does not mirror the picture. Four source columns fall
        // on each target column, so x = 2 comes from about column 10, red, and x = 7 from about
        // column 30, blue.
        EXPECT_EQ(pic.Render(PictureRect{0, 0, -10, 10}, nullptr), 1) << "a reversed rectangle draws with its width";
        // Released before the painter goes out of scope, so that pic keeps no pointer to a
        // destroyed object.
        pic.ReleaseDC();
    }
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::red)) << "the whole picture stretched into 10 x 10";
    EXPECT_EQ(target.pixelColor(7, 2), QColor(Qt::blue));
    EXPECT_EQ(pic.GetDC(), nullptr);

    // After Unload the width still reads 40, so HasLoad and not the size tells whether a picture
    // is there.
    pic.Unload();
    EXPECT_FALSE(pic.HasLoad());
    EXPECT_EQ(pic.GetWidth(), 40u) << "the size is kept";
    EXPECT_EQ(GetGlobalPicture(), &g_picture);
}

} // namespace

namespace {

// The build draws the skin picture and the image strips into the program folder.
TEST(Skin, ProgramFolderHoldsThePictureAndStrips)
{
    const QString folder = TestProgramDir() + QStringLiteral("/");
    CPicture pic;
    ASSERT_EQ(pic.Load(folder + QStringLiteral("ioskin.dat")), 1);
    EXPECT_GE(pic.GetWidth(), 1164u + 23u) << "the last pane button column starts at 1164";
    EXPECT_GE(pic.GetHeight(), 378u);
    const QImage& img = pic.Image();
    // Every seven-state pane button strip of row 0 shows a different face when disabled.
    for (int x = 359; x <= 1164; x += 23) {
        const QImage normal = img.copy(x, 0, 23, 22);
        const QImage disabled = img.copy(x, 3 * 22, 23, 22);
        EXPECT_NE(normal, disabled) << "strip at x " << x;
    }
    // Main tool-bar faces of the plug-ins (row 154) and the filter strip at (405, 282).
    for (int x : {359, 391, 423, 455, 583, 647, 679, 743, 775, 935})
        EXPECT_NE(img.copy(x, 154, 32, 32), img.copy(x, 154 + 3 * 32, 32, 32)) << "main button at x " << x;
    // Here the strip starts at y = 282, so its disabled face is at 282 + 66 = 348.
    EXPECT_NE(img.copy(405, 282, 23, 22), img.copy(405, 282 + 3 * 22, 23, 22));

    // A file that cannot be read gives a null image of height 0, so the height check fails for a
    // missing strip as well.
    QImage list(folder + QStringLiteral("AcList.bmp"));
    EXPECT_EQ(list.height(), 16);
    // Images 0 to 28 are 29 pictures of 16 pixels each, so the strip needs at least 464.
    EXPECT_GE(list.width(), 29 * 16) << "the trees use images up to 28";
    EXPECT_EQ(list.pixelColor(0, 0), QColor(0xFF, 0x00, 0xFF)) << "magenta is the transparent colour";
    QImage tree(folder + QStringLiteral("TreeIcon.bmp"));
    EXPECT_EQ(tree.height(), 16);
    EXPECT_GE(tree.width(), 4 * 16);
}

} // namespace

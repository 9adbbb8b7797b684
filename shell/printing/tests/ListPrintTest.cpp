#include "tests/support/TestPaths.h"
#include "shell/printing/ListPrintJob.h"
#include "shell/printing/ListPrintLayout.h"
#include "shell/printing/ListPrintView.h"
#include "shell/printing/PrintSettings.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/dialogs/PrintOptions.h"
#include "tests/support/ModalAnswer.h"
#include "core/Language.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// --- settings ---------------------------------------------------------------------------------

TEST(PrintSettings, TakeThePrintOptionsInTenthsOfAMillimetre)
{
    PrintOptions o = DefaultPrintOptions(QStringLiteral("Tahoma"));
    o.upMargin = 999;
    o.leftMargin = 0;
    o.multiOption = PrintSettings::Time;
    o.foot = {QStringLiteral("Serif"), 40, 700, 1};
    o.rightHeader = QStringLiteral("Lobby");
    const PrintSettings s = PrintSettingsFrom(o);
    EXPECT_EQ(s.top, 9990);
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.bottom, 100);
    EXPECT_EQ(s.content.height, 32);
    EXPECT_EQ(s.content.face, QStringLiteral("Tahoma"));
    EXPECT_EQ(s.footer.face, QStringLiteral("Serif"));
    EXPECT_EQ(s.footer.height, 40);
    EXPECT_TRUE(s.footer.italic);
    EXPECT_TRUE(s.HasHeaderBand()); // a header text alone makes a header band
    EXPECT_TRUE(s.HasFooterBand()); // the time alone makes a footer band
    EXPECT_FALSE(s.Has(PrintSettings::PageNumber));
}

// --- page arithmetic --------------------------------------------------------------------------

PrintBands A4(int headerBand, int footerBand, int rowHeight)
{
    PrintBands b;
    b.pageHeight = 2970;
    b.pageWidth = 2100;
    b.top = b.bottom = b.left = b.right = 100;
    b.headerBand = headerBand;
    b.footerBand = footerBand;
    b.rowHeight = rowHeight;
    return b;
}

TEST(ListPrintLayout, RowsPerPageAndPagesOfTheTableLayout)
{
    struct Case {
        const char* name;
        PrintBands bands;
        int rowsPerPage;
    };
    const Case cases[] = {
        // (2970 - 200 - 40 - 35 - 10 - 10 - 25 - 35) / 55 - 1 = 46
        {"both bands", A4(35, 35, 37), 46},
        // without the header band its 50 units of spacing go too: (2970 - 200 - 10 - 25 - 35) / 55 - 1 = 48
        {"no header band", A4(0, 35, 37), 48},
        {"no bands", A4(0, 0, 37), (2970 - 200) / 55 - 1},
        {"a row higher than the page", A4(35, 35, 3000), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableRowsPerPage(c.bands), c.rowsPerPage) << c.name;

    const int pages[][3] = {{100, 30, 4}, {90, 30, 3}, {1, 30, 1}, {31, 30, 2}, {100, 0, 0}, {100, -1, 0}};
    for (const auto& p : pages)
        EXPECT_EQ(TablePageCount(p[0], p[1]), p[2]) << p[0] << " rows, " << p[1] << " per page";
}

TEST(ListPrintLayout, PairsWrapToANewLineWhenTheyDoNotFit)
{
    struct Case {
        QList<int> widths;
        int lineWidth;
        QList<int> xs, lines;
    };
    const Case cases[] = {
        {{100, 100, 100}, 1000, {0, 140, 280}, {0, 0, 0}},
        {{100, 100, 100}, 240, {0, 140, 0}, {0, 0, 1}},  // 140 + 100 fits exactly
        {{100, 100, 100}, 239, {0, 0, 0}, {0, 1, 2}},
        {{500, 50, 50}, 300, {0, 0, 90}, {0, 1, 1}},     // a pair wider than the line stands alone
        {{}, 300, {}, {}},
    };
    for (const Case& c : cases) {
        const QList<PairPlace> places = PlacePairs(c.widths, c.lineWidth);
        QList<int> xs, lines;
        for (const PairPlace& p : places) {
            xs << p.x;
            lines << p.line;
        }
        EXPECT_EQ(xs, c.xs) << c.lineWidth;
        EXPECT_EQ(lines, c.lines) << c.lineWidth;
    }
}

TEST(ListPrintLayout, RecordBlocksFillPagesAndABlockTallerThanAPageFitsNowhere)
{
    PrintBands b = A4(0, 0, 32); // 2770 units of content, 50 per line, 25 more between blocks
    // Blocks of 10 lines take 525 units each: five fit (2600), the sixth does not.
    const QList<RecordPage> pages = RecordPages(b, QList<int>(12, 10));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].firstRow, 0);
    EXPECT_EQ(pages[0].lastRow, 4);
    EXPECT_EQ(pages[1].firstRow, 5);
    EXPECT_EQ(pages[2].lastRow, 11);
    EXPECT_TRUE(RecordPages(b, {1, 60, 1}).isEmpty());
    EXPECT_TRUE(RecordPages(b, {}).isEmpty());
}

// --- printing a list ------------------------------------------------------------------------

class FakeList : public PrintList {
public:
    explicit FakeList(int rows) : m_rows(rows) {}
    QString Title() const override { return QStringLiteral("Event records"); }
    QList<Column> Columns() const override
    {
        // Display order differs from the list's own order; column 3 is hidden on screen.
        return {{1, "Time", false, 130}, {0, "No.", false, 40}, {2, "Card", false, 90}, {3, "Remark", true, 0},
                {4, "Door", false, 120}};
    }
    int RowCount() const override { return m_rows; }
    QString Cell(int row, int column) const override
    {
        switch (column) {
        case 0: return QString::number(row + 1);
        case 1: return QStringLiteral("2026-12-14 08:%1:00").arg(row % 60, 2, 10, QLatin1Char('0'));
        case 2: return QStringLiteral("%1").arg(1000000 + row * 37);
        case 3: return row % 7 == 0 ? QStringLiteral("Opened remotely by the operator at the control room workstation") : QString();
        default: return QStringLiteral("Lobby door %1").arg(row % 4 + 1);
        }
    }

private:
    int m_rows;
};

const QDateTime kPrintedAt(QDate(2026, 12, 14), QTime(17, 5, 9));

// Writes every page to a PDF and, at 100 dpi, to PNG pictures for looking at.
struct Printout {
    int pages = 0;
    QList<QImage> pictures;
};
Printout PrintBoth(const PrintList& list, const PrintSettings& settings, const QString& name)
{
    const QString folder = TestOutputDir() + QStringLiteral("/list-print");
    QDir().mkpath(folder);
    Printout out;
    {
        QPdfWriter pdf(folder + "/" + name + ".pdf");
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(600);
        ListPrintJob job(list, settings, kPrintedAt);
        out.pages = job.PrintAll(pdf);
    }
    ListPrintJob job(list, settings, kPrintedAt);
    const QSizeF a4(210, 297);
    if (job.Begin(a4) != out.pages)
        return {};
    for (int page = 1; page <= out.pages; ++page) {
        QImage picture(827, 1169, QImage::Format_RGB32); // A4 at 100 dpi
        picture.setDotsPerMeterX(3937);
        picture.setDotsPerMeterY(3937);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        job.PrintPage(painter, page);
        painter.end();
        picture.save(folder + QStringLiteral("/%1-%2.png").arg(name).arg(page));
        out.pictures << picture;
    }
    return out;
}

// Tenths of a millimetre to pixels at 100 dpi.
int Px(int units)
{
    return int(units * 100 / 254.0);
}

// Dark pixels along a row of the picture between two x positions.
int DarkInRow(const QImage& picture, int y, int x0, int x1)
{
    int dark = 0;
    for (int x = x0; x < x1; ++x)
        dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// Rows that are dark over most of the printable width: rules, grid lines, frames.
QList<int> RuledRows(const QImage& picture, int x0, int x1)
{
    QList<int> rows;
    for (int y = 0; y < picture.height(); ++y)
        if (DarkInRow(picture, y, x0, x1) > (x1 - x0) * 3 / 4 && (rows.isEmpty() || rows.last() != y - 1))
            rows << y;
    return rows;
}

TEST(ListPrintJob, TableLayoutPrintsEveryRowOnPagesWithBandsAndGrid)
{
    PrintSettings settings;
    settings.header.face = settings.footer.face = settings.content.face = QStringLiteral("DejaVu Sans");
    settings.options |= PrintSettings::Date | PrintSettings::Time;
    settings.leftHeader = QStringLiteral("Korvel");
    settings.rightHeader = QStringLiteral("Lobby");
    const FakeList list(100);
    ListPrintJob job(list, settings, kPrintedAt);
    const int pages = job.Begin(QSizeF(210, 297));
    ASSERT_GT(job.RowsPerPage(), 0);
    EXPECT_EQ(pages, (100 + job.RowsPerPage() - 1) / job.RowsPerPage());

    const Printout out = PrintBoth(list, settings, QStringLiteral("table"));
    ASSERT_EQ(out.pages, pages);
    ASSERT_EQ(out.pictures.size(), pages);
    const PrintBands& b = job.Bands();
    const QImage& first = out.pictures.first();
    // The header rule and the footer rule lie where the bands say, across the printable width.
    const int x0 = Px(b.left) + 2, x1 = Px(b.pageWidth - b.right) - 2;
    EXPECT_GT(DarkInRow(first, Px(b.HeaderRule()), x0, x1), (x1 - x0) * 9 / 10);
    EXPECT_GT(DarkInRow(first, Px(b.FooterRule()), x0, x1), (x1 - x0) * 9 / 10);
    // Between them: the frame's top, a line under the titles and under each row, the frame's bottom.
    const QList<int> ruled = RuledRows(first, Px(b.left) + 4, Px(b.left) + 200);
    EXPECT_EQ(ruled.size(), 2 + job.RowsPerPage() + 2) << "rules found on page 1";
    // The last page holds the rest of the rows.
    const int lastRows = 100 - (pages - 1) * job.RowsPerPage();
    EXPECT_EQ(RuledRows(out.pictures.last(), Px(b.left) + 4, Px(b.left) + 200).size(), 2 + lastRows + 2);
}

TEST(ListPrintJob, RecordLayoutPrintsFramedBlocksAndHiddenColumnsOnlyWhenAsked)
{
    PrintSettings settings;
    settings.header.face = settings.footer.face = settings.content.face = QStringLiteral("DejaVu Sans");
    settings.options &= ~unsigned(PrintSettings::TableLayout);
    const FakeList list(40);
    const Printout out = PrintBoth(list, settings, QStringLiteral("record"));
    ASSERT_GT(out.pages, 1);
    ListPrintJob job(list, settings, kPrintedAt);
    ASSERT_EQ(job.Begin(QSizeF(210, 297)), out.pages);
    const PrintBands& b = job.Bands();
    // Each block is framed: two ruled rows per record between the header and the footer rules.
    const QList<int> ruled = RuledRows(out.pictures.first(), Px(b.left) + 4, Px(b.pageWidth - b.right) - 4);
    const int blocks = (int(ruled.size()) - 2) / 2;
    EXPECT_GE(blocks, 2);
    int blocksInAll = 0;
    for (const QImage& page : out.pictures)
        blocksInAll += (int(RuledRows(page, Px(b.left) + 4, Px(b.pageWidth - b.right) - 4).size()) - 2) / 2;
    EXPECT_EQ(blocksInAll, 40);

    // Without the hidden-columns option the hidden column is left out, so the blocks get shorter
    // and no more pages are needed.
    settings.options &= ~unsigned(PrintSettings::HiddenColumns);
    ListPrintJob withoutHidden(list, settings, kPrintedAt);
    EXPECT_LE(withoutHidden.Begin(QSizeF(210, 297)), out.pages);
}

TEST(ListPrintJob, NothingFitsGivesNoPages)
{
    PrintSettings settings;
    settings.content.height = 999;
    settings.top = settings.bottom = 9990 / 2 - 500;
    const FakeList list(3);
    ListPrintJob table(list, settings, kPrintedAt);
    EXPECT_EQ(table.Begin(QSizeF(210, 297)), 0);
    settings.options &= ~unsigned(PrintSettings::TableLayout);
    ListPrintJob record(list, settings, kPrintedAt);
    EXPECT_EQ(record.Begin(QSizeF(210, 297)), 0);
}

TEST(CLangPreviewView, ShowsThePagesWithLanguageCaptions)
{
    LoadEnglishTexts();
    auto list = std::make_shared<FakeList>(100);
    CLangPreviewView view(list);
    bool closed = false;
    view.SetCloseHandler([&] { closed = true; });
    view.resize(700, 900);
    view.show();
    view.Preview()->updatePreview();
    QApplication::processEvents();

    ListPrintJob job(*list, PrintSettingsFrom(CurrentPrintOptions()), kPrintedAt);
    const int pages = job.Begin(ApplicationPrinter().pageLayout().fullRect(QPageLayout::Millimeter).size());
    ASSERT_GT(pages, 1);
    EXPECT_EQ(view.PageCount(), pages);
    EXPECT_EQ(view.ButtonTexts(), QStringList({"Print", "Next Page", "Previous Page", "Two Pages", "Zoom In",
                                               "Zoom Out", "Close"}));
    const QImage picture(SaveWidgetPicture(view, "print-preview.png"));
    // The page is drawn on the preview's grey background: white paper with dark text on it.
    int white = 0;
    for (int y = 0; y < picture.height(); y += 4)
        white += qGray(picture.pixel(picture.width() / 2, y)) > 250 ? 1 : 0;
    EXPECT_GT(white, picture.height() / 16);

    QList<QToolButton*> buttons = view.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 7);
    buttons[3]->click();
    EXPECT_EQ(view.ButtonTexts()[3], QStringLiteral("One Page"));
    buttons[6]->click();
    EXPECT_TRUE(closed);
}

TEST(CLangPreviewView, APreviewNothingFitsShowsNoEarlierPageAndCloses)
{
    LoadEnglishTexts();
    auto list = std::make_shared<FakeList>(20);
    {
        CLangPreviewView earlier(list);
        earlier.show();
        earlier.Preview()->updatePreview();
        ASSERT_GT(earlier.PageCount(), 0);
    }
    // Margins that leave no room for a row: the next preview is refused.
    CUiProfile* const before = UiProfile();
    CMemoryProfile profile;
    SetUiProfile(&profile);
    PrintOptions refused = CurrentPrintOptions();
    refused.upMargin = refused.downMargin = kPrintMarginMax;
    ASSERT_TRUE(StorePrintOptions(profile, refused));
    QString told;
    const auto isMessageBox = [](QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("text")) != nullptr; };
    testsupport::ModalAnswer answer("the nothing-fits box", isMessageBox, [&](QWidget* w) {
        told = w->findChild<QLabel*>(QStringLiteral("text"))->text();
        for (QPushButton* ok : w->findChildren<QPushButton*>())
            if (ok->isVisible())
                QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    });
    CLangPreviewView view(list);
    bool closed = false;
    view.SetCloseHandler([&] { closed = true; });
    view.resize(700, 900);
    view.show();  // draws the pages, as the frame's showing it does
    QApplication::processEvents();
    SetUiProfile(before);
    EXPECT_EQ(told, LangText(1, 12, 1));
    EXPECT_EQ(view.PageCount(), 0);
    EXPECT_FALSE(view.Preview()->isVisible()) << "no page of the earlier preview shows";
    EXPECT_TRUE(closed);
}

} // namespace

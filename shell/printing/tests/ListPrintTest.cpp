#include "tests/support/TestPaths.h"
#include "shell/printing/ListPrintJob.h"
#include "shell/printing/ListPrintLayout.h"
#include "shell/printing/ListPrintView.h"
#include "shell/printing/PrintSettings.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/dialogs/DlgPrintOption.h"
#include "ui/dialogs/PrintOptions.h"
#include "ui/propgrid/tests/PropGridMouse.h"
#include "tests/support/MouseSequence.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ModalAnswer.h"
#include "core/Language.h"
#include "ui/UiServices.h"
#include "tests/support/HangLimit.h"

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
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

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

// The print options dialog shows the options the printout uses, whatever is stored: nothing (no
// container, or a container without the options) and stored options alike.
TEST(PrintSettings, TheDialogShowsTheOptionsThePrintoutUses)
{
    LoadEnglishTexts();
    struct Case {
        const char* what;
        bool container;
        const char* stored;  // "MultiOption", or null
    };
    const Case cases[] = {
        {"nothing stored", false, nullptr},
        {"a container without the options", true, nullptr},
        {"every option", true, "255"},
        {"no option", true, "0"},
        {"the date alone", true, "64"},
    };
    // The option rows' data words, by bit.
    const uint32_t rowOfBit[8] = {1, 2, 3, 4, 5, 15, 16, 17};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUiProfile* const before = UiProfile();
        CMemoryProfile profile;
        if (c.container)
            profile.FindContainer(QStringLiteral("PrintParam"), 1);
        if (c.stored)
            profile.SetProperty(QStringLiteral("MultiOption"), QLatin1String(c.stored));
        SetUiProfile(&profile);
        unsigned shown = 0;
        {
            CDlgPrintOption dialog;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
            for (unsigned bit = 0; bit < 8; ++bit) {
                const CProperty* row = dialog.PropList().FindItemByData(rowOfBit[bit]);
                ASSERT_NE(row, nullptr) << bit;
                if (row->FormatProperty() == LangText(0, 0, 5))
                    shown |= 1u << bit;
            }
            dialog.reject();
        }
        const unsigned printed = CurrentPrintSettings().options;
        SetUiProfile(before);
        EXPECT_EQ(shown, printed);
    }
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

// --- what a printout puts on paper ----------------------------------------------------------

// A list of given column titles and rows, all columns shown.
class TableList : public PrintList {
public:
    TableList(QString title, QStringList titles, QList<QStringList> rows, int hiddenColumn = -1)
        : m_title(std::move(title)), m_titles(std::move(titles)), m_rows(std::move(rows)), m_hidden(hiddenColumn)
    {
    }
    QString Title() const override { return m_title; }
    QList<Column> Columns() const override
    {
        QList<Column> columns;
        for (int i = 0; i < m_titles.size(); ++i)
            columns.append({i, m_titles[i], i == m_hidden, i == m_hidden ? 0 : 60});
        return columns;
    }
    int RowCount() const override { return int(m_rows.size()); }
    QString Cell(int row, int column) const override { return m_rows.value(row).value(column); }
    // Every word of the title, the column titles and the cells.
    QSet<QString> Words() const
    {
        QStringList texts = m_titles;
        texts << m_title;
        for (const QStringList& row : m_rows)
            texts << row;
        QSet<QString> words;
        for (const QString& text : texts)
            for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                words.insert(word);
        return words;
    }

private:
    QString m_title;
    QStringList m_titles;
    QList<QStringList> m_rows;
    int m_hidden;
};

// The work-result totals and the event query, as wide as the lists are on screen.
TableList WorkTotals()
{
    QList<QStringList> rows;
    for (int i = 0; i < 6; ++i)
        rows << QStringList{QString::number(1001 + i), QStringLiteral("Ann Example %1").arg(i), QStringLiteral("Production"),
                            QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"), QStringLiteral("21"),
                            QStringLiteral("168.0"), QStringLiteral("12"), QStringLiteral("242"), QStringLiteral("3"),
                            QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")};
    return TableList(QStringLiteral("Work result totals"),
                     {QStringLiteral("Employee No."), QStringLiteral("Name"), QStringLiteral("Department"),
                      QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Work Days"),
                      QStringLiteral("Work Hours"), QStringLiteral("Overtime"), QStringLiteral("Weighted Overtime"),
                      QStringLiteral("Late"), QStringLiteral("Early Leave"), QStringLiteral("Absences"),
                      QStringLiteral("Missing Punches")},
                     rows);
}
TableList EventRecords()
{
    QList<QStringList> rows;
    for (int i = 0; i < 8; ++i)
        rows << QStringList{QString::number(i + 1), QStringLiteral("Valid card"), QString::number(3001 + i),
                            QStringLiteral("Warehouse Keeper %1").arg(i), QStringLiteral("E%1").arg(100 + i),
                            QStringLiteral("2026-01-01 00:0%1:00").arg(i), QStringLiteral("Main entrance"),
                            QStringLiteral("Front Entrance Door"), QStringLiteral("Reader 1 (in)")};
    return TableList(QStringLiteral("Event records"),
                     {QStringLiteral("No."), QStringLiteral("Event"), QStringLiteral("Card"), QStringLiteral("Name"),
                      QStringLiteral("Code"), QStringLiteral("Time"), QStringLiteral("Controller"),
                      QStringLiteral("Door"), QStringLiteral("Reader")},
                     rows);
}

struct PrintedWord {
    QRectF box; // points from the page's corner
    QString text;
    int page = 0;
};
struct PrintedPaper {
    QSizeF page; // points
    QList<PrintedWord> words;
    QString text;
};

// The words a PDF file shows and where, as the PDF reader finds them.
PrintedPaper ReadPrinted(const QString& pdf)
{
    PrintedPaper paper;
    const testsupport::ChildRun run = testsupport::RunChild(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(run.Succeeded()) << "pdftotext (poppler-utils): " << run.why.toStdString() << run.errors.toStdString();
    const QString html = QString::fromUtf8(run.output);
    static const QRegularExpression pageTag(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>)re"));
    if (const QRegularExpressionMatch m = pageTag.match(html); m.hasMatch())
        paper.page = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    int page = 0;
    for (QRegularExpressionMatchIterator it = wordTag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        PrintedWord word;
        word.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        word.text = QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText();
        word.page = page;
        paper.words << word;
        paper.text += word.text + u' ';
    }
    return paper;
}

// Prints the list as Platform > Print does, to a PDF file, with the print options stored in
// the profile (none: nothing stored).
PrintedPaper PrintToPdf(const PrintList& list, const QString& name, const std::optional<PrintOptions>& stored)
{
    CUiProfile* const before = UiProfile();
    CMemoryProfile profile;
    SetUiProfile(&profile);
    if (stored)
        EXPECT_TRUE(StorePrintOptions(profile, *stored));
    // Printed into a file of this run's own (the executable may run twice at once in one folder),
    // then copied where the printouts are kept to look at.
    QTemporaryDir own;
    const QString path = own.filePath(name + QStringLiteral(".pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setOutputFileName(path);
    const int pages = PrintListOn(printer, list);
    SetUiProfile(before);
    EXPECT_GT(pages, 0) << name.toStdString();
    const PrintedPaper paper = ReadPrinted(path);
    const QString folder = TestOutputDir() + QStringLiteral("/list-print");
    QDir().mkpath(folder);
    QFile::remove(folder + u'/' + name + QStringLiteral(".pdf"));
    QFile::copy(path, folder + u'/' + name + QStringLiteral(".pdf"));
    return paper;
}

PrintOptions DejaVuOptions(uint32_t options)
{
    PrintOptions o = DefaultPrintOptions(QStringLiteral("DejaVu Sans"));
    o.multiOption = options;
    return o;
}

// What was printed cut: a word that runs past the right margin or into the next word, or one
// that is not a word of the list's texts whole and does not end in "…".
QStringList CutWords(const PrintedPaper& paper, const TableList& list, double rightMarginMm)
{
    QStringList cut;
    const double rightEdge = paper.page.width() - rightMarginMm * 72.0 / 25.4;
    const QSet<QString> words = list.Words();
    const QString ellipsis(QChar(0x2026));
    static const QRegularExpression stamp(QStringLiteral(R"re(^(\d+-\d+-\d+|\d\d:\d\d:\d\d|Page|of|\d+)$)re"));
    for (int i = 0; i < paper.words.size(); ++i) {
        const PrintedWord& w = paper.words[i];
        const QString where = QStringLiteral(" (page %1, x %2..%3)").arg(w.page).arg(w.box.left()).arg(w.box.right());
        if (w.box.right() > rightEdge + 0.5)
            cut << QStringLiteral("\"%1\" runs past the right margin at %2").arg(w.text).arg(rightEdge) + where;
        // The record layout prints "title:value".
        const QStringList pieces = w.text.split(u':', Qt::SkipEmptyParts);
        bool whole = !pieces.isEmpty();
        for (const QString& piece : pieces)
            whole = whole && (words.contains(piece) || words.contains(piece + u':') || stamp.match(piece).hasMatch());
        const bool marked = w.text.endsWith(ellipsis);
        if (!whole && !marked)
            cut << QStringLiteral("\"%1\" is no whole text").arg(w.text) + where;
        for (int k = 0; k < paper.words.size(); ++k) {
            const PrintedWord& v = paper.words[k];
            if (k != i && v.page == w.page && std::abs(v.box.center().y() - w.box.center().y()) < 1.0
                && v.box.left() > w.box.left() && v.box.left() < w.box.right() - 0.5)
                cut << QStringLiteral("\"%1\" runs into \"%2\"").arg(w.text, v.text) + where;
        }
    }
    return cut;
}

// A printed list wider than the page: no text is printed cut. A text that does not fit its room
// (the column, or what is left of the page before the right margin) ends in "…"; a column that
// starts past the margin is left out.
TEST(ListPrintOnPaper, NoTextIsPrintedCut)
{
    LoadEnglishTexts();
    const uint32_t table = PrintSettings::Title | PrintSettings::TableLayout | PrintSettings::FittedColumns
                         | PrintSettings::GridLines | PrintSettings::PageNumber;
    struct Case {
        const char* name;
        TableList list;
        uint32_t options;
    };
    const Case cases[] = {
        {"work-totals-fitted", WorkTotals(), table},
        {"event-records-fitted", EventRecords(), table},
        // Screen widths: the columns are narrower than their texts.
        {"event-records-screen-widths", EventRecords(), table & ~unsigned(PrintSettings::FittedColumns)},
        {"work-totals-records", WorkTotals(), table & ~unsigned(PrintSettings::TableLayout)},
    };
    for (const Case& c : cases) {
        PrintOptions options = DejaVuOptions(c.options);
        options.content.size = 40; // a larger font, as an operator who reads from afar sets it
        const PrintedPaper paper = PrintToPdf(c.list, QString::fromLatin1(c.name), options);
        ASSERT_FALSE(paper.words.isEmpty()) << c.name;
        EXPECT_TRUE(paper.text.contains(c.list.Columns().first().title)) << c.name << ": " << paper.text.toStdString();
        const QStringList cut = CutWords(paper, c.list, options.rightMargin);
        EXPECT_TRUE(cut.isEmpty()) << c.name << ":\n" << cut.join(u'\n').toStdString();
    }
}

// The footer: without stored print options the page number alone (the printout's own
// defaults); the options the dialog stores print the date and time too.
TEST(ListPrintOnPaper, WithoutStoredOptionsTheFooterHoldsThePageNumberAlone)
{
    LoadEnglishTexts();
    static const QRegularExpression date(QStringLiteral(R"re(\b\d{4}-\d{1,2}-\d{1,2}\b)re"));
    static const QRegularExpression time(QStringLiteral(R"re(\b\d\d:\d\d:\d\d\b)re"));
    const TableList list(QStringLiteral("Cards"), {QStringLiteral("Card"), QStringLiteral("Owner")},
                         {{QStringLiteral("3001"), QStringLiteral("Ann")}});
    const PrintedPaper plain = PrintToPdf(list, QStringLiteral("footer-none-stored"), std::nullopt);
    EXPECT_TRUE(plain.text.contains(QStringLiteral("Page 1 of 1"))) << plain.text.toStdString();
    EXPECT_FALSE(plain.text.contains(date)) << plain.text.toStdString();
    EXPECT_FALSE(plain.text.contains(time)) << plain.text.toStdString();

    const PrintedPaper stamped = PrintToPdf(list, QStringLiteral("footer-stored"), DejaVuOptions(255));
    EXPECT_TRUE(stamped.text.contains(QStringLiteral("Page 1 of 1"))) << stamped.text.toStdString();
    EXPECT_TRUE(stamped.text.contains(date)) << stamped.text.toStdString();
    EXPECT_TRUE(stamped.text.contains(time)) << stamped.text.toStdString();
}

// Each print option, turned off in the print options dialog as the operator does it (a double
// click on its value, then OK), leaves out of the printout what its label names.
TEST(ListPrintOnPaper, EachPrintOptionDoesWhatItsLabelSays)
{
    LoadEnglishTexts();
    static const QRegularExpression date(QStringLiteral(R"re(\b\d{4}-\d{1,2}-\d{1,2}\b)re"));
    static const QRegularExpression time(QStringLiteral(R"re(\b\d\d:\d\d:\d\d\b)re"));
    const TableList list(QStringLiteral("Cards"), {QStringLiteral("Card"), QStringLiteral("Owner"), QStringLiteral("Remark")},
                         {{QStringLiteral("3001"), QStringLiteral("Ann"), QStringLiteral("Spare")}}, 2);
    struct Case {
        const char* label;
        std::function<bool(const QString&)> shownWhenOn;
    };
    const Case cases[] = {
        {"Print the title", [](const QString& t) { return t.contains(QStringLiteral("Cards")); }},
        {"Print as a table", [](const QString& t) { return !t.contains(QStringLiteral("Card:3001")); }},
        {"Print hidden columns", [](const QString& t) { return t.contains(QStringLiteral("Remark")); }},
        {"Print the page number", [](const QString& t) { return t.contains(QStringLiteral("Page 1 of 1")); }},
        {"Print the date", [](const QString& t) { return t.contains(date); }},
        {"Print the time", [](const QString& t) { return t.contains(time); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CUiProfile* const before = UiProfile();
        CMemoryProfile profile;
        profile.FindContainer(QStringLiteral("PrintParam"), 1);
        profile.SetProperty(QStringLiteral("MultiOption"), 255u);  // every option on
        SetUiProfile(&profile);
        {
            CDlgPrintOption dialog;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, korvtest::kHangMs));
            CPropList& grid = dialog.PropList();
            CProperty* row = nullptr;
            std::vector<CProperty*> rows;
            for (int i = 0; i < grid.GetPropertyCount(); ++i)
                rows.push_back(grid.GetProperty(i));
            for (size_t i = 0; i < rows.size(); ++i) {
                for (int k = 0; k < rows[i]->GetSubItemsCount(); ++k)
                    rows.push_back(rows[i]->GetSubItem(k));
                if (rows[i]->GetName() == QLatin1String(c.label))
                    row = rows[i];
            }
            ASSERT_NE(row, nullptr) << "no option labelled so";
            // The dialog has its size and the grid its rows' places before the operator clicks.
            QApplication::processEvents();
            grid.EnsureVisible(row, true);
            QApplication::processEvents();
            const QRect rect = row->GetRect();
            const QPoint value((grid.GetListRect().left() + grid.GetLeftColumnWidth() + rect.right()) / 2, rect.center().y());
            SendMouseSteps(grid.viewport(), MouseDoubleClick(Qt::LeftButton, value));
            ASSERT_EQ(row->FormatProperty(), LangText(0, 0, 4)) << "the option shows off";
            for (CProperty* other : rows)
                if (other != row && other->GetSubItemsCount() == 0)
                    ASSERT_NE(other->FormatProperty(), LangText(0, 0, 4)) << other->GetName().toStdString() << " is off too";
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == LangText(1, 2, 1))
                    QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
        }
        // A file of this run's own: the executable may run twice at once in one folder.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("option-off.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        EXPECT_GT(PrintListOn(printer, list), 0);
        SetUiProfile(before);
        const QString off = ReadPrinted(path).text;
        EXPECT_FALSE(c.shownWhenOn(off)) << off.toStdString();
    }
    // With every option on, everything is there.
    const PrintedPaper all = PrintToPdf(list, QStringLiteral("options-on"), DejaVuOptions(255));
    for (const Case& c : cases)
        EXPECT_TRUE(c.shownWhenOn(all.text)) << c.label << ": " << all.text.toStdString();
}

// A printer or file that cannot be opened is reported as such, not as a page too small.
TEST(ListPrintOnPaper, AFileThatCannotBeOpenedIsNamedNotReportedAsNothingFits)
{
    LoadEnglishTexts();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/no-such-folder/list.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QString told;
    const auto isMessageBox = [](QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("text")) != nullptr; };
    testsupport::ModalAnswer answer("the box", isMessageBox, [&](QWidget* w) {
        told = w->findChild<QLabel*>(QStringLiteral("text"))->text();
        for (QPushButton* ok : w->findChildren<QPushButton*>())
            if (ok->isVisible())
                QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    });
    EXPECT_EQ(PrintListOn(printer, EventRecords()), 0);
    EXPECT_NE(told, LangText(1, 12, 1));
    EXPECT_EQ(told, QStringLiteral("The list cannot be printed: %1 could not be opened.").arg(path));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace

// The sample layouts rendered to PDF and read back; the same pages on every device.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <poppler-qt6.h>

#include "PdfText.h"
#include "QtPrint.h"
#include "SampleReports.h"
#include "platform/data/Formats.h"
#include "platform/report/Viewer.h"

using namespace qvn::report;
using namespace samples;

namespace {

// Text commands with positions, for comparing pages between devices.
QStringList Layout(const TppPageList& pl) {
    QStringList out;
    for (const auto& page : pl.Pages) {
        out << QString("--- page %1").arg(page.PageNo);
        for (const auto& c : page.Commands)
            if (c.Kind == TppDrawKind::Text && c.Component && c.Component->Name != "ppPreviewPrint")
                out << QString("%1 %2 %3 %4 %5").arg(c.Rect.left(), 0, 'f', 4).arg(c.Rect.top(), 0, 'f', 4)
                           .arg(c.Rect.width(), 0, 'f', 4).arg(c.Rect.height(), 0, 'f', 4).arg(c.Lines.join("|"));
    }
    return out;
}

int CountInFile(const QString& file, const QByteArray& what) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll().count(what);
}

}  // namespace

TEST(SampleTicket, PdfHasOneCopyPerPageWithHeaderLinesAndSums) {
    TicketSample t;
    QTemporaryDir dir;
    const QString file = dir.filePath("ticket.pdf");
    bool complete = false;
    t.Report.OnPrintingComplete = [&](TppReport*) { complete = true; };
    ASSERT_EQ(t.Report.PrintToPdf(file), TppPrintResult::Completed);
    EXPECT_TRUE(complete);
    const QStringList pages = PdfPageTexts(file);
    ASSERT_EQ(pages.size(), 3);
    const char* captions[] = {"ORIGINAL", "COPY 1", "COPY 2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(captions[i]);
        const QString& p = pages[i];
        EXPECT_TRUE(p.contains(captions[i]));
        for (int j = 0; j < 3; ++j)
            if (j != i) EXPECT_FALSE(p.contains(captions[j]));
        EXPECT_TRUE(p.contains(QString("Page %1 of 3").arg(i + 1)));
        EXPECT_TRUE(p.contains("001001"));
        EXPECT_TRUE(p.contains("NORTHERN MUD LTD"));
        // group sums and totals of both subreports
        for (const char* sum : {"31.50", "73.50", "105.00", "50.50", "101.00", "151.50"})
            EXPECT_TRUE(p.contains(sum)) << sum;
        EXPECT_TRUE(p.contains("24 Hours Emergency 555-0100"));
        EXPECT_TRUE(p.contains("Drive Safely"));
        EXPECT_FALSE(p.contains("HIDDEN REGION TEXT"));
        EXPECT_FALSE(p.contains("PREVIEW"));  // screen only
    }
    EXPECT_EQ(t.GetMemoCalls, 3);
    // the logo on every page is stored once
    EXPECT_EQ(CountInFile(file, "/Subtype /Image"), 1);
}

TEST(SampleTicket, EmptyLinesSubreportTakesNoSpaceAndDoesNotPrint) {
    TicketSample t(1, 0, 3);
    auto pages = t.Report.Generate();
    ASSERT_EQ(pages->Pages.size(), 1u);
    double detailTop = -1, otherTitle = -1;
    for (const auto& c : pages->Pages[0].Commands) {
        if (c.Lines.value(0) == "Dangerous goods") ADD_FAILURE() << "empty subreport printed";
        if (c.Lines.value(0) == "Other products") otherTitle = c.Rect.top();
        if (c.Component && c.Component->Name == "ppHeaderLine") detailTop = c.Rect.top() + 0.05;
    }
    // header band ends at 0.3 + 1.3; the second subreport's title sits 0.05 into its slot at 0.6 - 0.5
    EXPECT_NEAR(otherTitle, 0.3 + 1.3 + 0.05 + 0.05 + 0.05, 1e-9);
    EXPECT_GT(detailTop, 0);
}

TEST(SampleTicket, PrintRegeneratesAfterThePrePrintHookWithTheSameBreaks) {
    TicketSample t(2, 30, 40);  // long enough to break the line lists over pages
    auto preview = t.Report.Generate();
    ASSERT_GT(preview->Pages.size(), 2u);
    EXPECT_FALSE(Layout(*preview).filter("001001").isEmpty());

    QTemporaryDir dir;
    const QString file = dir.filePath("posted.pdf");
    // the hook refusing: nothing prints
    t.Report.PrePrintHook = [](TppReport*) { return false; };
    EXPECT_EQ(t.Report.PrintToPdf(file), TppPrintResult::Cancelled);
    EXPECT_FALSE(QFile::exists(file));
    // the posting numbers the ticket after the preview was drawn
    t.Report.PrePrintHook = [&](TppReport*) {
        t.Header.SetValue(0, "TICKET_NO", 1002);
        return true;
    };
    std::shared_ptr<TppPageList> printed;
    ASSERT_EQ(t.Report.PrintToPdf(file), TppPrintResult::Completed);
    EXPECT_EQ(t.Report.DeviceType, "Screen");
    const QStringList pdf = PdfPageTexts(file);
    ASSERT_EQ(pdf.size(), static_cast<int>(preview->Pages.size()));
    for (const QString& p : pdf) {
        EXPECT_TRUE(p.contains("001002"));
        EXPECT_FALSE(p.contains("001001"));
    }
    // the same lines on the same places, page for page, except the new number
    TppGenerateOptions o;
    o.DeviceType = "PDFFile";
    QStringList a = Layout(*preview), b = Layout(*t.Report.Generate(o));
    a.replaceInStrings("001001", "001002");
    EXPECT_EQ(a, b);
}

TEST(SampleList, FourGroupsLandscapeTotalsAndPageNumbers) {
    ListSample l(1000);
    QTemporaryDir dir;
    const QString file = dir.filePath("list.pdf");
    ASSERT_EQ(l.Report.PrintToPdf(file), TppPrintResult::Completed);
    auto doc = Poppler::Document::load(file);
    ASSERT_TRUE(doc);
    const int n = doc->numPages();
    ASSERT_GT(n, 10);
    const QSizeF size = doc->page(0)->pageSizeF();
    EXPECT_GT(size.width(), size.height());  // landscape
    const QStringList pages = PdfPageTexts(file);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(pages[i].contains(QString("Page %1 of %2").arg(i + 1).arg(n))) << i;
    EXPECT_TRUE(pages.last().contains("Grand total"));
    EXPECT_TRUE(pages.last().contains(FormatFloat("#,0.000", l.ExpectedTotal)));

    // every house total equals the sum of its rows, wherever the page breaks fell
    auto pl = l.Report.Generate();
    std::map<QString, double> rows, totals;
    QString lastTotalName;
    for (const auto& page : pl->Pages)
        for (const auto& c : page.Commands) {
            if (!c.Component) continue;
            if (c.Component->Name == "ppGroupTotalNameHOUSE") lastTotalName = c.Lines[0].mid(6);
            if (c.Component->Name == "ppGroupTotalHOUSE") totals[lastTotalName] = c.Lines[0].toDouble();
        }
    for (int i = 0; i < 1000; ++i) rows[QString("HOUSE %1").arg(i / 40 + 1)] += (i % 7) + 1;
    EXPECT_EQ(totals.size(), rows.size());
    for (auto& [house, sum] : rows) EXPECT_DOUBLE_EQ(totals[house], sum) << house.toStdString();
}

TEST(SamplePreview, ViewerShowsPagesZoomsAndTakesAScreenshot) {
    TicketSample t;
    TppPreviewWindow w(&t.Report);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(900, 1100);
    w.show();
    QStringList statuses;
    QObject::connect(w.Viewer(), &TppViewer::StatusChanged, [&](const QString& s) { statuses << s; });
    w.Viewer()->Generate();
    EXPECT_EQ(w.Viewer()->PageCount(), 3);
    EXPECT_FALSE(w.Viewer()->Busy());
    EXPECT_EQ(statuses.last(), "Page 1 of 3");
    EXPECT_TRUE(statuses.contains("Generating page 2"));
    w.Viewer()->LastPage();
    EXPECT_EQ(w.Viewer()->CurrentPage(), 3);
    w.Viewer()->SetZoomPercentage(100);
    EXPECT_EQ(w.Viewer()->ZoomPercentage(), 100);
    w.Viewer()->SetZoomSetting(TppZoomSetting::WholePage);
    w.Viewer()->FirstPage();
    const QString shots = qEnvironmentVariable("QVN_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_TRUE(w.grab().save(shots + "/report-preview.png"));
    }
}

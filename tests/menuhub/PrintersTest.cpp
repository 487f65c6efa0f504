// "Printers / Prefixes": the copies, printer and tray of every kind of printed document,
// the warehouse numbering, the printer list of a workstation without printers and the
// trays of a CUPS queue that has two.

#include "MenuHubFixture.h"

#include "platform/report/Render.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "support/PrivateCups.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QtTest/QTest>
#include <QLineEdit>
#include <QPrinterInfo>

// Drives the menu's prefixes tab through its own handlers and checks what they leave behind: text
// in the controls, registry strings, the WAREHOUSES row and, at the end, a print job in a private
// CUPS. PageControlChange loads the stored values into PrinterRows and BtPostClick writes them
// back, so what a test stores must be there before the tab opens. PrinterRows holds the controls
// and PrinterValues the registry names, both indexed by the same printed kind. Tests that depend
// on the computer's printers or on CUPS skip themselves when the conditions are not met.
class PrintersTest : public MenuHubTest {
protected:
    // The tab is made visible before it is made the active page, and PageControlChange is then
    // called by hand to load its values. Calling it again on the same page reloads them, which the
    // Cancel check relies on.
    TFWarehousesMenu& Prefixes(const char* user = "CLERK")
    {
        TFWarehousesMenu& m = Menu(user);
        m.Tab_Prefixes->SetTabVisible(true);
        m.PageControl->SetActivePage(m.Tab_Prefixes);
        m.PageControlChange();
        return m;
    }
};

TEST_F(PrintersTest, PostWritesEveryRowAsShownAndTheNumberingAtOnce)
{
    // What was stored shows when the tab opens.
    WriteRegistryString(QStringLiteral("Tk_CTPrinter"), QStringLiteral("Gone Printer"));
    TFWarehousesMenu& m = Prefixes();
    // This must stop the test when it fails, because the lines below index the rows by kind
    // without a further check.
    ASSERT_EQ(m.PrinterRows.size(), size_t(pkPrintedKindCount));
    EXPECT_EQ(m.PrinterRows[pkCT].Printer->currentText(), QStringLiteral("Gone Printer"));
    EXPECT_EQ(m.PrinterRows[pkCT].Printer->objectName(), QStringLiteral("CTPrinter"));
    EXPECT_EQ(m.PrinterRows[pkMR].Copies->objectName(), QStringLiteral("MRCOPIES"));
    EXPECT_EQ(m.PrinterRows[pkReports].Tray->objectName(), QStringLiteral("USERTRAY"));
    EXPECT_EQ(m.DBEditTTCurNo->text(), Scalar(QStringLiteral("SELECT TTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1")).toString());

    // Copies go as typed: "abc" and "" too.
    for (int kind = 0; kind < pkPrintedKindCount; ++kind) {
        const auto& row = m.PrinterRows[size_t(kind)];
        // The copies are the kind plus one, so kind 4 gets "5" with "Printer 4" and "Tray 4".
        // Different values in each row make a value stored under another kind's name show up
        // below.
        row.Copies->setText(kind == pkDT ? QStringLiteral("abc") : kind == pkCT ? QString() : QString::number(kind + 1));
        row.Printer->setEditText(QStringLiteral("Printer %1").arg(kind));
        row.Tray->setEditText(QStringLiteral("Tray %1").arg(kind));
    }
    // The numbering: a wrong last number is refused with a message, the prefix still posts.
    const QString lastNo = Scalar(QStringLiteral("SELECT TTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1")).toString();
    QStringList refused;
    SetControlErrorHandler([&refused](const QString& message) { refused << message; });
    // The handler writes to a local list, so it has to be removed however the test ends, including
    // when an ASSERT returns early.
    const auto unhook = qScopeGuard([] { SetControlErrorHandler(nullptr); });
    // Qt gives a widget the keyboard focus only in the active window, and the numbering below
    // depends on focus moving from one edit to the next.
    QApplication::setActiveWindow(&m);
    m.DBEditTTPrefix->setFocus();
    // Ctrl+A selects the old text, so the keys typed next replace it instead of being added to it.
    QTest::keyClick(m.DBEditTTPrefix, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m.DBEditTTPrefix, QStringLiteral("QT"));
    m.DBEditTTCurNo->setFocus();  // the prefix goes to its field
    QTest::keyClick(m.DBEditTTCurNo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m.DBEditTTCurNo, QStringLiteral("12x"));
    // The last number still has the focus here, so no focus change has handed its text over yet:
    // Post itself has to take it and meet the refusal.
    m.BtPostClick();
    ASSERT_EQ(refused.size(), 1) << m.DBEditTTCurNo->text().toStdString();
    // The typed "12x" comes back as "12X", so the text is in capitals by the time it is refused.
    EXPECT_TRUE(refused[0].contains(QStringLiteral("'12X' is not a valid integer"))) << refused[0].toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TTPREFIX FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1")).toString(), QStringLiteral("QT"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1")).toString(), lastNo);

    for (int kind = 0; kind < pkPrintedKindCount; ++kind) {
        SCOPED_TRACE(PrinterValues[kind].Label);
        // This repeats the expression used for typing above. The two have to change together, or
        // the comparison is with text that was not entered.
        const QString copies = kind == pkDT ? QStringLiteral("abc") : kind == pkCT ? QString() : QString::number(kind + 1);
        EXPECT_EQ(ReadRegistryString(QLatin1String(PrinterValues[kind].Copies)), copies);
        EXPECT_EQ(ReadRegistryString(QLatin1String(PrinterValues[kind].Printer)), QStringLiteral("Printer %1").arg(kind));
        EXPECT_EQ(ReadRegistryString(QLatin1String(PrinterValues[kind].Tray)), QStringLiteral("Tray %1").arg(kind));
    }
    EXPECT_EQ(StoredCopies(QStringLiteral("Tk_DTCopies")), 1);  // printing reads "abc" as one copy

    // Cancel stores nothing: the values stay, the controls keep the text until the tab opens again.
    m.PrinterRows[pkVT].Copies->setText(QStringLiteral("9"));
    m.BtCancelClick();
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Tk_VTCopies")), QString::number(pkVT + 1));
    // Calling the handler again stands for reopening the tab: the "9" left in the control gives
    // way to the stored number.
    m.PageControlChange();
    EXPECT_EQ(m.PrinterRows[pkVT].Copies->text(), QString::number(pkVT + 1));
}

// The steps of Prefixes() are spelled out here because the focus has to be on the warehouse lookup
// before the page changes. With the helper the page would already be open, and the move of the
// focus could not be seen.
TEST_F(PrintersTest, OpeningThePageFromAnotherGivesTheFocusToItsFirstEntry)
{
    TFWarehousesMenu& m = Menu("CLERK");
    QApplication::setActiveWindow(&m);
    m.ELookUpWarehouse->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), m.ELookUpWarehouse);
    m.Tab_Prefixes->SetTabVisible(true);
    m.PageControl->SetActivePage(m.Tab_Prefixes);
    m.PageControlChange();
    ASSERT_EQ(m.PrinterRows.size(), size_t(pkPrintedKindCount));
    EXPECT_EQ(QApplication::focusWidget(), m.PrinterRows[pkReports].Copies);
}

TEST_F(PrintersTest, EveryControlFitsTheMenusOwnSize)
{
    // The menu cannot be resized by its user, so a control past the page's edge is cut off
    // for good: the trays and the last numbers were, at the zooms the login window offers.
    const int zoom = ScreenZoom;
    // ScreenZoom outlives the test, so the guard puts it back even when an ASSERT leaves the loop
    // half way.
    const auto restore = qScopeGuard([zoom] { ScreenZoom = zoom; });
    for (int percent : {100, 110, 125}) {
        SCOPED_TRACE(percent);
        // The zoom is set before the menu is opened, and the pass ends with a log-off so that the
        // next percentage starts from a new log-in.
        ScreenZoom = percent;
        TFWarehousesMenu& m = Prefixes();
        // Pending layout and resize events have to be handled first, or the positions measured
        // below may be out of date.
        QCoreApplication::processEvents();
        // Equal minimum and maximum sizes mean a fixed window, which is the condition that makes a
        // cut-off control unreachable.
        ASSERT_EQ(m.minimumSize(), m.maximumSize());
        // Two things must hold: the control lies within the page, and the page within the menu. On
        // a page 600 pixels wide, a control at x 560 with width 50 ends at pixel 609, past the
        // last pixel 599, and fails.
        auto fits = [&](QWidget* w) {
            const QRect r(w->mapTo(m.Tab_Prefixes, QPoint(0, 0)), w->size());
            const QRect shown(m.Tab_Prefixes->mapTo(&m, QPoint(0, 0)), m.Tab_Prefixes->size());
            return m.Tab_Prefixes->rect().contains(r) && m.rect().contains(shown);
        };
        for (int kind = 0; kind < pkPrintedKindCount; ++kind) {
            SCOPED_TRACE(PrinterValues[kind].Label);
            const auto& row = m.PrinterRows[size_t(kind)];
            for (QWidget* w : {static_cast<QWidget*>(row.Copies), static_cast<QWidget*>(row.Printer),
                               static_cast<QWidget*>(row.Tray)})
                EXPECT_TRUE(fits(w)) << w->objectName().toStdString();
            EXPECT_GE(row.Printer->width(), row.Tray->width());
        }
        for (QWidget* w : {m.DBEditJobNo, m.DBEditTTPrefix, m.DBEditTTStartNo, m.DBEditTTCurNo, m.DBEditVTPrefix,
                           m.DBEditVTStartNo, m.DBEditVTCurNo})
            EXPECT_TRUE(fits(w)) << w->objectName().toStdString();
        LogOff();
    }
}

TEST_F(PrintersTest, WithoutPrintersThePrinterListWarnsAndStaysEmpty)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this computer has printers";
    TFWarehousesMenu& m = Prefixes();
    // The recorder starts after the tab is open, so the single call expected below can come only
    // from entering the printer list.
    TMessageBoxRecorder boxes;
    m.SelectPrinterEnter(m.PrinterRows[pkDT].Printer);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Currently there are no printers connected to your computer"));
    EXPECT_EQ(boxes.Calls()[0].DialogType, int(mtWarning));
    EXPECT_EQ(m.PrinterRows[pkDT].Printer->count(), 0);
}

TEST_F(PrintersTest, TraysAreThoseOfTheProductReportsPrinterAndReachTheJob)
{
    const PrivateCups& cups = PrivateCups::Get();
    if (cups.Socket.isEmpty()) GTEST_SKIP() << "CUPS cannot run here: " << cups.Error.toStdString();
    TFWarehousesMenu& m = Prefixes();

    // The printer list: the queues, "Default" first.
    TMessageBoxRecorder boxes;
    m.SelectPrinterEnter(m.PrinterRows[pkReports].Printer);
    QStringList printers;
    for (int i = 0; i < m.PrinterRows[pkReports].Printer->count(); ++i) printers << m.PrinterRows[pkReports].Printer->itemText(i);
    // value(0) gives an empty string for an empty list, so a missing list fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(printers.value(0), QStringLiteral("Default"));
    EXPECT_TRUE(printers.contains(QStringLiteral("QVN_TRAYS")));
    EXPECT_TRUE(boxes.Calls().empty());

    // The trays follow the product report's printer, not the row's.
    struct Case {
        const char* productReportPrinter;
        bool trays;
    };
    for (const Case& c : {Case{"", false}, Case{"QVN_TRAYS", true}}) {
        SCOPED_TRACE(c.productReportPrinter);
        m.ppHouseProductList->PrinterSetup.PrinterName = QLatin1String(c.productReportPrinter);
        // The row names QVN_PDF in both passes while the product report's printer changes. A tray
        // list taken from the row would therefore be the same twice, and one of the two cases
        // would fail.
        m.PrinterRows[pkReports].Printer->setEditText(QStringLiteral("QVN_PDF"));
        m.SelectTrayEnter(m.PrinterRows[pkReports].Tray);
        QStringList trays;
        for (int i = 0; i < m.PrinterRows[pkReports].Tray->count(); ++i) trays << m.PrinterRows[pkReports].Tray->itemText(i);
        EXPECT_EQ(trays.contains(QStringLiteral("Tray1")) && trays.contains(QStringLiteral("Tray2")), c.trays)
            << trays.join(u',').toStdString();
    }

    // A tray chosen and posted reaches the job of the next report.
    m.PrinterRows[pkReports].Printer->setEditText(QStringLiteral("QVN_TRAYS"));
    m.PrinterRows[pkReports].Tray->setEditText(QStringLiteral("Tray2"));
    m.BtPostClick();
    // The jobs already known are noted before printing, so that NextJob can tell the new one from
    // them.
    const auto before = cups.Jobs();
    qvn::report::TppReport report(QStringLiteral("ppTrayCheck"));
    report.DeviceType = QStringLiteral("Printer");
    report.PrintWhenEmpty = true;
    report.HeaderBand()->Height = 1;
    report.HeaderBand()->Add<qvn::report::TppLabel>(QStringLiteral("ppText"), 0.5, 0.5, 3, 0.3)->Caption =
        QStringLiteral("Tray check");
    // The report object is given neither a queue nor a tray. Both can reach the job only through
    // the registry names in PrinterValues[pkReports], which the Post above has just filled.
    PrintReport(QStringLiteral("Tray check ") + UniqueTag(), report, PrinterValues[pkReports]);
    const TJobAttributes job = cups.NextJob(before);
    ASSERT_FALSE(job.isEmpty());
    EXPECT_TRUE(job.value("printer-uri").endsWith("/QVN_TRAYS")) << job.value("printer-uri").data();
    EXPECT_EQ(job.value("InputSlot"), "Tray2");
}

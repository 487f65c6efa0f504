// The product usage button of the menu: the first press shows the product grid without the
// never-used products, the next runs the workbook for the selection it saves; the usage
// type boxes; restore and clear of the saved selection.

#include "ExportsFixture.h"

#include "app/MyMessages.h"
#include "exports/ProductUsageSelection.h"
#include "platform/ui/DBGrid.h"
#include "support/ReportColumn.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

class UsageSelectionTest : public ExportsFixture {
protected:
    int Count(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(Socket.get());
        q.SetSQLText(sql);
        q.Open();
        return q.Fields().front()->AsInteger();
    }
};

TEST_F(UsageSelectionTest, FirstPressShowsTheGridThenTheSelectionIsSavedAndExported)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    WriteRegistryString(QStringLiteral("ReportsOrderByCode"), QStringLiteral("T"));
    const int products = Count(QStringLiteral("SELECT COUNT(*) FROM INVENTORY"));
    TMessageBoxRecorder boxes;
    Menu().RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_TRUE(boxes.Calls().empty());
    ASSERT_TRUE(Menu().DBGridInventory->isVisibleTo(&Menu()));
    EXPECT_TRUE(Menu().PUsageButtons->isVisibleTo(&Menu()));
    TThinClientDataSet& rows = Menu().ThinRepInventory;
    ASSERT_TRUE(rows.Active());
    ASSERT_GE(rows.RecordCount(), 2);
    for (rows.First(); !rows.Eof(); rows.Next()) EXPECT_NE(rows.FieldByName("NEVER_USED")->AsString(), "T");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INVENTORY")), products);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ReportsOrderByCode")), "T");

    // Nothing selected yet.
    Menu().RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "1 First select a product");

    // Two products, picked in reverse order: saved sorted, as name and weight halves.
    rows.Last();
    Menu().DBGridInventory->SelectRecord();
    rows.First();
    Menu().DBGridInventory->SelectRecord();
    const QString firstName = rows.FieldByName("PROD_NAME")->AsString();
    Answer = Dir.filePath(QStringLiteral("usage.xlsx"));
    Menu().RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(QFile::exists(Answer));
    const QString key = Menu().SelectionKey;
    EXPECT_EQ(key, QString("BtProductUsage%1%2").arg(InstanceNumber).arg(10));
    EXPECT_EQ(ReadRegistryString(key), "2");
    const QString entry0 = ReadRegistryString(key + "Value0");
    EXPECT_EQ(entry0.size(), 80);
    EXPECT_EQ(entry0.left(40).trimmed(), firstName);
    EXPECT_LE(entry0, ReadRegistryString(key + "Value1"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ReportsOrderByCode")), "T");
    EXPECT_FALSE(ReportInProgress);
    // The list ends on the last saved entry, and the grid shows that row.
    EXPECT_EQ(rows.FieldByName("PROD_NAME")->AsString(), ReadRegistryString(key + "Value1").left(40).trimmed());
    EXPECT_EQ(Menu().DBGridInventory->currentIndex().row(), Menu().DBGridInventory->CurrentRow());
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Sheet(QStringLiteral("QVN Data"))->Text(QStringLiteral("A4")), firstName);

    // Clear removes the saved selection; restore then selects nothing.
    BtClearSelectedClick(&Menu());
    EXPECT_TRUE(ReadRegistryString(key).isEmpty());
    EXPECT_TRUE(ReadRegistryString(key + "Value0").isEmpty());
    EXPECT_TRUE(Menu().DBGridInventory->SelectedList().isEmpty());
    WriteRegistryString(key, QStringLiteral("2"));
    WriteRegistryString(key + "Value0", entry0);
    WriteRegistryString(key + "Value1", QStringLiteral("abc"));
    BtRestoreSelectedClick(&Menu());
    EXPECT_EQ(Menu().DBGridInventory->SelectedList().size(), 1);
    EXPECT_EQ(Menu().PUsageButtons->findChild<QPushButton*>("BtPrintSelected")->text(),
              "Create Report of 1 Selected Products");
}

TEST_F(UsageSelectionTest, UsageTypeBoxesKeepExactlyOneChosen)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    BuildUsagePanel(&Menu());
    const char* settings[] = {"ProductUsage_DT_CT", "ProductUsage_AT", "ProductUsage_MR", "ProductUsage_PR"};
    auto chosen = [&] {
        QString s;
        for (const char* v : settings) s += ReadRegistryString(QLatin1String(v));
        return s;
    };
    struct Case {
        int type;
        bool ticked;
        const char* after;  // DT_CT AT MR PR
    } cases[] = {{1, true, "FTFF"}, {0, true, "TFFF"}, {0, false, "FFTF"}, {2, false, "FTFF"},
                 {1, false, "FFFT"}, {3, false, "TFFF"}, {3, true, "FFFT"}};
    for (const Case& c : cases) {
        UsageTypeClick(&Menu(), c.type, c.ticked);
        EXPECT_EQ(chosen(), QLatin1String(c.after)) << c.type << c.ticked;
        for (int t = 0; t < 4; ++t) {
            const char* boxes[] = {"CkProductUsage_DT_CT", "CkProductUsage_AT", "CkProductUsage_MR", "CkProductUsage_PR"};
            EXPECT_EQ(Menu().PUsageButtons->findChild<QCheckBox*>(boxes[t])->isChecked(), c.after[t] == 'T');
        }
    }
}

TEST_F(UsageSelectionTest, TheSelectionPanelFitsBesideTheReportButtons)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    ExpectBesideButtonPanel(
        m, QStringLiteral("MudCoButtonsPageControlHost"),
        [&m] { m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr); },
        {m.DBGridInventory, m.PUsageButtons});
    // Every control of the panel shows its whole caption.
    for (QAbstractButton* b : m.PUsageButtons->findChildren<QAbstractButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
}

// Every desk's texts fit their widgets at the zooms a clerk uses: each list tab of every
// desk code, each editing tab and the pickers opened from them, at 100 % and 110 %.

#include "DeskFixture.h"
#include "desks/common/DeskFrame.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/PageControl.h"
#include "support/WidgetInput.h"
#include "support/WidgetTextsFit.h"

#include <QRegularExpression>

#include <QElapsedTimer>
#include <QThread>

namespace {

void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

class DeskTextsFit : public DeskTest {
protected:
    void TearDown() override
    {
        ScreenZoom = 100;
        DeskTest::TearDown();
    }
    /// The cut texts of the desk's tab, each led by where it was seen.
    QStringList CutOn(TDeskFrame* desk, TTabSheet* tab, const QString& where)
    {
        desk->GoToTab(tab);
        Settle();
        QStringList cut;
        for (const QString& c : WidgetTextsFit::TextsCutOff(desk)) cut << where + " " + tab->objectName() + " " + c;
        return cut;
    }
};

TEST_F(DeskTextsFit, EveryDesksTextsFitAtOneHundredAndOneHundredTenPercent)
{
    const char* codes[] = {"DP", "DL", "DT", "CP", "CL", "CT", "FP", "FL", "FT", "TP", "TT",
                           "VP", "VT", "MP", "ML", "MR", "AP", "AT", "SP", "SL", "ST", "PP", "PR"};
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    QStringList cut;
    for (const int zoom : {100, 110}) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        for (const char* c : codes) {
            const QString code = QLatin1String(c);
            Session->DeskModeCode = code;
            std::unique_ptr<TFBase> made(CreateDesk(code, &menu));
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            ASSERT_NE(desk, nullptr) << c;
            desk->show();
            Settle();
            for (TTabSheet* tab : {desk->Tab_Orders, desk->Tab_DT, desk->Tab_Reprint})
                if (tab) cut << CutOn(desk, tab, at + " " + code);
            desk->close();
            Settle();
        }
    }
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join("\n").toStdString();
}

// Each prepared ticket's editor, lines and check tabs, and each picker its buttons open over
// the desk (answered with Escape as it shows), at both zooms.  A picker shows one "Close".
TEST_F(DeskTextsFit, EveryDesksEditorLinesAndPickersFitAtOneHundredAndOneHundredTenPercent)
{
    const char* codes[] = {"DP", "CP", "FP", "TL", "VL", "MP", "AP", "SP", "PP"};
    static const QRegularExpression pickerButton(
        "^(BtSoldToLsd|BtShipToLsd|BTOrigLSD|BtShipFromLsd|BtSoldToCustomer|BTAltCustomer|BtShipToCustomer|"
        "BtTransToCustomer|BtTransToMudCos|BtShipToWareHouse|BtShipToWarehouse|BtTransToWarehouse|BtCarrier|"
        "BTCounty|BtComments|BTRentals|BtRentals|BtSite)$");
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    QStringList cut;
    for (const int zoom : {100, 110}) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        for (const char* c : codes) {
            const QString code = QLatin1String(c);
            Session->DeskModeCode = code;
            std::unique_ptr<TFBase> made(CreateDesk(code, &menu));
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            ASSERT_NE(desk, nullptr) << c;
            SCOPED_TRACE((at + " " + code).toStdString());
            // The opening's own questions: the first mud company, a stock sale.
            QTimer opening;
            opening.setInterval(10);
            QObject::connect(&opening, &QTimer::timeout, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box || !box->isVisible()) return;
                for (const QString& t : WidgetTextsFit::TextsCutOff(box)) cut << at + " " + code + " " + box->objectName() + " " + t;
                if (auto* mud = qobject_cast<TFMudCompanies*>(box)) mud->DBGridDblClick();
                if (auto* type = qobject_cast<TFSalesType*>(box)) {
                    type->CheckListBoxClickCheck(1);
                    type->BtAcceptClick();
                }
            });
            opening.start();
            desk->show();
            Settle();
            // A truck or van desk opened to make a ticket has opened it already.
            if (!code.endsWith('L')) {
                desk->GoToTab(desk->Tab_Orders);
                Settle();
                bool found = false;
                for (desk->ThinOrders.First(); !desk->ThinOrders.Eof() && !found; desk->ThinOrders.Next())
                    found = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM") > 0;
                desk->EnsureEditTabs();
                if (found) {
                    desk->ThinOrders.Prior();
                } else {
                    desk->BtInsertClick();
                    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("FIT CHECK");
                    desk->BtPostClick();
                    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_ID", "FIT CHECK", {})) << c;
                }
                desk->DBGridOrdersRO->OnDblClick(desk->DBGridOrdersRO);
            }
            Settle();
            opening.stop();
            ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << c << BoxTexts().join(" / ").toStdString();
            for (int i = 0; i < desk->PageControl->PageCount(); ++i) {
                TTabSheet* tab = desk->PageControl->Pages(i);
                if (!tab->TabVisible() || tab == desk->Tab_MudProducts || tab->objectName() == "Tab_ProdRecipes") continue;
                cut << CutOn(desk, tab, at + " " + code);
                for (TColorSpeedButton* b : tab->findChildren<TColorSpeedButton*>()) {
                    if (!pickerButton.match(b->objectName()).hasMatch() || !b->isVisibleTo(desk) || !b->isEnabled()) continue;
                    SCOPED_TRACE(b->objectName().toStdString());
                    WidgetInput::TModalAnswerer answer(Qt::Key_Escape);
                    answer.BeforeKey = [&](QWidget* box) {
                        const QString where = at + " " + code + " " + b->objectName() + " " + box->objectName();
                        for (const QString& t : WidgetTextsFit::TextsCutOff(box)) cut << where + " " + t;
                        int closes = 0;
                        for (const QAbstractButton* a : box->findChildren<QAbstractButton*>())
                            if (a->isVisibleTo(box) && a->text().remove('&') == QLatin1String("Close")) ++closes;
                        for (const TColorSpeedButton* a : box->findChildren<TColorSpeedButton*>())
                            if (a->isVisibleTo(box) && a->Caption().remove('&') == QLatin1String("Close")) ++closes;
                        if (closes > 1) cut << where + QString(": %1 \"Close\" buttons").arg(closes);
                    };
                    WidgetInput::Click(b);
                    Settle();
                    desk->GoToTab(tab);
                }
            }
            desk->close();
            Settle();
        }
    }
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join("\n").toStdString();
}

}  // namespace

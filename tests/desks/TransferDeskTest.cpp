// The transfer desk against a real thinserver on the demo database: a transfer typed on
// the list, its mud company, type, destination and lines chosen as a clerk does, its pick
// list printed (one job number, stock allocated), checked, and posted as a transfer
// ticket (one number, stock off hand and in transit once); the destination then receives
// it on the receive desk.  A customer transfer, the owners and pallets, and bad input.

#include "CheckTabInput.h"
#include "DeskFixture.h"

#include "desks/stock/ReceiveDesk.h"
#include "desks/stock/TransferDesk.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/Registration.h"
#include "masterdata/Tanks.h"
#include "masterdata/TicketDialogs.h"
#include "masterdata/Warehouses.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QScopeGuard>
#include <map>
#include <gtest/gtest.h>

namespace {

// Waits for a modal dialog of type T and runs act on it once. Opening a modal dialog blocks its
// caller in a nested event loop, so the watcher must be armed before the click that opens it. The
// caller has to keep the returned pointer in a named variable: dropping it destroys the timer, and
// the dialog would then stay open and hang the test. Anything act captures by reference must
// outlive the timer too.
template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        // The cast gives null for a modal dialog of another type, and the timer then goes on
        // polling. Two watchers for different dialogs can therefore be armed together and answer
        // them in whatever order they open.
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        // Stopped before act runs, since act may itself process events or open a nested loop, and
        // a timer still running would call act a second time on the same dialog.
        t->stop();
        act(*w);
    });
    t->start();
    return timer;
}

// The fixture owns one transfer desk and one receive desk at most. The helpers drive a desk
// through its own handlers, and the tests then read the result back with SQL, so what is checked
// is what the server stored and not what the desk displays.
class TransferDeskTest : public DeskTest {
protected:
    // The desks are destroyed before the base class logs off, so that none is left open over a
    // session that has ended.
    void LogOff() override
    {
        Transfer.reset();
        Receive.reset();
        DeskTest::LogOff();
    }

    // Opens a transfer desk at a warehouse in the stage named by code: "SP" starts on the list,
    // "SL" on the tab of printed pick lists, "ST" is used for reprints. The desk opened before is
    // freed first, so a pointer kept from an earlier call is dead and has to be replaced by the
    // result of this one. The result is null when the code makes some other kind of desk.
    TFTransferDesk* Open(const QString& code, int house = 1)
    {
        Transfer.reset();
        Receive.reset();
        // House and stage are put in the session before the desk is created, so that the desk
        // finds them there while it builds itself.
        Session->CurrentHouseUniqueNum = house;
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        Transfer.reset(dynamic_cast<TFTransferDesk*>(made));
        if (!Transfer) {
            // Nothing owns the desk at this point, because the failed cast left Transfer empty.
            // Deleting is also fine when CreateDesk returned null.
            delete made;
            return nullptr;
        }
        Transfer->show();
        QCoreApplication::processEvents();
        return Transfer.get();
    }

    // Saves a picture of a widget when QVN_SHOT_DIR is set and does nothing otherwise, so ordinary
    // runs write no pictures. A null widget is accepted. The result of the save is ignored, so a
    // failed picture does not fail a test.
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        // Pending layout and paint events are run first, or the picture could show the widget as
        // it was before the last change.
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
    // Returns the text of a PDF with its pages joined by line breaks, which lets a test search the
    // whole report in one string. With QVN_SHOT_DIR set it also leaves a copy of the PDF there.
    static QString PdfText(const QString& path)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // QFile::copy does not overwrite, so the copy of an earlier run is removed first;
            // otherwise the old file would stay and be taken for the new one.
            QFile::remove(dir + "/" + QFileInfo(path).fileName());
            QFile::copy(path, dir + "/" + QFileInfo(path).fileName());
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    /// Print pressed in the preview of the report, presses times; then the preview closes.
    void PressPrint(qvn::report::TppReport& report, int presses = 1, const QString& shot = QString())
    {
        // This has to be armed before BtPrintClick, which does not return while the preview is
        // open. Assigning a new timer destroys the watcher of the previous print, so one watcher
        // exists at a time.
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        // The report is captured by reference and belongs to a desk, so that desk must stay alive
        // until the watcher has fired.
        QObject::connect(t, &QTimer::timeout, [t, &report, presses, shot] {
            TppPreview* p = TppPreview::ForReport(&report);
            // The preview may exist before its pages do. Print is pressed once the viewer is idle
            // and has at least one page.
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            t->stop();
            if (!shot.isEmpty()) Shot(p->Form(), shot);
            // A press can close or destroy the preview. The guarded pointers turn null when that
            // happens, which ends the loop of presses and skips the close instead of touching a
            // deleted object.
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }

    // Adds one product line as a clerk would: look the product up, take the stock row, type the
    // quantity and enter it. The desk must already be on its products tab with InventoryOwnerText
    // set wide enough to show the wanted owner. An empty qty leaves the quantity the desk
    // proposes. The assertion inside leaves this helper alone, not the test that called it.
    void AddLine(TFTransferDesk* desk, const QString& product, const QString& owner, const QString& qty)
    {
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(product);
        bool found = false;
        // A product name can occur once for each owner, so both name and owner are compared. The
        // loop breaks with the cursor on the matching row, and that current row is what the double
        // click then takes.
        for (Dm->ThinInventory.First(); !Dm->ThinInventory.Eof(); Dm->ThinInventory.Next())
            if (FieldText(Dm->ThinInventory, "PROD_NAME") == product && FieldText(Dm->ThinInventory, "WHOLE_NAME") == owner) {
                found = true;
                break;
            }
        ASSERT_TRUE(found) << product.toStdString() << " of " << owner.toStdString();
        desk->DBGridInventoryDblClick();
        if (!qty.isEmpty()) desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    }

    /// A new transfer of NORTHERN MUD LTD typed on the list and opened with the type of
    /// index kind (0 warehouse, 1 customer).  Its key.
    int MakeTransfer(TFTransferDesk* desk, const QString& id, int kind)
    {
        desk->GoToTab(desk->Tab_Orders);
        desk->BtInsertClick();
        desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
        desk->BtPostClick();
        // The row is found again by its typed id after the post, and the key is read from the row
        // located. The ids used within one test must differ for this to find the right transfer.
        EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_ID", id, {}));
        const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
        EXPECT_GT(key, 0);
        // Opening the row brings up two dialogs one after the other, the mud company picker and
        // then the type list. Both watchers are armed beforehand because the double click below
        // returns after both are done. If the company is not listed the picker is closed, so that
        // the test fails on an expectation instead of hanging.
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
            else p.close();
        });
        // Declared ahead of the watcher that fills it by reference, so it outlives that watcher.
        // The captions are read before the dialog is accepted.
        QStringList offered;
        auto sales = WhenModal<TFSalesType>([kind, &offered](TFSalesType& d) {
            for (int i = 0; i < d.CheckListBox->count(); ++i) offered << d.CheckListBox->item(i)->text();
            d.CheckListBoxClickCheck(kind);
            d.BtAcceptClick();
        });
        desk->DBGridOrdersDblClick();
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function
        // returning void and this one returns the key. Callers check the key themselves.
        EXPECT_EQ(offered, QStringList({"Tranfer to a Warehouse", "Tranfer to a Customer"}));
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        return key;
    }
    // Chooses a destination in the warehouse picker. The optional before runs while the picker is
    // already open and ahead of the choice, which lets a test change the database between the
    // listing and the click. A house that is not listed closes the picker without a choice.
    void PickWarehouse(TFTransferDesk* desk, int house, std::function<void()> before = {})
    {
        desk->BtTransToWarehouse->SetCaption("Warehouse");  // the picker then lists them all
        auto pick = WhenModal<TFWarehouses>([house, before](TFWarehouses& p) {
            if (before) before();
            if (DM->ThinShipToWarehouses.Locate("HOUSE_UNIQUENUM", house, {})) p.DBGridDblClick();
            else p.close();
        });
        desk->BtTransToWarehouseClick();
    }

    /// On hand | allocated | in transit of one stock row.
    QString Inv(int prod)
    {
        // The three quantities come back as one text with three decimals, such as
        // "50.000|10.000|0.000", so a single string comparison checks all of them. Empty allocated
        // and in transit values count as 0.
        return Scalar(QString("SELECT CAST(QTY_ONHAND AS NUMERIC(18,3)) || '|' || CAST(COALESCE(QTY_ALLOCATED, 0) AS "
                              "NUMERIC(18,3)) || '|' || CAST(COALESCE(QTY_INTRANSIT, 0) AS NUMERIC(18,3)) FROM INVENTORY "
                              "WHERE PROD_UNIQUENUM = %1")
                          .arg(prod));
    }
    // Builds the text Inv should return after a change, from an earlier Inv result and three
    // differences. Moved("50.000|10.000|0.000", -8, 0, 8) gives "42.000|10.000|8.000". Working
    // with differences keeps the tests independent of the opening stock in the demo data.
    static QString Moved(const QString& before, double onhand, double allocated, double transit)
    {
        const QStringList c = before.split('|');
        auto f = [](double v) { return QString::number(v, 'f', 3); };
        return f(c[0].toDouble() + onhand) + "|" + f(c[1].toDouble() + allocated) + "|" + f(c[2].toDouble() + transit);
    }
    // Type, posted flag, ticket id and ticket number, parted by spaces, for example "SL P
    // S/L000042 0". Nulls are replaced because one null would make the whole concatenation null.
    // An id typed by hand holds a space of its own ("TRANSFER 1"), so tests on such rows compare
    // the first two sections or the leading four characters.
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(TICKET_ID, '') || ' ' "
                              "|| COALESCE(TICKET_NO, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }
    // The job number counter of a warehouse, 0 when it was never set. The tests read it before a
    // print and expect the print to use that value plus 1, and they read house 2 for the number
    // given to the receiving ticket.
    int JobNo(int house = 1)
    {
        return Scalar(QString("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = %1").arg(house)).toInt();
    }
    // Counts the receiving tickets that refer back to transfer st. Matching the leading M covers
    // both the waiting ML and the received MR. The count is returned as text, so it is compared
    // with "0" or "1".
    QString Received(int st)
    {
        return Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE REF_TICKET_UNIQUENUM = %1 AND TICKET_TYPE STARTING WITH 'M'")
                          .arg(st));
    }

    /// A transfer to the other warehouse with one line of 3 BARITE of the mud company's own.
    int MakeReady(TFTransferDesk* desk, const QString& id)
    {
        // The key is returned whether or not the later steps went well, because the helpers report
        // their failures as they happen; callers learn of a missing line from their own stock and
        // ticket checks.
        const int key = MakeTransfer(desk, id, 0);
        PickWarehouse(desk, 2);
        desk->GoToTab(desk->Tab_Products);
        desk->InventoryOwnerText = "%%";
        AddLine(desk, "BARITE", "NORTHERN MUD LTD", "3");
        // The line is posted before the move back to the ticket tab, which is where the pick list
        // is printed from.
        desk->BtPostClick();
        desk->GoToTab(desk->Tab_Ticket);
        return key;
    }
    void PrintPickList(TFTransferDesk* desk, const QString& pdf)
    {
        // The file dialog's answer and the preview watcher are both prepared before the blocking
        // click. An empty pdf stands for a cancelled file dialog. The pick list is posted all the
        // same, since posting comes with the press of Print in the preview.
        Dialog(pdf);
        PressPrint(desk->ppPLReport);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
    }
    // Prints the transfer ticket of a listed transfer on a newly opened "SL" desk, so any desk
    // pointer the caller holds is dead afterwards. Its assertions leave only this helper, which is
    // why the callers check the ticket row again after it.
    void PrintTicket(int key, const QString& pdf, int house = 1)
    {
        TFTransferDesk* desk = Open("SL", house);
        ASSERT_TRUE(desk);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        desk->DBGridOrdersDblClick();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
        Dialog(pdf);
        PressPrint(desk->ppDTReport);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
    }
    // How many transfer tickets hold a number. Comparing it before and after a print shows that
    // exactly one number was used, or none, without knowing the number itself.
    int Numbered() { return Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'ST' AND TICKET_NO > 0").toInt(); }

    std::unique_ptr<TFTransferDesk> Transfer;
    std::unique_ptr<TFReceiveDesk> Receive;
    // Declared last and so destroyed first: a watcher never outlives, at the end of a test, the
    // desk whose report it refers to.
    std::unique_ptr<QTimer> Previews;
};

}  // namespace

// The road of a transfer to the other warehouse: four lines (own stock, another owner's,
// a dangerous line, a pallet line), the pick list printed twice (one job number, the
// allocation held), one quantity lowered on the check, the ticket printed twice (one
// number, off hand and in transit once, one ML at the destination), then received there.
TEST_F(TransferDeskTest, ATransferToAWarehouseListsPostsOnceAndIsReceivedAtTheDestination)
{
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    const int key = MakeTransfer(desk, "TRANSFER 1", 0);
    ASSERT_GT(key, 0);
    EXPECT_EQ(desk->DBComboTransType->count(), 2) << "no transfer to a mud company";
    PickWarehouse(desk, 2);
    // House 2 as destination, mud company 10 as the destination's company and type W for a
    // warehouse transfer. They are read from the server to show that the picker's choice was
    // stored at once, before any post by the test.
    EXPECT_EQ(Scalar(QString("SELECT DEST_HOUSE_UNIQUENUM || ' ' || DEST_MUD_UNIQUENUM || ' ' || SALES_TYPE FROM TICKETS "
                             "WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "2 10 W");
    EXPECT_EQ(desk->BtTransToWarehouse->Caption(), "GRANDE PRAIRIE TANK FARM");
    Shot(desk, "transfer-edit-ticket");

    desk->GoToTab(desk->Tab_Products);
    desk->InventoryOwnerText = "%%";
    // The stock rows of the four lines to come: own barite, the other owner's barite, caustic soda
    // and pallets. They are taken before any line exists, since all later checks are differences
    // from these values.
    const QString own = Inv(100), other = Inv(128), soda = Inv(102), pallet = Inv(115);
    AddLine(desk, "BARITE", "NORTHERN MUD LTD", "10");
    // The desk asks before it takes another owner's product while the mud company has enough of
    // its own. The answer is prepared for this one line and withdrawn afterwards, so that it does
    // not answer later questions.
    Boxes->SetAnswer("Yes");
    AddLine(desk, "BARITE", "WESTERN BARITE SUPPLY", "5");
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Do you want to use product from\rWESTERN BARITE SUPPLY\rwhile NORTHERN MUD LTD\r"
                                    "appears to have sufficient in product?"))
        << BoxTexts().join(" / ").toStdString();
    AddLine(desk, "CAUSTIC SODA", "NORTHERN MUD LTD", "45");
    AddLine(desk, "PALLET", "NORTHERN MUD LTD", "");  // the proposal: 45 sacks at 40 a pallet
    desk->BtPostClick();
    // The owner menu at the desk's right edge: the other owner of this warehouse, picked.
    WriteRegistryString("SuppliersPopUp", "T");
    AsOwner("INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER, DATE_START) "
                     "VALUES (10, 11, 'PRAIRIE FLUIDS INC', 2, '2024-01-01')");
    desk->PopUpOthersFill();
    desk->InventoryOwnerText = QString::number(Session->MudBuySellUniqueNum);
    QStringList owners;
    // A popup menu is not the active modal widget, so WhenModal would not see it. This timer
    // watches the menu's own visibility, reads the captions while it is open and closes it, which
    // lets BtOthersClick return.
    auto popup = std::make_unique<QTimer>();
    popup->setInterval(10);
    QObject::connect(popup.get(), &QTimer::timeout, [&popup, &owners, desk] {
        if (!desk->PopupOthers->isVisible()) return;
        popup->stop();
        Shot(desk, "transfer-owner-menu-desk");
        Shot(desk->PopupOthers, "transfer-owner-menu");
        for (int i = 0; i < desk->PopupOthers->Count(); ++i) owners << desk->PopupOthers->Items(i)->Caption();
        desk->PopupOthers->close();
    });
    popup->start();
    desk->BtOthersClick();
    popup.reset();
    // The mud company itself is not in the menu, as its own stock needs no choosing; the two other
    // owners appear in the order of their links.
    EXPECT_EQ(owners, QStringList({"WESTERN BARITE SUPPLY", "PRAIRIE FLUIDS INC"}));
    WriteRegistryString("SuppliersPopUp", "F");
    // Each row reads product, owner, allocated, quantity and two flags: "128 40 5 5 10" is product
    // 128 of owner 40, 5 allocated and 5 to send, with the allocated flag 1 and the quantity flag
    // 0. The final 10 is thus two flags and not a quantity. The last row shows the pallet
    // proposal, (45 + 40 - 1) div 40 = 2.
    EXPECT_EQ(Rows(QString("SELECT PROD_UNIQUENUM || ' ' || MUD_UNIQUENUM || ' ' || CAST(CREDITALLOCATED AS INTEGER) || ' ' "
                           "|| CAST(CREDITQUANTITY AS INTEGER) || ' ' || CREDITALLOCATEDFLAG || CREDITQUANTITYFLAG FROM "
                           "TICKETITEMS WHERE TICKET_UNIQUENUM = %1 ORDER BY TICKET_ENTRYNO").arg(key)),
              QStringList({"100 10 10 10 10", "128 40 5 5 10", "102 10 45 45 10", "115 10 2 2 10"}));
    Shot(desk, "transfer-edit-products");
    EXPECT_EQ(Inv(100), own) << "a prepared transfer moves nothing";

    // The pick list, Print pressed twice: one job number, the stock allocated once.
    const int job = JobNo();
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("picklist.pdf"));
    // Print is pressed twice in one preview. The first press posts the list; the second must only
    // print again, or the counter would rise by 2 and the allocation of product 100 by 20 instead
    // of 10.
    PressPrint(desk->ppPLReport, 2, "transfer-picklist-preview");
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QString listId = "S/L" + QString::asprintf("%6.6d", job + 1);
    // The list is posted with flag P and carries its job number in the id, while the ticket number
    // is still 0: that number is given later, with the transfer ticket.
    EXPECT_EQ(TicketRow(key), "SL P " + listId + " 0") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(JobNo(), job + 1);
    EXPECT_EQ(Inv(100), Moved(own, 0, 10, 0));
    EXPECT_EQ(Inv(128), Moved(other, 0, 5, 0));
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << Session->LastReportFileName.toStdString();
    EXPECT_TRUE(QFileInfo(Session->LastReportFileName).completeBaseName().contains("000"))
        << Session->LastReportFileName.toStdString();
    {
        const QString text = PdfText(Session->LastReportFileName);
        EXPECT_TRUE(text.contains("STOCK LIST")) << text.toStdString();
        EXPECT_TRUE(text.contains(listId)) << text.toStdString();
        EXPECT_TRUE(text.contains("TRANS " + QString::asprintf("%6.6d", job + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains("WESTERN BARITE")) << "the other owner's line names its owner";
        ASSERT_FALSE(Session->UserFullName.isEmpty());
        // Runs of spaces and line breaks are folded into single spaces first, so the phrase is
        // found however the PDF's text is broken up by the layout.
        EXPECT_TRUE(text.simplified().contains("Prepared by ________________________ Printed by " + Session->UserFullName))
            << text.toStdString();
    }

    // The check: one quantity lowered.
    desk = Open("SL");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_DT);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_UNIQUENUM", 100, {}));
    // The quantity is changed in the dataset behind the grid, from 10 to 8. The allocated figure
    // has to stay at 10, because the posting must release all that the list allocated while it
    // moves only what is sent.
    Dm->ThinTicketItems.Edit();
    Dm->ThinTicketItems.FieldByName("CREDITQUANTITY")->SetAsFloat(8);
    Dm->ThinTicketItems.Post();
    desk->GetTotalWeight();
    Shot(desk, "transfer-check");
    EXPECT_EQ(Scalar(QString("SELECT CAST(CREDITQUANTITY AS INTEGER) || ' ' || CAST(CREDITALLOCATED AS INTEGER) FROM "
                             "TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_UNIQUENUM = 100").arg(key)),
              "8 10")
        << "a pick list keeps what was ordered apart from what is sent";

    // The ticket, Print pressed twice: one number, the stock moved once, one ML there.
    const int destJob = JobNo(2);
    const int numbered = Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'ST' AND TICKET_NO > 0").toInt();
    Dialog(Dir.filePath("transfer.pdf"));
    PressPrint(desk->ppDTReport, 2, "transfer-ticket-preview");
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    // Splitting on spaces works here because the id given by the print has replaced the typed one.
    // The fields are then type, posted flag, id and number.
    const QStringList row = TicketRow(key).split(' ');
    ASSERT_GE(row.size(), 4) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(row[0] + row[1], "STT") << BoxTexts().join(" / ").toStdString();
    EXPECT_GT(row.last().toInt(), 0);
    EXPECT_EQ(row[2], desk->ComingTicketId) << "the number the preview showed";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'ST' AND TICKET_NO > 0").toInt(), numbered + 1);
    // 8 leave the hand and 8 are in transit. The allocated figure is back at its first value
    // although 10 had been allocated, so the 2 not sent are released too. The second press of
    // Print would show here as -16.
    EXPECT_EQ(Inv(100), Moved(own, -8, 0, 8));
    EXPECT_EQ(Inv(128), Moved(other, -5, 0, 5));
    EXPECT_EQ(Inv(102), Moved(soda, -45, 0, 45));
    EXPECT_EQ(Inv(115), Moved(pallet, -2, 0, 2));
    EXPECT_EQ(Received(key), "1");
    EXPECT_EQ(JobNo(2), destJob + 1);
    const QString ml = "ML" + QString::asprintf("%6.6d", destJob + 1);
    // The waiting ticket belongs to house 2, is neither posted nor printed ("FF"), has type T,
    // names mud company 10 as its supplier and carries the transfer's ticket id as its reference.
    EXPECT_EQ(Scalar(QString("SELECT TICKET_ID || ' ' || HOUSE_UNIQUENUM || ' ' || POSTED || PRINTED || ' ' || SALES_TYPE || "
                             "' ' || SUP_UNIQUENUM || ' ' || REF_TICKET_ID FROM TICKETS WHERE REF_TICKET_UNIQUENUM = %1")
                         .arg(key)),
              ml + " 2 FF T 10 " + row[2]);
    // The destination's lines point to stock rows of house 2 with the same owners as at the
    // shipping warehouse. The barite line holds 8, what was sent, and not the 10 ordered. The
    // flags read "01", quantity flag 0 and allocated flag 1.
    EXPECT_EQ(Rows(QString("SELECT I.HOUSE_UNIQUENUM || ' ' || I.MUD_UNIQUENUM || ' ' || L.PROD_NAME || ' ' || "
                           "CAST(L.DEBITQUANTITY AS INTEGER) || ' ' || CAST(L.DEBITALLOCATED AS INTEGER) || ' ' || "
                           "L.DEBITQUANTITYFLAG || L.DEBITALLOCATEDFLAG FROM TICKETITEMS L JOIN TICKETS T ON "
                           "T.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM JOIN INVENTORY I ON I.PROD_UNIQUENUM = L.PROD_UNIQUENUM "
                           "WHERE T.REF_TICKET_UNIQUENUM = %1 ORDER BY L.TICKET_ENTRYNO").arg(key)),
              QStringList({"2 10 BARITE 8 8 01", "2 40 BARITE 5 5 01", "2 10 CAUSTIC SODA 45 45 01", "2 10 PALLET 2 2 01"}));
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    {
        ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << Session->LastReportFileName.toStdString();
        const QString text = PdfText(Session->LastReportFileName);
        EXPECT_TRUE(text.contains("STOCK TRANSFER")) << text.toStdString();
        EXPECT_TRUE(text.contains("S/T")) << text.toStdString();
        EXPECT_TRUE(text.contains("TRANS " + QString::asprintf("%6.6d", job + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains("GRANDE PRAIRIE TANK FARM")) << text.toStdString();
    }
    Shot(desk, "transfer-reprint");

    // The print queue prints it again: nothing more posts or moves.
    const QString after = Inv(100);
    // The queue print takes its ticket from the session and not from a selected row, so the key
    // must be set before PrintQueue is called.
    Session->PrintQueueTicketUniqueNum = key;
    Dialog(Dir.filePath("queued.pdf"));
    PressPrint(desk->ppDTReport);
    desk->PrintQueue(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "ST T");
    EXPECT_EQ(Inv(100), after);
    EXPECT_EQ(Received(key), "1");

    // Printed twice more from the reprint tab: the mud company's Canutec layout (its
    // telephone row in the fax row's place) comes out alike on every copy.
    desk = Open("ST");
    ASSERT_TRUE(desk);
    // The destination column names the warehouse (a customer transfer's names the customer).
    desk->ELookUpReprint()->SetLookupText(row[2]);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    EXPECT_EQ(desk->ThinOrders.FieldByName("DEST_HOUSE_NAME")->DisplayText(),
              Scalar(QString("SELECT W.HOUSE_NAME FROM TICKETS T JOIN WAREHOUSES W ON W.HOUSE_UNIQUENUM = "
                             "T.DEST_HOUSE_UNIQUENUM WHERE T.TICKET_UNIQUENUM = %1")
                         .arg(key)));
    QStringList copies;
    // The lookup and the Locate are repeated for each copy, because the double click prints
    // whatever row is current. Each copy gets a file of its own, and the two texts are then
    // compared as a whole.
    for (int i = 0; i < 2; ++i) {
        desk->ELookUpReprint()->SetLookupText(row[2]);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        const QString pdf = Dir.filePath(QString("again-%1.pdf").arg(i));
        Dialog(pdf);
        PressPrint(desk->ppDTReport);
        desk->DBGridReprintDblClick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
        copies << qvn::pdf::PdfPageTexts(Session->LastReportFileName).join("\n");
    }
    EXPECT_EQ(copies[0], copies[1]);
    EXPECT_TRUE(copies[0].contains("Fax:")) << copies[0].toStdString();
    EXPECT_FALSE(copies[0].contains("24 Hour Number:")) << copies[0].toStdString();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "ST T");
    EXPECT_EQ(Received(key), "1");

    // The destination: the ML on "Transfer Recvd", checked, received as MR by staff there.
    Transfer.reset();
    WorkAt(2, "GRANDE PRAIRIE TANK FARM", 10);
    Session->DeskModeCode = "ML";
    Receive.reset(dynamic_cast<TFReceiveDesk*>(CreateDesk("ML", nullptr)));
    ASSERT_TRUE(Receive);
    Receive->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Receive->PageControl->ActivePage(), Receive->Tab_DT);
    // The receiving ticket has a key of its own. It is found through its reference to the
    // transfer, as the test never typed an id for it.
    const int mlKey = Scalar(QString("SELECT TICKET_UNIQUENUM FROM TICKETS WHERE REF_TICKET_UNIQUENUM = %1").arg(key)).toInt();
    ASSERT_TRUE(Receive->ThinOrders.Locate("TICKET_UNIQUENUM", mlKey, {}));
    EXPECT_EQ(FieldText(Receive->ThinOrders, "REF_TICKET_ID"), row[2]);
    EXPECT_EQ(FieldText(Receive->ThinOrders, "WHOLE_ADDRESS"), "NISKU WAREHOUSE");
    Shot(Receive.get(), "transfer-recvd");
    // The destination's barite is read after the transfer was posted and before it is received, so
    // the check below shows the effect of the receipt alone.
    const QString destBarite = Inv(136);
    Receive->DBGridOrdersDblClick();
    ASSERT_EQ(Receive->PageControl->ActivePage(), Receive->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    Dialog(Dir.filePath("received.pdf"));
    PressPrint(Receive->ppDTReport);
    Receive->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(mlKey)), "MRT")
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Inv(136), Moved(destBarite, 8, 0, 0));
    // At the shipping warehouse only the 8 sent are now missing. The receipt took them out of
    // transit there, while the destination's stock rose by the same 8.
    EXPECT_EQ(Inv(100), Moved(own, -8, 0, 0)) << "in transit cleared at the shipping warehouse";
    EXPECT_EQ(Inv(128), Moved(other, -5, 0, 0));
}

// A bulk product at the tank farm: received into a tank (the tank and the stock on hand
// rise by the quantity received), then sent to a customer out of that tank (both fall by
// the quantity sent), each once.
TEST_F(TransferDeskTest, ABulkLineIsReceivedIntoATankAndTransferredOutOfIt)
{
    REQUIRE_KIND(TRoadKind::Superuser, "it works at the tank farm, which no lower demo user is linked to");
    constexpr int KclBrine = 133, TankT4 = 2404;
    Session->CurrentHouseName = "GRANDE PRAIRIE TANK FARM";
    Session->WarehouseOptionFlags.TankFarm = true;
    // The desks reach the tanks dialog through the global FTanks, so one is made here. The guard
    // is declared after the dialog and therefore runs before the dialog is destroyed, which leaves
    // no dangling global behind.
    auto tanks = std::make_unique<TFTanks>();
    FTanks = tanks.get();
    const auto noTanks = qScopeGuard([] { FTanks = nullptr; });
    // Reads the tank's contents as the server reports them for house 2. It is read afresh at each
    // call, once before the receipt and again after each posting.
    auto contains = [this] {
        return Scalar(QString("SELECT CAST(CONTAINS AS NUMERIC(18,3)) FROM GET_TANKS(2, NULL) WHERE TANK_UNIQUENUM = %1")
                          .arg(TankT4));
    };
    // The tanks dialog, whenever it shows: T4 picked with the quantity as typed.
    int asked = 0;
    QTimer pick;
    pick.setInterval(5);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (!tanks->isVisible()) return;
        ++asked;
        if (tanks->ThinTanks.Locate("TANK_UNIQUENUM", TankT4, {})) {
            tanks->DBGridTanksDblClick();
            tanks->BTAcceptClick();
        }
        // If the choice was not accepted the dialog is still open. Rejecting it ends the modal
        // wait, and the test then fails on the missing tank instead of hanging.
        if (tanks->isVisible()) tanks->reject();
    });
    pick.start();
    const QString tankBefore = contains();
    const QString stockBefore = Inv(KclBrine);
    // Returns an armed watcher that picks the named mud company. The result must be kept in a
    // variable over the double click that opens the picker.
    auto rocky = [](const QString& name) {
        return WhenModal<TFMudCompanies>([name](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", name, {})) p.DBGridDblClick();
            else p.close();
        });
    };
    // Written against the base class that both desks share, so the same steps serve the receipt
    // and the transfer. The desk must be on its products tab. Entering the quantity brings up the
    // tanks dialog, which the timer above answers.
    auto addLine = [this](TFStockDeskFrame* desk, const QString& qty) {
        Session->LookupRequested = true;
        desk->InventoryOwnerText = "%%";
        desk->ELookUpInventory->SetLookupText("KCL BRINE");
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", "KCL BRINE", {}));
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    };
    // Makes the list row and stops there, unlike MakeTransfer, since the dialogs that follow are
    // answered differently on the two desks. Returns the key of the new ticket.
    auto newRow = [this](TFStockDeskFrame* desk, const QString& id) {
        desk->GoToTab(desk->Tab_Orders);
        desk->BtInsertClick();
        desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
        desk->BtPostClick();
        EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_ID", id, {}));
        return FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    };

    // Received into T4.
    Session->CurrentHouseUniqueNum = 2;
    Session->DeskModeCode = "MP";
    UpdateSessionVars();
    Receive.reset(dynamic_cast<TFReceiveDesk*>(CreateDesk("MP", nullptr)));
    ASSERT_TRUE(Receive);
    Receive->show();
    const int receipt = newRow(Receive.get(), "TANK IN 1");
    ASSERT_GT(receipt, 0);
    {
        auto mud = rocky("ROCKY DRILLING FLUIDS");
        auto sales = WhenModal<TFSalesType>([](TFSalesType& d) {
            d.CheckListBoxClickCheck(1);
            d.BtAcceptClick();
        });
        Receive->DBGridOrdersDblClick();
    }
    ASSERT_EQ(Receive->PageControl->ActivePage(), Receive->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    {
        auto supplier = WhenModal<TFCustomers>([](TFCustomers& p) {
            DM->ThinCustomers.First();
            p.DBGridDblClick();
        });
        // Going to the suppliers tab is itself what opens the picker, so the watcher is armed
        // before the change of tab.
        Receive->GoToTab(Receive->Tab_Suppliers);
    }
    Receive->GoToTab(Receive->Tab_Products);
    addLine(Receive.get(), "30");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Scalar(QString("SELECT TANK_UNIQUENUM || ' ' || TRIM(TANK_NAME) || ' ' || CAST(DEBITALLOCATED AS INTEGER) FROM "
                             "TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(receipt)),
              QString("%1 T4 30").arg(TankT4))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(contains(), tankBefore) << "a prepared receipt fills nothing";
    Receive->GoToTab(Receive->Tab_Ticket);
    Dialog(Dir.filePath("tank-in.pdf"));
    // Printing a receipt first asks what kind of print is wanted. Two watchers are therefore armed
    // before the click, one for that question and one for the preview after it.
    auto received = WhenModal<TFReceivePrintType>([](TFReceivePrintType& d) {
        d.CheckListBoxClickCheck(0);
        d.BtAcceptClick();
    });
    PressPrint(Receive->ppDTReport);
    Receive->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(Scalar(QString("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(receipt)), "MRT")
        << BoxTexts().join(" / ").toStdString();
    // The stock row and the tank must rise by the same 30. A receipt that changed only one of them
    // would leave the tank's contents and the stock on hand apart.
    EXPECT_EQ(Inv(KclBrine), Moved(stockBefore, 30, 0, 0));
    EXPECT_DOUBLE_EQ(contains().toDouble(), tankBefore.toDouble() + 30);
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName));
    EXPECT_TRUE(PdfText(Session->LastReportFileName).contains("TANK T4")) << "the tank prints under its line";
    Receive.reset();

    // Sent to a customer out of T4.
    TFTransferDesk* desk = Open("SP", 2);
    ASSERT_TRUE(desk);
    const int transfer = newRow(desk, "TANK OUT 1");
    ASSERT_GT(transfer, 0);
    {
        auto mud = rocky("ROCKY DRILLING FLUIDS");
        auto sales = WhenModal<TFSalesType>([](TFSalesType& d) {
            d.CheckListBoxClickCheck(1);
            d.BtAcceptClick();
        });
        desk->DBGridOrdersDblClick();
    }
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    {
        auto customer = WhenModal<TFCustomers>([](TFCustomers& p) {
            DM->ThinCustomers.First();
            p.DBGridDblClick();
        });
        desk->BtTransToCustomerClick();
    }
    // The ticket with its customer is posted before the first line is added on the products tab.
    desk->BtPostClick();
    desk->GoToTab(desk->Tab_Products);
    addLine(desk, "12");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Scalar(QString("SELECT TANK_UNIQUENUM || ' ' || CAST(CREDITALLOCATED AS INTEGER) FROM TICKETITEMS WHERE "
                             "TICKET_UNIQUENUM = %1").arg(transfer)),
              QString("%1 12").arg(TankT4))
        << BoxTexts().join(" / ").toStdString();
    desk->BtPostClick();
    desk->GoToTab(desk->Tab_Ticket);
    PrintPickList(desk, Dir.filePath("tank-list.pdf"));
    ASSERT_EQ(TicketRow(transfer).section(' ', 0, 1), "SL P") << BoxTexts().join(" / ").toStdString();
    PrintTicket(transfer, Dir.filePath("tank-out.pdf"), 2);
    ASSERT_EQ(TicketRow(transfer).section(' ', 0, 1), "ST T") << BoxTexts().join(" / ").toStdString();
    // Both figures are measured from before the receipt: 30 in and 12 out leave 18 more than at
    // the start. The transit figure must be unchanged, because the goods went to a customer.
    EXPECT_EQ(Inv(KclBrine), Moved(stockBefore, 30 - 12, 0, 0));
    EXPECT_DOUBLE_EQ(contains().toDouble(), tankBefore.toDouble() + 30 - 12);
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName));
    EXPECT_TRUE(PdfText(Session->LastReportFileName).contains("TANK T4")) << "the tank prints under its line";
    pick.stop();
}

// A transfer to a customer: the customer's key twice, the shipping warehouse as the
// destination warehouse; posted, the stock leaves the warehouse and is nowhere in transit,
// and no warehouse receives it.
TEST_F(TransferDeskTest, ATransferToACustomerTakesStockOffHandWithNothingInTransit)
{
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int key = MakeTransfer(desk, "TRANSFER 2", 1);
    ASSERT_GT(key, 0);
    // Visibility is asked relative to the desk, so the answer depends on what the desk has shown
    // or hidden and not on whether its window is visible on screen.
    EXPECT_TRUE(desk->GCustTransTo->isVisibleTo(desk));
    EXPECT_FALSE(desk->GWarehouseTransTo->isVisibleTo(desk));
    auto pick = WhenModal<TFCustomers>([](TFCustomers& p) {
        DM->ThinCustomers.First();
        p.DBGridDblClick();
    });
    desk->BtTransToCustomerClick();
    desk->BtPostClick();
    const QString cust = Scalar(QString("SELECT CUST_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key));
    ASSERT_GT(cust.toInt(), 0);
    // The expected text is the shipping warehouse 1 followed by the customer's key, which is also
    // the value of CUST_UNIQUENUM read just before.
    EXPECT_EQ(Scalar(QString("SELECT DEST_HOUSE_UNIQUENUM || ' ' || DEST_MUD_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                         .arg(key)),
              "1 " + cust);
    desk->GoToTab(desk->Tab_Products);
    desk->InventoryOwnerText = "%%";
    // Stock row 103, the soda ash of the line added next, read while nothing is allocated to this
    // transfer.
    const QString before = Inv(103);
    AddLine(desk, "SODA ASH", "NORTHERN MUD LTD", "6");
    desk->BtPostClick();
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("cust-list.pdf"));
    PressPrint(desk->ppPLReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(TicketRow(key).section(' ', 0, 1), "SL P") << BoxTexts().join(" / ").toStdString();
    desk = Open("SL");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    Dialog(Dir.filePath("cust-ticket.pdf"));
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "ST T") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Inv(103), Moved(before, -6, 0, 0));
    // No receiving ticket may exist: with no warehouse at the other end, nobody could ever receive
    // it and clear it.
    EXPECT_EQ(Received(key), "0");
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName));
    const QString text = PdfText(Session->LastReportFileName);
    const QString custName = Scalar("SELECT MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = " + cust);
    EXPECT_TRUE(text.contains(custName)) << text.toStdString();
    // The lists name the customer as the destination.
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    EXPECT_EQ(desk->ThinOrders.FieldByName("DEST_HOUSE_NAME")->DisplayText(), custName);
}

// What a clerk may meet that must store nothing wrong, each case against the server.
TEST_F(TransferDeskTest, BadDestinationsQuantitiesAndPalletProposalsStoreNothingWrong)
{
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int key = MakeTransfer(desk, "TRANSFER 3", 0);
    ASSERT_GT(key, 0);
    // Destination key and name in one text. An empty name shows as "-", so "0 -" means that both
    // are gone and a name left behind without its key would be noticed.
    const auto dest = [&] {
        return Scalar(QString("SELECT DEST_HOUSE_UNIQUENUM || ' ' || COALESCE(HOUSE_DEST_NAME, '-') FROM TICKETS WHERE "
                              "TICKET_UNIQUENUM = %1").arg(key));
    };
    // A warehouse not linked to the mud company: refused, nothing stored.
    size_t boxes = Boxes->Calls().size();
    // The link is deleted while the picker is open and already lists house 2. The clerk can still
    // choose it, so the refusal has to come from a check made after the choice. The link is
    // inserted again below for the following cases.
    PickWarehouse(desk, 2, [this] {
        AsOwner("DELETE FROM MUDCOMPANY_WAREHOUSES WHERE MUD_UNIQUENUM = 10 AND HOUSE_UNIQUENUM = 2");
    });
    EXPECT_TRUE(BoxTexts().contains("Destination Warehouse not assigned to NORTHERN MUD LTD")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(dest(), "0 -");
    AsOwner("INSERT INTO MUDCOMPANY_WAREHOUSES (MUD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_NAME, HOUSE_NAME) VALUES (10, 2, "
                     "'NORTHERN MUD LTD', 'GRANDE PRAIRIE TANK FARM')");
    PickWarehouse(desk, 2);
    EXPECT_EQ(dest(), "2 GRANDE PRAIRIE TANK FARM");
    // The same destination again: no lookup, no message.
    boxes = Boxes->Calls().size();
    PickWarehouse(desk, 2);
    EXPECT_EQ(Boxes->Calls().size(), boxes);
    // The shipping warehouse: the destination goes, names and key, and the print refuses.
    PickWarehouse(desk, 1);
    EXPECT_EQ(dest(), "0 -");
    EXPECT_EQ(desk->BtTransToWarehouse->Caption(), "Warehouse");

    desk->GoToTab(desk->Tab_Products);
    desk->InventoryOwnerText = "%%";
    const auto lines = [&] {
        return Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)).toInt();
    };
    // A quantity below 0: shown as 0, no line.
    Session->LookupRequested = true;
    desk->ELookUpInventory->SetLookupText("LIME");
    ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", "LIME", {}));
    desk->DBGridInventoryDblClick();
    // The negative quantity is entered by the same steps as a good one. It must be turned into 0
    // and store no line, as a line below 0 would move stock the wrong way.
    desk->Eqty->setText("-5");
    desk->EqtyKeyPress();
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(desk->Eqty->FloatValue(), 0.0);

    // Pallet proposals after the last line: (quantity + per pallet - 1) div per pallet.
    const struct {
        const char* product;
        const char* qty;
        double proposed;
    } cases[] = {
        {"CAUSTIC SODA", "95", 3},  // 40 a pallet
        {"PALLET", "2", 0},         // a pallet line itself says nothing of pallets
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        AddLine(desk, c.product, "NORTHERN MUD LTD", c.qty);
        // Set to 0 before the pallet row is chosen, so that a figure left from the line just added
        // cannot pass for a proposal. It is set to 0 again after the check, so no proposed
        // quantity is carried into the next case.
        desk->Eqty->SetFloatValue(0);
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText("PALLET");
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", "PALLET", {}));
        desk->DBGridInventoryDblClick();
        EXPECT_EQ(desk->Eqty->FloatValue(), c.proposed);
        desk->Eqty->SetFloatValue(0);
    }
    EXPECT_TRUE(desk->BTAddPallets->isHidden()) << "the last line is a pallet line";

    // The print refuses a warehouse transfer without a destination.
    desk->BtPostClick();
    desk->GoToTab(desk->Tab_Ticket);
    // The refusal must come before any number is used, so the counter is compared as well as the
    // ticket's type and flag.
    const int job = JobNo();
    desk->BtPrintClick();
    EXPECT_TRUE(BoxTexts().contains("Destination Warehouse Missing")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "SP F");
    EXPECT_EQ(JobNo(), job);

    // Revert without a row.
    desk->GoToTab(desk->Tab_DT);
    // Closing the dataset leaves the tab without a current row. Revert must then answer with its
    // message and not try to read a ticket key.
    desk->ThinOrders.Close();
    desk->BtRevertClick();
    EXPECT_TRUE(BoxTexts().contains("No Tickets present to Revert"));
}

// Two lines of one bought-as product, owner, tank and unit weight at a warehouse that
// sorts its ticket products: the newer goes with the message.
TEST_F(TransferDeskTest, ASortingWarehouseRefusesASecondLineOfTheSameProduct)
{
    // The option is set in the warehouse row and in the session's flags alike, so the desk meets
    // the same setting from whichever of the two it reads.
    AsOwner("UPDATE WAREHOUSES SET SORTTICKETPRODUCTS = 'T' WHERE HOUSE_UNIQUENUM = 1");
    Session->WarehouseOptionFlags.SortTicketProducts = true;
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int key = MakeTransfer(desk, "TRANSFER 4", 0);
    desk->GoToTab(desk->Tab_Products);
    desk->InventoryOwnerText = "%%";
    AddLine(desk, "LIME", "NORTHERN MUD LTD", "3");
    AddLine(desk, "LIME", "NORTHERN MUD LTD", "4");
    // %f writes six decimals, so the message is expected to hold "25.000000" as the weight.
    EXPECT_TRUE(BoxTexts().contains(QString::asprintf("Product: LIME Weight: %f already present,\rModify the selected QTY.", 25.0)))
        << BoxTexts().join(" / ").toStdString();
    // The first line keeps its 3. The second is neither stored beside it nor added to it, which
    // would have shown as 7.
    EXPECT_EQ(Rows(QString("SELECT CAST(CREDITALLOCATED AS INTEGER) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              QStringList({"3"}));
}

// More owners than any fixed menu holds: every one is offered.
TEST_F(TransferDeskTest, TheOwnerMenuOffersEveryOwner)
{
    // An owner takes three rows: the company, its link to mud company 10 and some stock at
    // warehouse 1. The number is padded to three digits, so i = 7 gives "OWNER 007", and the
    // separate key ranges for companies and products keep the rows distinct.
    for (int i = 0; i < 105; ++i) {
        const int mud = 7000 + i;
        AsOwner(QString("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS) VALUES (%1, 'OWNER %2', 'T')")
                             .arg(mud)
                             .arg(i, 3, 10, QChar('0')));
        AsOwner(QString("INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER, "
                                 "DATE_START) VALUES (10, %1, 'OWNER %2', 2, '2024-01-01')")
                             .arg(mud)
                             .arg(i, 3, 10, QChar('0')));
        AsOwner(QString("INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, "
                                 "PROD_NAME, PROD_STATUS, UNITWEIGHT, QTY_ONHAND) VALUES (%1, 1, %2, 'OWNER %3', 'I', "
                                 "'BARITE', 'T', 40, 1)")
                             .arg(80000 + i)
                             .arg(mud)
                             .arg(i, 3, 10, QChar('0')));
    }
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    // No transfer is opened in this test, so nothing has chosen a mud company. It is set by hand
    // before the menu is filled for it.
    Session->CurrentMudUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    desk->PopUpOthersFill();
    // At least 105 and not exactly, because the demo data may add owners of its own.
    EXPECT_GE(desk->PopupOthers->Count(), 105);
    EXPECT_FALSE(desk->BtOthers->isHidden());
}

// Post once: a cancelled print dialog after the pick list posted, a revert and a second
// pick list keep one job number and one truck ticket; a preview-only user sees the
// ticket marked "PREVIEW" and nothing is numbered or posted.
TEST_F(TransferDeskTest, APickListKeepsItsJobNumberAndTruckTicketThroughRevertsAndReprints)
{
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int key = MakeReady(desk, "TRANSFER 5");
    ASSERT_GT(key, 0);
    // Marks the transfer as needing a truck ticket. This is done before the first pick list, so
    // that both lists have the chance to make one and the count can show that only one was made.
    AsOwner(QString("UPDATE TICKETS SET TT = 'T' WHERE TICKET_UNIQUENUM = %1").arg(key));
    const int job = JobNo();
    const QString own = Inv(100);
    PrintPickList(desk, QString());  // the dialog cancelled after the preview posted
    const QString id = "S/L" + QString::asprintf("%6.6d", job + 1);
    EXPECT_EQ(TicketRow(key), "SL P " + id + " 0") << BoxTexts().join(" / ").toStdString();
    const auto trucks = [&] {
        return Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE REF_TICKET_UNIQUENUM = %1 AND TICKET_TYPE STARTING WITH 'T'")
                          .arg(key));
    };

    desk = Open("SL");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    Boxes->SetAnswer("Yes");
    desk->BtRevertClick();
    Boxes->SetAnswer(QString());
    // The posted flag P and the id with its job number survive the revert. The second pick list
    // can thus keep that number instead of taking a new one from the counter.
    EXPECT_EQ(TicketRow(key), "SP P " + id + " 0") << "only the type goes back";
    EXPECT_EQ(Inv(100), own) << "the allocation goes with the list";
    desk = Open("SP");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    PrintPickList(desk, Dir.filePath("second-list.pdf"));
    EXPECT_EQ(TicketRow(key), "SL P " + id + " 0") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(JobNo(), job + 1) << "one job number";
    // 3 and not 6: the revert gave back the first allocation, and the second list made it anew.
    EXPECT_EQ(Inv(100), Moved(own, 0, 3, 0));
    EXPECT_EQ(trucks(), "1") << "one truck ticket";
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName));
    EXPECT_TRUE(PdfText(Session->LastReportFileName).contains(id));

    // A preview-only user: the pick list's ticket with "PREVIEW", nothing posted.
    const int numbered = Numbered();
    desk = Open("SL");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    // The right is granted after the desk was opened, so PageControlChange is called by hand to
    // make the desk set its buttons again.
    Session->RightsBlock.SetCanPreviewTickets(true);
    desk->PageControlChange();
    EXPECT_TRUE(desk->BtPost->isHidden() && desk->BtDelete->isHidden() && desk->BtCancel->isHidden());
    QString previewText;
    // PressPrint is not used here because nothing may be pressed. This watcher looks at the
    // report's component while the preview is open and then closes the preview.
    Previews = std::make_unique<QTimer>();
    QTimer* t = Previews.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, d = desk, &previewText] {
        TppPreview* p = TppPreview::ForReport(&d->ppDTReport);
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
        t->stop();
        Shot(p->Form(), "transfer-preview-only");
        previewText = d->ppDTReport.FindComponent("ppPreview") && d->ppDTReport.FindComponent("ppPreview")->Visible
                          ? QStringLiteral("PREVIEW")
                          : QString();
        p->Form()->close();
    });
    t->start();
    desk->DBGridOrdersDblClick();
    QCoreApplication::processEvents();
    // Withdrawn before the checks, so the session is already back to its usual rights whatever the
    // expectations below find.
    Session->RightsBlock.SetCanPreviewTickets(false);
    EXPECT_EQ(previewText, "PREVIEW");
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_DT) << "no editing tab";
    EXPECT_EQ(TicketRow(key), "SL P " + id + " 0");
    EXPECT_EQ(Numbered(), numbered);
    EXPECT_EQ(Received(key), "0");
}

// The server killed at each step of both routines, restarted, and the transfer printed
// again: one job number, posted once with one number, one ML at the destination.
TEST_F(TransferDeskTest, AServerKilledAtAnyPostingStepLeavesOneOutcomeAfterThePrintAgain)
{
    // The names are those the desk passes to OnStep. The first two belong to the pick list's
    // routine and the other five to the ticket's, which decides below what has to be prepared and
    // which report is printed.
    const char* const steps[] = {"job number", "listed", "numbered", "number stored", "weight stored", "final post",
                                 "transfer post"};
    int n = 0;
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        const bool onList = QString(step) == "job number" || QString(step) == "listed";
        TFTransferDesk* desk = Open("SP");
        ASSERT_TRUE(desk);
        // Stock, counters and the number of numbered tickets are read again in every round,
        // because the round before ended with a transfer that was really posted.
        const QString own = Inv(100);
        const int job = JobNo(), destJob = JobNo(2), numbered = Numbered();
        const int key = MakeReady(desk, QString("TRANSFER K%1").arg(++n));
        ASSERT_GT(key, 0);
        // For a step of the ticket's routine the pick list is printed first with the server
        // running, and the transfer is then opened on its check page.
        if (!onList) {
            PrintPickList(desk, Dir.filePath(QString("k%1-list.pdf").arg(n)));
            ASSERT_EQ(TicketRow(key).left(4), "SL P") << BoxTexts().join(" / ").toStdString();
            ASSERT_TRUE(desk->ThinOrders.Active());
            desk = Open("SL");
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
            desk->DBGridOrdersDblClick();
        }
        bool killed = false;
        // The hook is called as the desk reaches each step. It kills the server at the wanted one,
        // and the flag keeps it to a single kill and proves that the step was reached. The step's
        // name is captured by value.
        desk->OnStep = [&killed, at = QString::fromLatin1(step)](const QString& s) {
            if (s == at && !killed) {
                killed = true;
                Server().Kill();
            }
        };
        const QString pdf = Dir.filePath(QString("kill-%1.pdf").arg(n));
        Dialog(pdf);
        PressPrint(onList ? desk->ppPLReport : desk->ppDTReport);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        // Cleared before the rest of the round, since the hook refers to the local flag and the
        // later prints must run undisturbed.
        desk->OnStep = nullptr;
        ASSERT_TRUE(killed) << BoxTexts().join(" / ").toStdString();
        // Paper must not exist for a transfer that was not posted, so the file may appear only
        // after the posting has gone through.
        EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
        Transfer.reset();
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        Socket->Close();
        bool verified = false;
        LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        UpdateSessionVars();
        // The lock taken by the lost session is still in the table. It is removed here so that the
        // transfer can be opened again at once.
        AsOwner(QString("DELETE FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = %1").arg(key));
        // A stop inside the pick list's routine leaves the transfer as typed, "SP F"; a stop
        // inside the ticket's leaves the listed "SL P". The first four characters are compared, as
        // the rest depends on the id.
        EXPECT_EQ(TicketRow(key).left(4), onList ? "SP F" : "SL P") << "the routine left nothing half";
        EXPECT_EQ(Received(key), "0");
        EXPECT_EQ(Numbered(), numbered);

        // After a stop in the list's routine the pick list has to be printed first, since the
        // ticket can be printed only from a listed transfer. In the other rounds the list is
        // already there.
        if (onList) {
            desk = Open("SP");
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
            desk->DBGridOrdersDblClick();
            PrintPickList(desk, Dir.filePath(QString("k%1-list.pdf").arg(n)));
        }
        PrintTicket(key, pdf);
        EXPECT_EQ(TicketRow(key).left(4), "ST T") << BoxTexts().join(" / ").toStdString();
        // The pick list took one job number, before or after the restart. A number used up by the
        // interrupted attempt would show here as job + 2.
        EXPECT_EQ(JobNo(), job + 1) << "one job number";
        EXPECT_EQ(Numbered(), numbered + 1) << "one number";
        EXPECT_EQ(Received(key), "1");
        EXPECT_EQ(JobNo(2), destJob + 1);
        EXPECT_EQ(Inv(100), Moved(own, -3, 0, 3));
    }
}

// The menu's three transfer buttons open the transfer desk on their stage's tab.
TEST_F(TransferDeskTest, TheMenusTransferButtonsOpenTheDeskOnTheirTabs)
{
    // The three layers are registered first, so that the menu finds the dialogs and desks it opens
    // by itself in this test.
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    // Locate moves the dataset, and the grid's handler for a changed row is then called directly,
    // so that the menu knows the warehouse before it is opened by the double click.
    menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    QCoreApplication::processEvents();
    struct StageButton {
        TColorSpeedButton* Button;
        const char* Tab;
    };
    for (const StageButton b : {StageButton{menu->BtSTPL, "Tab_Orders"}, StageButton{menu->BtSTDT, "Tab_DT"},
                                StageButton{menu->BtSTREP, "Tab_Reprint"}}) {
        QString tab;
        // The desk opened by a button is modal, so Click returns after the watcher has read the
        // active tab and closed the desk. If no desk opens, tab stays empty and the comparison
        // fails.
        auto close = WhenModal<TFTransferDesk>([&tab](TFTransferDesk& desk) {
            tab = desk.PageControl->ActivePage()->objectName();
            Shot(&desk, "transfer-from-menu-" + tab);
            desk.close();
        });
        b.Button->Click();
        EXPECT_EQ(tab, b.Tab) << b.Button->objectName().toStdString();
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
    // The creator is a global set up by the registration. It is cleared once the menu is gone, so
    // that it does not carry over into later tests.
    SetWarehousesMenuDeskCreator(nullptr);

    // The reprint tab's right-click entries of the transfer desk.
    TFTransferDesk* desk = Open("ST");
    ASSERT_TRUE(desk);
    QStringList entries;
    for (int i = 0; i < desk->ReprintPopupMenu->Count(); ++i) entries << desk->ReprintPopupMenu->Items(i)->Caption();
    for (const char* e : {"Email Selected Tickets", "Email or Print MSDS Sheets", "Dup Ticket as a New Ticket"})
        EXPECT_TRUE(entries.contains(e)) << e << " in " << entries.join(" / ").toStdString();
    // the updates need Sub Admin or Correct Posted Ticket Dates, which the demo's lower kinds lack
    const bool updates = RoadKind() == TRoadKind::Superuser;
    for (const char* e : {"Update Posted Purchase Order", "Update Posted Carrier", "Update Posted Date",
                          "Update Posted Delivery Date"})
        EXPECT_EQ(entries.contains(e), updates) << e << " in " << entries.join(" / ").toStdString();
}

// A new row of the list takes a fresh key even after a transfer was opened; a mud company
// picker closed without a choice makes nothing and says nothing.
TEST_F(TransferDeskTest, NewRowsTakeFreshKeysAndAClosedPickerMakesNothing)
{
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int first = MakeTransfer(desk, "TRANSFER 6", 0);
    ASSERT_GT(first, 0);
    desk->GoToTab(desk->Tab_Orders);
    desk->BtInsertClick();
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("TRANSFER 7");
    desk->BtPostClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_ID", "TRANSFER 7", {}));
    const int second = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    // The count of message boxes is taken just before the picker is closed without a choice, so
    // that any message caused by it would be noticed.
    const size_t boxes = Boxes->Calls().size();
    auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) { p.close(); });
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(Boxes->Calls().size(), boxes) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = %1 AND MUD_UNIQUENUM > 0").arg(second)), "0");
}

// The pick list's and the ticket's footers follow the warehouse: the US DOT statement only
// where the warehouse adds it and is not a Canutec warehouse, the emergency memo's
// "Drive Safely" or Canutec lines otherwise, and at a manufacture plant the release row,
// the "Prepaid" box and the tarp notice above the rest.
TEST_F(TransferDeskTest, TheFootersFollowTheWarehousesStatementsAndThePlantRow)
{
    struct Case {
        const char* Name;
        const char* Canutec;
        const char* Dot;
        bool Plant;
        // Texts that must be in the print and texts that must not. Checking both sides shows that
        // one footer replaced another instead of being printed beside it.
        QStringList Shown, Hidden;
    };
    const QString dot = "DOT CERTIFIED MATERIALS PROPERLY CLASSIFIED";
    const QString tarp = "ALL FLATBEDS MUST BE TARPED TO THE DECK";
    const Case cases[] = {
        {"plain", "F", "F", false, {"Drive Safely"}, {dot, "CANUTEC LINE", "Release No", tarp}},
        {"us dot", "F", "T", false, {dot}, {"Drive Safely", "CANUTEC LINE", "Release No"}},
        {"canutec before dot", "T", "T", false, {"CANUTEC LINE ONE", "CANUTEC LINE TWO"}, {dot, "Drive Safely"}},
        {"plant with dot", "F", "T", true, {dot, "Release No : REL-77", "Prepaid", tarp}, {"Drive Safely"}},
    };
    UsaDotStatement1 = dot;
    CanutecStatement1 = "CANUTEC LINE ONE";
    CanutecStatement2 = "CANUTEC LINE TWO";
    // The statements and flags are shared beyond this test. The guard clears them on every way
    // out, including the early return of a failed assertion.
    auto restore = qScopeGuard([this] {
        UsaDotStatement1.clear();
        CanutecStatement1.clear();
        CanutecStatement2.clear();
        Session->WarehouseOptionFlags.ManufacturePlant = Session->WarehouseOptionFlags.ShowFlatbedStrapped = false;
    });
    AsOwner("UPDATE MUDCOMPANIES SET TEL_FOR_EMERGENCY = 'F' WHERE MUD_UNIQUENUM = 10");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AsOwner(QString("UPDATE WAREHOUSES SET CANUTEC = '%1', ADD_USA_DOT_STATEMENT = '%2' WHERE HOUSE_UNIQUENUM = 1")
                             .arg(c.Canutec, c.Dot));
        // The options were changed directly in the database, so the warehouse dataset is opened
        // again and put on house 1 before the desk is made; the old copy would still hold the
        // settings of the previous case.
        ASSERT_TRUE(ThinOpen(&Dm->ThinWarehouses, {Session->UserUniqueNum, "%"}));
        ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
        Session->WarehouseOptionFlags.ManufacturePlant = Session->WarehouseOptionFlags.ShowFlatbedStrapped = c.Plant;
        TFTransferDesk* desk = Open("SP");
        ASSERT_TRUE(desk);
        const int key = MakeReady(desk, QString("FOOTER %1").arg(++n));
        ASSERT_GT(key, 0);
        AsOwner(
            QString("UPDATE TICKETS SET MANUFACTURE_RELEASENO = 'REL-77' WHERE TICKET_UNIQUENUM = %1").arg(key));
        const QString list = Dir.filePath(QString("footer-list-%1.pdf").arg(n));
        PrintPickList(desk, list);
        ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
        QStringList texts{PdfText(Session->LastReportFileName).simplified()};
        // At the plant the ticket is checked as well, which posts this transfer. The other cases
        // stop at the pick list.
        if (c.Plant) {  // the ticket too, posted as it prints
            const QString ticket = Dir.filePath("footer-ticket.pdf");
            PrintTicket(key, ticket);
            ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
            texts << PdfText(Session->LastReportFileName).simplified();
        }
        for (const QString& text : texts) {
            for (const QString& t : c.Shown) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
            for (const QString& t : c.Hidden) EXPECT_FALSE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        }
    }
}

// At the program's usual zoom the check page is laid out while hidden; its one-column
// "Qty Sent" grid must still fit its column to the width it shows at, or the quantities,
// right-aligned, stand past its edge where no one sees them; and the lines beside it keep
// their scroll bars and their narrow columns readable.
TEST_F(TransferDeskTest, TheCheckPagesQuantitiesShowAtTheUsualZoom)
{
    // The zoom is a global. The old value is put back by the guard, and the new one is set before
    // the desk is opened, since the layout under test is made from it.
    const int zoom = ScreenZoom;
    const auto restore = qScopeGuard([zoom] { ScreenZoom = zoom; });
    ScreenZoom = 110;
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int key = MakeReady(desk, "TRANSFER 9");
    PrintPickList(desk, QString());
    desk = Open("SL");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    QCoreApplication::processEvents();
    TwwDBGrid* sent = desk->DBGridDTCheck;
    ASSERT_TRUE(sent->isVisible());
    // With a single column, the right-aligned quantities are in sight only if the column ends
    // where the visible part of the grid ends.
    EXPECT_EQ(sent->columnWidth(0), sent->viewport()->width());
    // The lines beside it scroll rather than squeeze a column below its set width.
    TwwDBGrid* lines = desk->DBGridDTCheckRO;
    EXPECT_NE(lines->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(lines->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A column may be wider than its set number of characters but not narrower. The set width is
    // converted to pixels by the grid itself, so the check holds at the zoom in force.
    for (int i = 0; i < int(lines->Columns().size()); ++i)
        EXPECT_GE(lines->columnWidth(i), lines->CharsToPixels(lines->Columns()[size_t(i)].Width))
            << lines->Columns()[size_t(i)].FieldName.toStdString();
}

// S/T Check takes products as Edit Products does, from the mud company's own stock: a
// quantity follows only a chosen product and the line is that product.
TEST_F(TransferDeskTest, TheCheckTabTakesOnlyAChosenProduct)
{
    TFTransferDesk* desk = Open("SP");
    ASSERT_TRUE(desk);
    const int key = MakeReady(desk, "TRANSFER 12");
    PrintPickList(desk, QString());
    desk = Open("SL");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    // The lookup panel is one widget that moves between the products tab and the check tab. Its
    // parent tells where it is now, and the check after the return to Edit Products relies on the
    // same fact.
    EXPECT_TRUE(desk->Tab_DTCheck->isAncestorOf(desk->DBGridInventoryCheck));
    EXPECT_TRUE(desk->Tab_DTCheck->isAncestorOf(desk->PLookup));
    EXPECT_EQ(desk->InventoryOwnerText, QString::number(Session->CurrentMudUniqueNum));
    // The shared helper does the typing on the check tab and is given a way to read the stored
    // lines, product and owner in entry order, so that it can compare them around each attempt.
    TypeOnCheckTab(desk, desk->ELookUpInventory, desk->Eqty, desk->DBGridInventoryCheck, Session->CurrentMudName, [&] {
        return Rows(QString("SELECT PROD_UNIQUENUM, MUD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 "
                            "ORDER BY TICKET_ENTRYNO")
                        .arg(key));
    });
    Shot(desk, "transfer-st-check");
    // Back on the line tab the lookup is there again.
    desk->GoToTab(desk->Tab_Products);
    if (desk->PageControl->ActivePage() == desk->Tab_Products) EXPECT_TRUE(desk->Tab_Products->isAncestorOf(desk->PLookup));

    // The transfer ships with the lines shown: each line's product leaves its allocation
    // and goes in transit by the quantity sent, the chosen one among them.
    desk->GoToTab(desk->Tab_DTCheck);
    // What is expected of one product: the allocation to be released, the quantity to be sent and
    // its stock before the posting.
    struct TShown {
        int Prod;
        double Allocated, Sent;
        QString Before;
    };
    std::vector<TShown> shown;
    // Summed by product, because the stock row is one for a product however many lines name it.
    // Two lines of 3 and 4 would have to move 7 together.
    for (const QString& r : Rows(QString("SELECT PROD_UNIQUENUM, SUM(CREDITALLOCATED), SUM(CREDITQUANTITY) FROM TICKETITEMS "
                                         "WHERE TICKET_UNIQUENUM = %1 GROUP BY PROD_UNIQUENUM")
                                     .arg(key))) {
        const QStringList c = r.split('|');
        shown.push_back({c[0].toInt(), c[1].toDouble(), c[2].toDouble(), Inv(c[0].toInt())});
    }
    // The barite of MakeReady and the one product chosen on the check tab. Another number would
    // mean that a line was refused or an unwanted one was stored.
    ASSERT_EQ(shown.size(), 2u);
    // The file dialog is answered as cancelled. The ticket is posted by the press in the preview
    // all the same, so no PDF is needed for the stock checks.
    Dialog(QString());
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TicketRow(key).startsWith("ST T ")) << TicketRow(key).toStdString() << " " << BoxTexts().join(" / ").toStdString();
    // The quantity sent leaves the hand and enters transit, while the allocation falls by what was
    // allocated. The two figures are kept apart because the check page lets them differ.
    for (const TShown& l : shown) EXPECT_EQ(Inv(l.Prod), Moved(l.Before, -l.Sent, -l.Allocated, l.Sent)) << l.Prod;
}

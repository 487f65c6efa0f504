// Not a check: pictures of the ticket side windows, the ticket option dialogs and the
// warehouse picker, for a person to look at.  Run by hand:
//   QVN_SHOTS=/tmp/shots test_masterdata --gtest_also_run_disabled_tests \
//     --gtest_filter='*TicketDialogsGallery*'

#include "TicketChains.h"

#include "masterdata/Comments.h"
#include "masterdata/Rentals.h"
#include "masterdata/ShowDeleted.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/ShowWarehouseTrans.h"
#include "masterdata/TicketDialogs.h"
#include "masterdata/Warehouses.h"
#include "platform/ui/CheckListBox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Renders the ticket side windows, the option dialogs and the warehouse picker, and saves each as
// a PNG without checking anything. The one test gives each window its own block, which fills it,
// shows it and hands it to Shoot, where pending events run before the picture is taken. The later
// blocks need real tickets, so rows are inserted, voided or deleted in the database before the
// dataset that lists them is opened. GoogleTest skips the test unless disabled tests are asked
// for.
class TicketDialogsGalleryTest : public TicketChainTest {
protected:
    static void Shoot(QWidget* w, const QString& name)
    {
        // Ten rounds with a pause of 10 ms give queued layout and paint events at least 100 ms to
        // run; a grab straight after show() could catch a half-built window.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        const QString dir = qEnvironmentVariable("QVN_SHOTS", QStringLiteral("/tmp/shots"));
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(name + ".png"));
    }
};

TEST_F(TicketDialogsGalleryTest, DISABLED_Windows)
{
    Session->CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
    {
        TFSalesType d;
        d.MudCompany->setText(Session->CurrentMudName);
        for (const char* s : {"Mud Company\tM", "Customer\tC", "Third Party\tT"}) d.CheckListBox->AddItem(QLatin1String(s));
        d.show();
        d.CheckListBoxClickCheck(1);
        Shoot(&d, "salestype");
    }
    {
        TFReceivePrintType d;
        d.MudCompany->setText(Session->CurrentMudName);
        d.show();
        Shoot(&d, "receiveprinttype");
    }
    {
        TFProductionPrintType d;
        d.MudCompany->setText(Session->CurrentMudName);
        d.show();
        Shoot(&d, "productionprinttype");
    }
    {
        TFComments d;
        ThinOpen(&d.ThinTicketComments, {1, QStringLiteral("DT")});
        d.show();
        d.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
        Shoot(&d, "comments");
    }
    {
        TFRentals d;
        ThinOpen(&d.ThinRentals, {1, QStringLiteral("%"), QStringLiteral("D"), QStringLiteral("%"), QStringLiteral("%")});
        d.show();
        Shoot(&d, "rentals");
    }
    {
        Session->ShipToMudFilter = QStringLiteral("%");
        Session->PickedHouseName = QStringLiteral("Warehouse");
        TFWarehouses d;
        d.show();
        Shoot(&d, "warehouses");
    }
    const int dt = MakeTicket("DT");
    const int ct = MakeTicket("CT", dt);
    // The AT refers to the CT and not to the DT, so opening the window for dt shows a chain of
    // three tickets.
    MakeTicket("AT", ct, false);
    {
        TFShowTrans w;
        w.show();
        ThinOpen(&w.ThinTrans, {dt});
        Shoot(&w, "showtrans");
        // Voided and locked: Un Void, the void date inverted, the locked rows grey.
        Exec(QStringLiteral("UPDATE TICKETS SET VOID = 'T', PROCESS_LOCK = 'T' WHERE TICKET_UNIQUENUM = %1").arg(ct));
        // Opened again with the same key, because the update went straight to the database and the
        // rows already loaded don't show it.
        ThinOpen(&w.ThinTrans, {dt});
        Shoot(&w, "showtrans_void");
    }
    {
        // MakeTicket runs first, as the argument, so the ticket exists before the DELETE that
        // names its key.
        Exec(QStringLiteral("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(MakeTicket("DT")));
        TFShowDeleted w;
        w.SetUndeleteCaption(QStringLiteral("Undelete DT Ticket"));
        w.show();
        ThinOpen(&w.ThinDeleted, {1, QStringLiteral("CH"), QStringLiteral("ND")});
        w.LUndeleted->setText(QStringLiteral("Restored CH7720099"));
        Shoot(&w, "showdeleted");
    }
    {
        MakeTicket("ST", 0, true, 2);
        MakeTicket("ST", 0, false, 2);
        TFShowWarehouseTrans w;
        w.show();
        // These values repeat what MakeTicket stores: house 1, mud company 10, destination house
        // 2, unit weight 40 and completion on 2026-11-03.
        ThinOpen(&w.ThinWarehouseTrans,
                 {1, 10, 2, QStringLiteral("BARITE"), 40.0, QStringLiteral("2026-11-03"), QStringLiteral("2026-11-03")});
        Shoot(&w, "showwarehousetrans");
    }
}

}  // namespace

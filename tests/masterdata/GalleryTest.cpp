// Not a check: shows each window of this folder on a real display and takes a picture of
// the screen, for a person to look at.  Run by hand under X:
//   DISPLAY=:21 QT_QPA_PLATFORM=xcb QVN_SHOTS=/tmp/shots test_masterdata \
//     --gtest_also_run_disabled_tests --gtest_filter='*Gallery*'

#include "MasterDataFixture.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "masterdata/MudCompanies.h"
#include "PickerDesk.h"
#include "app/DM.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class GalleryTest : public MasterDataTest {
protected:
    void Shoot(QWidget* w, const QString& name)
    {
        SetFormPosition(w, 10, 10);
        w->raise();
        w->activateWindow();
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        const QString dir = qEnvironmentVariable("QVN_SHOTS");
        QDir().mkpath(dir);
        QProcess::execute("import", {"-window", "root", QDir(dir).filePath(name + ".png")});
    }
};

TEST_F(GalleryTest, DISABLED_Windows)
{
    Session->CurrentMudName = "NORTHERN MUD LTD";
    {
        TFMudCompanies picker;
        picker.show();
        Shoot(&picker, "mudcompanies");
    }
    {
        Session->PickedCarrierName = "Carrier";
        TFCarriers carriers;
        carriers.show();
        Shoot(&carriers, "carriers");
        carriers.BTShowDeactivatedCarriersClick();
        Shoot(&carriers, "carriers_deactivated");
    }
    {
        Session->SessionCountyUniqueNum = 302;
        TFCounties counties;
        counties.setWindowTitle("Change County Info on Ticket: Ticket: NT1001 County: MCKENZIE, ND");
        counties.show();
        Shoot(&counties, "counties");
    }
    {
        AsOwner("UPDATE USERS SET LASTDATETIMEON = LOCALTIMESTAMP, AREATEL = '780', TEL = '555-0101', "
                         "CEL = '555-0199' WHERE USER_UNIQUENUM = 1001");
        // The box it shows is the program's message box: shown for real here.
        auto* box = new TFMudCo_TryToEdit(nullptr);
        box->RequiredRightsCode = 10;
        box->BlockedAction = "Create or Edit D/T Delivery Tickets ";
        const QString text = box->MessageText();
        QTimer::singleShot(400, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                QProcess::execute("import", {"-window", "root",
                                             QDir(qEnvironmentVariable("QVN_SHOTS")).filePath("trytoedit.png")});
                w->close();
            }
        });
        ShowMessageBox(text, mtInformation, mbOK);
        delete box;
    }
    {
        // The register as the menu opens it, after a lookup typed letter by letter.
        QWidget menu;
        menu.setObjectName("FWarehousesMenu");
        Session->CurrentMudUniqueNum = 10;
        UpdateSessionVars();
        TFCustomers customers(&menu);
        customers.TabPick->SetCaption("Customers");
        customers.show();
        Shoot(&customers, "customers");
        customers.ELookUp->setFocus();
        QTest::keyClicks(customers.ELookUp, "PR");
        QTest::keyClick(customers.ELookUp, Qt::Key_Return);
        Shoot(&customers, "customers_lookup");
        customers.BTShowAllOnFileClick();
        Shoot(&customers, "customers_onfile");
    }
    {
        QWidget menu;
        menu.setObjectName("FWarehousesMenu");
        const int was = ScreenZoom;
        ScreenZoom = 150;
        TFCustomers customers(&menu);
        customers.TabPick->SetCaption("Customers");
        customers.show();
        Shoot(&customers, "customers_150");
        ScreenZoom = was;
    }
    {
        // The customer picker over a desk.
        TFPickerDesk desk;
        desk.show();
        SetFormPosition(&desk, 10, 10);
        QTimer::singleShot(600, [this] {
            if (auto* w = qobject_cast<TFBase*>(QApplication::activeModalWidget())) {
                Shoot(w, "customers_picker");
                w->close();
            }
        });
        desk.BtCustomerClick();
    }
}

}  // namespace

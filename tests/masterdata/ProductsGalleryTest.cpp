// Not a check: shows the products register, its sheets, the sheets' print list, the
// e-mail address dialog and the tanks dialog on a real display and takes a picture of
// the screen each time, for a person to look at.  Run by hand under X:
//   DISPLAY=:21 QT_QPA_PLATFORM=xcb QVN_SHOTS=/tmp/shots test_masterdata \
//     --gtest_also_run_disabled_tests --gtest_filter='*ProductsGallery*'

#include "MasterDataFixture.h"
#include "app/DM.h"
#include "app/MyMessages.h"
#include "masterdata/EmailAddr.h"
#include "masterdata/MSDS.h"
#include "masterdata/MSDS_Print.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Tanks.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProductsGalleryTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        Session->CurrentMudUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
        Session->MudBuySellUniqueNum = 10;
        Session->CurrentProductType = "I";
        UpdateSessionVars();
    }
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
        // The window's own picture too, which the offscreen platform can take as well.
        w->grab().save(QDir(dir).filePath(name + "_window.png"));
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QProcess::execute("import", {"-window", "root", QDir(dir).filePath(name + ".png")});
    }
};

TEST_F(ProductsGalleryTest, DISABLED_Windows)
{
    {
        TFMudProducts products;
        products.resize(1100, 700);
        products.show();
        products.FormActivate();
        Shoot(&products, "products_by_name");
        products.DBGridThinProductsIButtonClick();
        Shoot(&products, "products_by_code");
        products.DBGridProductsTitleButtonClick();
        Shoot(&products, "products_by_bought_as");
        products.DBGridProductsTitleButtonClick();
        products.ForceLookup("CAUSTIC");
        products.DBProdBoughtName->setFocus();
        products.DBProdBoughtNameEnter();
        Shoot(&products, "products_bought_as_editor");

        // The sheets, as the register's button opens them, on the stored CAUSTIC SODA sheet.
        TFMudProducts::ShowMSDS = [this](TFMSDS& sheets) {
            sheets.resize(1000, 720);
            sheets.show();
            if (sheets.ThinMSDS.Locate("MSDS_PROD_NAME", "CAUSTIC SODA", {})) {
                sheets.DBGridMSDSRowChanged();
                sheets.BtMSDSShowClick();
            }
            Shoot(&sheets, "msds_viewer");
            sheets.CboxBtPDF_Zoom->setCurrentText("50%");
            sheets.CboxBtPDF_ZoomChange();
            Shoot(&sheets, "msds_viewer_50");
            sheets.close();
        };
        products.BTEditMSDSClick();
        TFMudProducts::ShowMSDS = nullptr;
        products.BtCloseClick();
    }
    {
        TFMSDS_Print print;
        print.CheckListMSDS->SetChecked(print.CheckListMSDS->AddItem("CAUSTIC SODA", 2501), true);
        print.CheckListMSDS->AddItem("BARITE", 0);
        print.show();
        Shoot(&print, "msds_print_list");
    }
    {
        TFEmailAddr mail(nullptr);
        mail.show();
        Shoot(&mail, "email_send");
        mail.BTEmailClick();
        Shoot(&mail, "email_addresses");
        mail.BTCancelClick();
    }
    {
        AtWarehouse(2, "GRANDE PRAIRIE TANK FARM");
        Session->DeskModeCode = "DT";
        TFTanks tanks;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!tanks.isVisible()) return;
            poll.stop();
            Shoot(&tanks, "tanks");
            // Without an empty tank the page says so in a message box, which would wait for a
            // hand that never comes: it is taken and answered.
            const TMessageBoxHook previous = SetMessageBoxHook([&](TMessageDialog& box) {
                box.show();
                Shoot(&box, "tanks_start_message");
                return box.DefaultResult();
            });
            tanks.PageControl->SetActivePage(tanks.Tab_StartATank);
            tanks.ShowPage(tanks.Tab_StartATank);
            SetMessageBoxHook(previous);
            Shoot(&tanks, "tanks_start");
            tanks.reject();
        });
        poll.start(10);
        tanks.SelectTank(12, "ROCKY DRILLING FLUIDS", "INVERT MUD", 2401, "T1", 80, 20, 125000);
    }
}

}  // namespace

// The pickers on the caller's road: a desk opens each modally and reads the session
// afterwards; a double click is a pick, the close box is none.

#include "MasterDataFixture.h"
#include "PickerDesk.h"
#include "app/DM.h"
#include "app/Utils.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Tanks.h"
#include "masterdata/PickerBase.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PickerDeskTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        mudCompanies = std::make_unique<TFMudCompanies>();
        desk = std::make_unique<TFPickerDesk>();
        desk->show();
        SetFormPosition(desk.get(), 120, 80);
    }
    void LogOff() override
    {
        desk.reset();
        mudCompanies.reset();
        MasterDataTest::LogOff();
    }
    /// Clicks a desk button; once the picker is up, `act` runs on it.
    void ClickWhilePicking(TColorSpeedButton* button, std::function<void(TFPickerBase&)> act)
    {
        bool acted = false;
        // The picker comes up inside the click; the first moment it is the modal window
        // on top and shown, it is acted on.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* picker = qobject_cast<TFPickerBase*>(QApplication::activeModalWidget());
            if (acted || !picker || !picker->isVisible()) return;
            acted = true;
            EXPECT_EQ(FormPosition(picker), QPoint(120, 80));  // over the caller
            act(*picker);
            if (picker->isVisible()) picker->close();
        });
        poll.start();
        button->Click();
        EXPECT_TRUE(acted);
    }
    static std::function<void(TFPickerBase&)> PickRow(const char* key, int value)
    {
        return [key, value](TFPickerBase& p) {
            ASSERT_TRUE(p.DSPick.DataSet()->Locate(QLatin1String(key), value, {}));
            p.DBGridDblClick();
        };
    }
    static void CloseBox(TFPickerBase& p) { p.close(); }

    std::unique_ptr<TFMudCompanies> mudCompanies;
    std::unique_ptr<TFPickerDesk> desk;
};

TEST_F(PickerDeskTest, MudCompanyPickOrNone)
{
    REQUIRE_KIND(TRoadKind::Staff, "the picker lists only the mud companies a mud-company or customer user works for; the test picks another");
    ClickWhilePicking(desk->BtMudCompany, [](TFPickerBase& p) {
        // A read-only list of everything at the warehouse, with the company's postal caption.
        for (TColorSpeedButton* b : {p.BtInsert, p.BtDelete, p.BtPost, p.BtCancel, p.BtPrint})
            EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_EQ(p.ELookUp->text(), "*");
        EXPECT_EQ(static_cast<TFMudCompanies&>(p).LPostalCode->text(), "Postal Code");
        PickRow("MUD_UNIQUENUM", 11)(p);
    });
    EXPECT_EQ(desk->MudUniqueNum, 11);
    EXPECT_EQ(desk->BtMudCompany->Caption(), "PRAIRIE FLUIDS INC");
    EXPECT_EQ(FieldInt(DM->ThinMudCompanies, "MUD_UNIQUENUM"), 11);  // the row stays current

    // An earlier pick is no pick: the close box and Escape leave the desk as it was.
    ClickWhilePicking(desk->BtMudCompany, CloseBox);
    ClickWhilePicking(desk->BtMudCompany, [](TFPickerBase& p) {
        p.PToolBar->setFocus();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        QWidget* focus = QApplication::focusWidget();
        QApplication::sendEvent(focus && focus->window() == &p ? focus : &p, &esc);
    });
    EXPECT_EQ(Session->PickedMudName, "");
    EXPECT_EQ(desk->BtMudCompany->Caption(), "PRAIRIE FLUIDS INC");
}

TEST_F(PickerDeskTest, CustomerBlockedForDTByDeskMode)
{
    Session->CurrentMudUniqueNum = 10;
    Session->CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
    UpdateSessionVars();
    if (RoadKind() != TRoadKind::Superuser) {
        // the register's block boxes are the superuser's or a partner-company user's
        AsOwner("UPDATE CUSTOMER_WAREHOUSES SET BLOCK_DT = 'T' WHERE HOUSE_UNIQUENUM = 1 AND CUST_UNIQUENUM = 22");
    } else {
        // The register, as the menu opens it, blocks DT tickets for the customer here.
        QWidget menu;
        menu.setObjectName(QStringLiteral("FWarehousesMenu"));
        TFCustomers reg(&menu);
        reg.TabPick->SetCaption(QStringLiteral("Customers"));
        reg.show();
        reg.ForceLookup(QStringLiteral("KIT CREEK RESOURCES"));
        ASSERT_EQ(FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM"), 22);
        reg.CkBlock[0]->click();
        reg.BtPostClick();
    }
    ASSERT_EQ(Rows("SELECT BLOCK_DT FROM CUSTOMER_WAREHOUSES WHERE HOUSE_UNIQUENUM = 1 AND CUST_UNIQUENUM = 22"),
              QStringList{"T"});

    // On a delivery desk the pick is refused with its reason, and the desk keeps its customer.
    Session->DeskModeCode = QStringLiteral("DP");
    TMessageBoxRecorder boxes(QStringLiteral("&Press Enter to continue"));
    ClickWhilePicking(desk->BtCustomer, PickRow("MUD_UNIQUENUM", 22));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Customer KIT CREEK RESOURCES\rhas been blocked from making DP-Tickets !");
    EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
    EXPECT_EQ(desk->CustomerUniqueNum, 0);
    EXPECT_EQ(desk->BtCustomer->Caption(), "Customer");

    // A credit desk takes the same customer.
    Session->DeskModeCode = QStringLiteral("CP");
    ClickWhilePicking(desk->BtCustomer, PickRow("MUD_UNIQUENUM", 22));
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(desk->CustomerUniqueNum, 22);
    EXPECT_EQ(desk->BtCustomer->Caption(), "KIT CREEK RESOURCES");
    EXPECT_EQ(Session->PickedCustomerCityProvince, "EDSON AB");

    // Started on the desk's customer; the close box is no pick.
    ClickWhilePicking(desk->BtCustomer, [](TFPickerBase& p) {
        EXPECT_EQ(FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM"), 22);
        p.close();
    });
    EXPECT_EQ(Session->PickedCustomerName, "");
    EXPECT_EQ(desk->CustomerUniqueNum, 22);
    EXPECT_EQ(desk->BtCustomer->Caption(), "KIT CREEK RESOURCES");
}

TEST_F(PickerDeskTest, CarrierPickOrNone)
{
    ClickWhilePicking(desk->BtCarrier, PickRow("CARRIER_UNIQUENUM", 403));
    EXPECT_EQ(desk->CarrierUniqueNum, 403);
    EXPECT_EQ(desk->BtCarrier->Caption(), "PEACE COUNTRY TRUCKING");
    // Started on the desk's carrier; closed without a pick, the desk keeps it.
    ClickWhilePicking(desk->BtCarrier, [](TFPickerBase& p) {
        EXPECT_EQ(p.ELookUp->text(), "PEACE COUNTRY TRUCKING");
        p.close();
    });
    EXPECT_EQ(desk->CarrierUniqueNum, 403);
    EXPECT_EQ(desk->BtCarrier->Caption(), "PEACE COUNTRY TRUCKING");
}

TEST_F(PickerDeskTest, CountyPickRemoveOrNone)
{
    ClickWhilePicking(desk->BtCounty, PickRow("COUNTY_UNIQUENUM", 301));
    EXPECT_EQ(desk->CountyUniqueNum, 301);
    EXPECT_EQ(desk->BtCounty->Caption(), "WILLIAMS, ND");
    ClickWhilePicking(desk->BtCounty, CloseBox);
    EXPECT_EQ(desk->CountyUniqueNum, 301);
    ClickWhilePicking(desk->BtCounty, [](TFPickerBase& p) {
        QMetaObject::invokeMethod(&p, [&p] { p.findChild<TColorSpeedButton*>("BtRemoveCountyInfo")->Click(); });
        QApplication::processEvents();
    });
    EXPECT_EQ(desk->CountyUniqueNum, 0);
    EXPECT_EQ(desk->BtCounty->Caption(), "County");
}

}  // namespace

namespace {

// The desk's line at the tank farm: a product from the register, then its tank.
class PickerDeskLineTest : public PickerDeskTest {
protected:
    void SetUp() override
    {
        PickerDeskTest::SetUp();
        AtWarehouse(2, "GRANDE PRAIRIE TANK FARM");
        Session->CurrentMudUniqueNum = 12;
        Session->CurrentMudName = "ROCKY DRILLING FLUIDS";
        Session->CurrentProductType = "I";
        Session->DeskModeCode = "DT";
        UpdateSessionVars();
        FMudProducts = new TFMudProducts();
        FTanks = new TFTanks();
    }
    void LogOff() override
    {
        delete FTanks;
        FTanks = nullptr;
        delete FMudProducts;
        FMudProducts = nullptr;
        PickerDeskTest::LogOff();
    }
    /// Clicks a desk button and runs `act` on the modal window of type T once it is up.
    template <class T>
    bool WhileUp(TColorSpeedButton* button, const std::function<void(T&)>& act)
    {
        bool acted = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (acted || !w || !w->isVisible()) return;
            acted = true;
            act(*w);
            if (w->isVisible()) w->close();
        });
        poll.start();
        button->Click();
        return acted;
    }
};

TEST_F(PickerDeskLineTest, ProductThenItsTank)
{
    // Closing the register picks nothing; the desk is back.
    EXPECT_TRUE(WhileUp<TFMudProducts>(desk->BtProduct, [&](TFMudProducts& p) {
        EXPECT_FALSE(desk->isVisible());
        p.BtCloseClick();
    }));
    EXPECT_TRUE(desk->isVisible());
    EXPECT_EQ(desk->ProductUniqueNum, 0);
    EXPECT_EQ(desk->BtProduct->Caption(), "Product");

    EXPECT_TRUE(WhileUp<TFMudProducts>(desk->BtProduct, [](TFMudProducts& p) {
        p.ForceLookup("INVERT");
        ASSERT_TRUE(DM->ThinProducts.Locate("PROD_UNIQUENUM", 130, {}));
        p.DBGridDblClick();
    }));
    EXPECT_EQ(desk->ProductUniqueNum, 130);
    EXPECT_EQ(desk->BtProduct->Caption(), "INVERT MUD");

    // The register opens on the line's product the next time; Escape keeps the line.
    EXPECT_TRUE(WhileUp<TFMudProducts>(desk->BtProduct, [](TFMudProducts& p) {
        EXPECT_EQ(FieldInt(DM->ThinProducts, "PROD_UNIQUENUM"), 130);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&p, &esc);
    }));
    EXPECT_EQ(desk->ProductUniqueNum, 130);

    // The tank holding it, with a quantity typed: the line takes tank and quantity.
    EXPECT_TRUE(WhileUp<TFTanks>(desk->BtTank, [](TFTanks& t) {
        ASSERT_TRUE(t.ThinTanks.Locate("TANK_NAME", "T1", {}));
        t.DBGridTanksDblClick();
        t.Eqty->setText("12.5");
        EXPECT_TRUE(t.BTAcceptClick());
    }));
    EXPECT_EQ(desk->TankUniqueNum, 2401);
    EXPECT_EQ(desk->TankQuantity, 125000);
    EXPECT_EQ(desk->BtTank->Caption(), "T1");

    // Cancelled: the line keeps what it had.
    EXPECT_TRUE(WhileUp<TFTanks>(desk->BtTank, [](TFTanks& t) { t.reject(); }));
    EXPECT_EQ(desk->TankUniqueNum, 2401);
    EXPECT_EQ(desk->TankQuantity, 125000);
}

}  // namespace

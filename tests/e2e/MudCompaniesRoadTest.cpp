// The mud company register and the customer register as ADMIN reaches them in the real
// client: "Maintain Mud Companies" adds a company with a logo, two warehouses with their
// ids and start numbers, a wholesaler and a customer, and copies the carriers of the first
// warehouse to the second; Post, close, open again: all there.  Then "Edit Customers"
// blocks DT tickets for a customer, and the register opened again shows the block.

#include "ClientRoad.h"

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompaniesOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QImage>

namespace {

class MudCompaniesRoad : public ClientRoad {};

const QString RoadCompany = QStringLiteral("ROAD TEST MUD CO");

/// Selects the company's warehouse row, as a click on it does.
void ClickWarehouse(TFMudCompaniesOptions& f, int house)
{
    ASSERT_TRUE(f.ThinMudCompany_Warehouses.Locate("HOUSE_UNIQUENUM", house, {}));
    f.DBGridMudCompany_WarehousesMouseDown();
}

}  // namespace

TEST_F(MudCompaniesRoad, CompanyAddedWithEverythingStaysAndACustomerStaysBlocked)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Mud Companies\" is shown to the superuser only");
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(logo));

    QStringList boxes;
    TQVN_Login login;
    const bool ran = InMenu(login, "ADMIN", [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            // every question of the road is answered Yes (the copy shows its statement as one)
            const int yes = d.ResultOf("&Yes");
            return yes != mrNone ? yes : d.DefaultResult();
        });
        const auto maintain = [&] { menu.BtMaintainMudCompanies->Click(); };
        int company = 0;

        EXPECT_TRUE(WhileModal<TFMudCompaniesOptions>(maintain, [&](TFMudCompaniesOptions& f) {
            f.BtInsertClick();
            f.ThinMudCompanies.FieldByName("MUD_NAME")->SetAsString(RoadCompany);
            f.BtPostClick();
            company = FieldInt(f.ThinMudCompanies, "MUD_UNIQUENUM");
            ASSERT_GT(company, 0);
            ASSERT_TRUE(f.LoadLogoFile(logo));
            f.BtLogoSaveClick();

            f.DBGridMudCompaniesDblClick();
            ASSERT_EQ(f.PageControl->ActivePage(), f.Tab_Warehouses);
            for (const auto& [house, id] : {std::pair{1, "RT1"}, std::pair{2, "RT2"}}) {
                ASSERT_TRUE(f.ThinWarehouses.Locate("HOUSE_UNIQUENUM", house, {}));
                f.DBGridWarehousesDblClick();
                ASSERT_TRUE(f.ThinMudCompany_Warehouses.Locate("HOUSE_UNIQUENUM", house, {}));
                f.ThinMudCompany_Warehouses.Edit();
                f.ThinMudCompany_Warehouses.FieldByName("MUD_WARE_ID")->SetAsString(QLatin1String(id));
                f.ThinMudCompany_Warehouses.Post();
            }
            f.BtPostClick();
            for (const auto& [house, start] : {std::pair{1, "1000"}, std::pair{2, "2000"}}) {
                f.ShowTab(f.Tab_Warehouses);
                ASSERT_TRUE(f.ThinMudCompany_Warehouses.Locate("HOUSE_UNIQUENUM", house, {}));
                f.DBGridMudCompany_WarehousesDblClick();
                ASSERT_EQ(f.PageControl->ActivePage(), f.Tab_TicketNo);
                f.EStartNo[0]->setText(QLatin1String(start));
                f.BtPostClick();
            }
            f.ShowTab(f.Tab_Warehouses);
            ClickWarehouse(f, 1);
            ClickWarehouse(f, 2);
            f.BtCopyCarrierClick();

            f.ShowTab(f.Tab_Wholesalers);
            ASSERT_TRUE(f.ThinWholesalers.Locate("MUD_UNIQUENUM", 40, {}));
            f.BtInsertClick();
            f.BtPostClick();
            f.ShowTab(f.Tab_Customers);
            ASSERT_TRUE(f.ThinCustomers.Locate("MUD_UNIQUENUM", 20, {}));
            f.DBGridCustomersDblClick();
            EXPECT_FALSE(f.NeedToPost());
            // closing from a list tab goes back to the companies first; WhileModal closes again
            f.close();
            EXPECT_EQ(f.PageControl->ActivePage(), f.Tab_MudCompanies);
        }));
        EXPECT_EQ(FMudCompaniesOptions, nullptr);
        EXPECT_TRUE(menu.isVisible());

        EXPECT_TRUE(WhileModal<TFMudCompaniesOptions>(maintain, [&](TFMudCompaniesOptions& f) {
            ASSERT_TRUE(f.ThinMudCompanies.Locate("MUD_UNIQUENUM", company, {}));
            EXPECT_EQ(FieldText(f.ThinMudCompanies, "MUD_NAME"), RoadCompany);
            EXPECT_GT(FieldInt(f.ThinMudCompanies, "LOGOSIZE"), 0);
            f.DBGridMudCompaniesDblClick();
            QStringList rows;
            TThinClientDataSet& wh = f.ThinMudCompany_Warehouses;
            for (wh.First(); !wh.Eof(); wh.Next())
                rows << FieldText(wh, "HOUSE_UNIQUENUM") + ":" + FieldText(wh, "MUD_WARE_ID") + ":" +
                            FieldText(wh, "DTSTARTNO");
            rows.sort();
            EXPECT_EQ(rows, (QStringList{"1:RT1:1000", "2:RT2:2000"}));
            f.ShowTab(f.Tab_Wholesalers);
            QStringList wholesalers;
            TThinClientDataSet& ws = f.ThinMudCompany_Wholesalers;
            for (ws.First(); !ws.Eof(); ws.Next())
                wholesalers << FieldText(ws, "WHOLE_UNIQUENUM") + ":" + FieldText(ws, "WHOLE_ORDER");
            EXPECT_EQ(wholesalers, (QStringList{QString::number(company) + ":1", "40:2"}));
            f.ShowTab(f.Tab_Customers);
            EXPECT_TRUE(f.ThinMudcompany_Customers.Locate("CUST_UNIQUENUM", 20, {}));
            EXPECT_TRUE(f.ThinMudcompany_Customers.Locate("CUST_UNIQUENUM", company, {}));
        }));
        const QString c = QString::number(company);
        EXPECT_EQ(Column("SELECT MUD_WARE_ID || ':' || DTSTARTNO FROM MUDCOMPANY_WAREHOUSES WHERE MUD_UNIQUENUM = " + c +
                         " ORDER BY HOUSE_UNIQUENUM"),
                  (QStringList{"RT1:1000", "RT2:2000"}));
        EXPECT_EQ(Column("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK A WHERE A.HOUSE_UNIQUENUM = 1 AND NOT EXISTS (SELECT 1 "
                         "FROM WAREHOUSE_CAR_LINK B WHERE B.HOUSE_UNIQUENUM = 2 AND B.CARRIER_UNIQUENUM = "
                         "A.CARRIER_UNIQUENUM)"),
                  QStringList{"0"});
        EXPECT_FALSE(Column("SELECT CARRIER_UNIQUENUM FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = 1").isEmpty());

        // "Edit Customers": DT tickets blocked for a customer at the current warehouse.
        const auto editCustomers = [&] {
            menu.PageControl->SetActivePage(menu.Tab_Customers);
            menu.PageControlChange();
        };
        const int house = QVN_Login().CurrentHouseUniqueNum;
        EXPECT_TRUE(WhileModal<TFCustomers>(editCustomers, [](TFCustomers& r) {
            r.ForceLookup("KIT CREEK RESOURCES");
            ASSERT_EQ(FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM"), 22);
            ASSERT_FALSE(r.CkBlock[0]->isChecked());
            r.CkBlock[0]->click();
            r.BtPostClick();
            EXPECT_FALSE(r.NeedToPost());
        }));
        EXPECT_TRUE(WhileModal<TFCustomers>(editCustomers, [](TFCustomers& r) {
            r.ForceLookup("KIT CREEK RESOURCES");
            ASSERT_EQ(FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM"), 22);
            EXPECT_TRUE(r.CkBlock[0]->isChecked());
            EXPECT_FALSE(r.CkBlock[2]->isChecked());  // C/T tickets stay open to it
        }));
        EXPECT_EQ(Column(QStringLiteral("SELECT BLOCK_DT FROM CUSTOMER_WAREHOUSES WHERE CUST_UNIQUENUM = 22 AND "
                                        "HOUSE_UNIQUENUM = %1").arg(house)),
                  QStringList{"T"});
        EXPECT_EQ(menu.PageControl->ActivePage(), menu.Tab_Warehouses);
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.contains("Update Logo?")) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes.contains("Carrier Copying Completed")) << boxes.join(" | ").toStdString();
    for (const QString& b : boxes) EXPECT_FALSE(b.contains("Missing") || b.contains("not yet")) << b.toStdString();
}

// Every register's texts fit their widgets at the zooms a clerk uses, 100 % and 110 %:
// labels, the toolbar's comment lines, buttons, read-only boxes, grid titles and values,
// on each page and in each scope a user reaches.

#include "MasterDataFixture.h"
#include "TextsFit.h"
#include "app/DM.h"
#include "app/FBase.h"
#include "masterdata/Carriers.h"
#include "masterdata/Comments.h"
#include "masterdata/Counties.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompaniesOptions.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Sites.h"
#include "masterdata/Users.h"
#include "masterdata/WarehousesOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "support/WhileModal.h"
#include "support/WidgetTextsFit.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const int Zooms[] = {100, 110};

class RegisterTextsFitTest : public MasterDataTest {
protected:
    void TearDown() override
    {
        ScreenZoom = 100;
        MasterDataTest::TearDown();
    }
    /// What the window cuts off now, each line led by where it was seen.
    static QStringList Cut(const QWidget* window, const QString& where)
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QStringList cut = WidgetTextsFit::TextsCutOff(window) + CutTexts(window) + CutCellTexts(window);
        cut.removeDuplicates();
        for (QString& c : cut) c.prepend(where + ": ");
        return cut;
    }
    /// Opens a register from the menu's button, modal over the hidden menu, and runs `look`
    /// on it once it shows; `close` ends it.
    template <class Register>
    void FromMenuButton(TColorSpeedButton* TFWarehousesMenu::*button, const std::function<void(Register&)>& look,
                        const std::function<void(Register&)>& close)
    {
        TFWarehousesMenu menu;
        menu.show();
        const bool seen = WhileModal<Register>([&] { QTest::mouseClick(menu.*button, Qt::LeftButton); },
                                               [&](Register& reg) {
                                                   look(reg);
                                                   close(reg);
                                               });
        EXPECT_TRUE(seen) << ScreenZoom;
    }
    /// Opens a register as the menu's tab does, modal over the hidden menu, and runs `look`
    /// on it once it shows; the register is closed after.
    template <class Register>
    void FromMenuTab(TTabSheet* TFWarehousesMenu::*tab, const std::function<void(Register&)>& look)
    {
        TFWarehousesMenu menu;
        menu.show();
        const bool seen = WhileModal<Register>(
            [&] {
                menu.PageControl->SetActivePage(menu.*tab);
                menu.PageControlChange();
            },
            [&](Register& reg) {
                look(reg);
                reg.BtCloseClick();
            });
        EXPECT_TRUE(seen) << (menu.*tab)->objectName().toStdString() << " at " << ScreenZoom;
    }
    static void Report(QStringList cut)
    {
        cut.removeDuplicates();
        EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join("\n").toStdString();
    }
};

TEST_F(RegisterTextsFitTest, WarehousesOnEveryPage)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Warehouses\" is shown to the superuser and to sub-admin staff only");
    QStringList cut;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        FromMenuButton<TFWarehousesOptions>(
            &TFWarehousesMenu::BtMaintainWareHouses,
            [&](TFWarehousesOptions& form) {
                // Every page: the menu took the flags from its warehouse.
                QVN_Login().WarehouseOptionFlags.Rentals = true;
                QVN_Login().WarehouseOptionFlags.TankFarm = true;
                QVN_Login().WarehouseOptionFlags.VtRequired = true;
                // The list on each warehouse: the tank farm has the longest name.
                for (const int house : {1, 2}) {
                    const QString at = QStringLiteral("%1% house %2").arg(zoom).arg(house);
                    ASSERT_TRUE(form.ThinWareHouses.Locate("HOUSE_UNIQUENUM", house, {}));
                    cut << Cut(&form, at + " Warehouses");
                    form.GridWarehousesDblClick();
                    for (TTabSheet* tab : {form.Tab_Vehicles, form.Tab_Drivers, form.Tab_Services, form.Tab_Rentals,
                                           form.Tab_Tanks, form.Tab_TicketComments, form.Tab_Disclaimer}) {
                        if (!tab->TabVisible()) continue;
                        form.PageControl->SetActivePage(tab);
                        form.PageControlChange();
                        cut << Cut(&form, at + " " + tab->objectName());
                    }
                    form.BtCloseClick();
                }
            },
            [](TFWarehousesOptions& form) {
                form.DoCancelUpdates();
                form.BtCloseClick();
            });
    }
    Report(cut);
}

// The toolbar names the list's scope in full after each of its buttons.
TEST_F(RegisterTextsFitTest, WellSitesInEachScope)
{
    QStringList cut;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        FromMenuTab<TFSites>(&TFWarehousesMenu::Tab_LSD, [&](TFSites& sites) {
            cut << Cut(&sites, at + " start");
            sites.BtShowAllWarehouses->Click();
            cut << Cut(&sites, at + " all warehouses");
            sites.BtShowAllLSD->Click();
            cut << Cut(&sites, at + " all warehouses, completed too");
            sites.BtShowAllWarehouses->Click();
            cut << Cut(&sites, at + " this warehouse, completed too");
        });
    }
    Report(cut);
}

TEST_F(RegisterTextsFitTest, UsersOnEveryPage)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    QStringList cut;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        FromMenuButton<TFUsers>(
            &TFWarehousesMenu::BtMaintainUsers,
            [&](TFUsers& users) {
                ASSERT_TRUE(users.ThinUsers.Locate("USER_NAME", "CLERK", {}));
                users.GridUsersMouseDown();
                cut << Cut(&users, at + " users");
                for (TTabSheet* tab : {users.Tab_MudCompanies, users.Tab_Warehouses}) {
                    ASSERT_TRUE(users.PageControl->UserSelect(tab->PageIndex()));
                    cut << Cut(&users, at + " " + tab->objectName());
                }
            },
            [](TFUsers& users) {
                users.DoCancelUpdates();
                users.PageControl->UserSelect(users.Tab_Users->PageIndex());
                users.BtCloseClick();
            });
    }
    Report(cut);
}

TEST_F(RegisterTextsFitTest, MudCompaniesOnEveryPage)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Mud Companies\" opens the register for the superuser only");
    QStringList cut;
    TMessageBoxRecorder boxes;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        FromMenuButton<TFMudCompaniesOptions>(
            &TFWarehousesMenu::BtMaintainMudCompanies,
            [&](TFMudCompaniesOptions& form) {
                ASSERT_TRUE(form.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {}));
                cut << Cut(&form, at + " mud companies");
                form.DBGridMudCompaniesDblClick();
                cut << Cut(&form, at + " warehouses");
                ASSERT_TRUE(form.ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
                form.DBGridMudCompany_WarehousesDblClick();
                cut << Cut(&form, at + " " + form.PageControl->ActivePage()->objectName());
                for (TTabSheet* tab : {form.Tab_Wholesalers, form.Tab_Customers, form.Tab_TicketNo, form.Tab_Inv_Location}) {
                    if (!tab->TabVisible() || !form.PageControl->UserSelect(tab->PageIndex())) continue;
                    cut << Cut(&form, at + " " + tab->objectName());
                }
            },
            [](TFMudCompaniesOptions& form) {
                form.DoCancelUpdates();
                if (!form.close()) form.close();  // the first goes back to the companies
            });
    }
    Report(cut);
}

// The products register's fields scroll beside the list, never cut at the right under the
// scroll bar, and show their texts whole: the supplier's name among them.
TEST_F(RegisterTextsFitTest, ProductFieldsStandWholeBesideTheirScrollBar)
{
    Session->CurrentMudUniqueNum = Session->MudBuySellUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    Session->CurrentProductType = "I";
    UpdateSessionVars();
    QStringList cut;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        // The menu keeps one products register from its start, shown as it shows it.
        TFMudProducts products;
        products.show();
        products.FormActivate();
        QCoreApplication::processEvents();
        auto* details = products.findChild<QScrollArea*>("SBDetails");
        ASSERT_TRUE(details);
        EXPECT_LE(details->widget()->width(), details->viewport()->width()) << zoom;
        // Barite is bought from BAROID CANADA SUPPLY.
        ASSERT_TRUE(DM->ThinProducts.Locate("PROD_UNIQUENUM", 100, {}));
        ASSERT_EQ(products.DBVendorName->text(), "BAROID CANADA SUPPLY");
        cut << Cut(&products, QString::number(zoom) + "% products");
    }
    Report(cut);
}

TEST_F(RegisterTextsFitTest, SmallRegisters)
{
    Session->CurrentMudUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    UpdateSessionVars();
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    QStringList cut;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "% ";
        {
            TFCustAccountIDs accounts(&menu);
            accounts.setWindowModality(Qt::ApplicationModal);  // as its opener shows it
            accounts.show();
            cut << Cut(&accounts, at + "account ids");
        }
        {
            TFCounties counties;
            counties.setWindowModality(Qt::ApplicationModal);  // as its opener shows it
            counties.show();
            cut << Cut(&counties, at + "counties");
        }
        {
            TFComments comments;
            comments.setWindowModality(Qt::ApplicationModal);  // as its opener shows it
            comments.show();
            cut << Cut(&comments, at + "comments");
        }
    }
    Report(cut);
}

TEST_F(RegisterTextsFitTest, CustomersAndCarriers)
{
    QStringList cut;
    for (const int zoom : Zooms) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        FromMenuTab<TFCustomers>(&TFWarehousesMenu::Tab_Customers,
                                 [&](TFCustomers& customers) { cut << Cut(&customers, at + " customers"); });
        FromMenuTab<TFCarriers>(&TFWarehousesMenu::Tab_Carrier,
                                [&](TFCarriers& carriers) { cut << Cut(&carriers, at + " carriers"); });
    }
    Report(cut);
}

}  // namespace

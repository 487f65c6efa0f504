// The carriers and counties registers as ADMIN reaches them in the real client: log in
// through the login window, "Edit Carriers" in the warehouse menu, add a carrier, Post,
// close, open again; then the county register (as the ticket's county correction opens
// it), import a small county file, Post, close, open again and import the same file.

#include "ClientRoad.h"

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/PageControl.h"

#include <QFile>

namespace {

class PickersRoad : public ClientRoad {};

}  // namespace

TEST_F(PickersRoad, CarrierAddedOnceAndCountiesImportedOnce)
{
    REQUIRE_KIND(TRoadKind::Staff, "the menu's \"Edit Carriers\" tab shows only for staff at a current warehouse");
    QTemporaryDir dir;
    const QString file = dir.filePath("counties.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Wyoming\nCampbell, wy\nConverse, wy\n\nColorado\nWeld, co\n");
    }
    QStringList boxes;
    TQVN_Login login;
    const bool ran = InMenu(login, "ADMIN", [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            return d.Text().endsWith("?") ? d.ResultOf("&Yes") : d.DefaultResult();
        });
        const auto editCarriers = [&] {
            menu.PageControl->SetActivePage(menu.Tab_Carrier);
            menu.PageControlChange();
        };
        EXPECT_TRUE(WhileModal<TFCarriers>(editCarriers, [](TFCarriers& c) {
            c.BtInsertClick();
            DM->ThinCarrier.FieldByName("CARRIER_NAME")->SetAsString("ROAD TEST HAULERS");
            DM->ThinCarrier.Post();
            c.BtPostClick();
        }));
        QStringList listed;
        EXPECT_TRUE(WhileModal<TFCarriers>(editCarriers, [&](TFCarriers&) {
            for (DM->ThinCarrier.First(); !DM->ThinCarrier.Eof(); DM->ThinCarrier.Next())
                listed << FieldText(DM->ThinCarrier, "CARRIER_NAME");
        }));
        EXPECT_EQ(listed.count("ROAD TEST HAULERS"), 1) << listed.join(", ").toStdString();
        EXPECT_EQ(menu.PageControl->ActivePage(), menu.Tab_Warehouses);

        const auto openCounties = [&] {
            std::unique_ptr<QWidget> counties(CreateNamedWindow("TFCounties", &menu));
            ASSERT_TRUE(counties);
            static_cast<QDialog*>(counties.get())->exec();
        };
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(WhileModal<TFCounties>(openCounties, [&](TFCounties& c) {
                EXPECT_EQ(c.ImportCounties(file), pass == 0 ? 3 : 0);
                c.BtPostClick();
            }));
        EXPECT_EQ(Column("SELECT COUNTY_NAME || ',' || COUNTY_STATE || ',' || COUNTY_STATE_FULL FROM USA_COUNTIES "
                         "WHERE COUNTY_STATE IN ('WY', 'CO') ORDER BY 1"),
                  (QStringList{"CAMPBELL,WY,WYOMING", "CONVERSE,WY,WYOMING", "WELD,CO,COLORADO"}));
        EXPECT_EQ(Column("SELECT H.HOUSE_NAME FROM WAREHOUSE_CAR_LINK H JOIN CARRIER C ON C.CARRIER_UNIQUENUM = "
                         "H.CARRIER_UNIQUENUM WHERE C.CARRIER_NAME = 'ROAD TEST HAULERS'"),
                  QStringList{QVN_Login().CurrentHouseName});
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.contains("Create a New Carrier ?")) << boxes.join(" | ").toStdString();
}

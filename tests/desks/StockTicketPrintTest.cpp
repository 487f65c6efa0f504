// The stock desks' tickets and the truck ticket printed to PDF on the demo database as a
// clerk prints them, once per set of warehouse options and ticket states: each ticket's
// texts read back, its words inside the page and clear of one another and of the logo,
// and the logo's picture in the file.

#include "DeskFixture.h"

#include "app/LogoCache.h"
#include "app/TicketPrintRegistry.h"
#include "desks/stock/ProductionDesk.h"
#include "desks/stock/TransferDesk.h"
#include "masterdata/Registration.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Page.h"
#include "platform/ui/PageControl.h"
#include "support/PdfLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

using qvn::report::TppComponent;
using qvn::report::TppDrawCommand;
using qvn::report::TppImage;

/// What a print left: the file's words, layout faults and pictures, and where the logo
/// was drawn (points, from the page's top left).
struct TPrinted {
    QString File;
    QString Text;
    QList<PdfWord> Words;
    QStringList Faults;
    int Pictures = 0;
    QList<QRectF> Logos;
};

class StockTicketPrintTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RegisterMasterDataLayer();
        WriteRegistryString("ZandorLogosPath", Logos.path());
        LogoCache().UseServer(Socket.get());
        Session->CurrentMudUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
    }
    void LogOff() override
    {
        LogoCache().UseServer(nullptr);
        Presser.reset();
        Transfer.reset();
        if (Session) {
            Session->WarehouseOptionFlags = TWarehouseOptions{};
            Session->WarehouseInUSA = false;
        }
        DeskTest::LogOff();
    }
    void Exec(const QString& sql) { AsOwner(sql); }

    /// The options a case switches on, over a warehouse in the USA with none of them.
    void Options(bool outsideUsa, bool houseLogo, bool noCo, bool red, bool pallets = false)
    {
        TWarehouseOptions& o = Session->WarehouseOptionFlags;
        o.PrintQtyPallet = pallets;
        o.NotInUSA = outsideUsa;
        Session->WarehouseInUSA = !outsideUsa;
        Session->CurrentHouseCountry = outsideUsa ? "CANADA" : "USA";
        // The desks read the country again from the warehouse's row, as the menu opened it.
        Exec(QString("UPDATE WAREHOUSES SET COUNTRY = '%1' WHERE HOUSE_UNIQUENUM = 1").arg(Session->CurrentHouseCountry));
        ASSERT_TRUE(ThinOpen(&Dm->ThinWarehouses, {Session->UserUniqueNum, "%"}));
        ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
        o.UseWarehouseLogoForAllTickets = houseLogo;
        o.NoCompanyOnTickets = noCo;
        o.DangerousInRed = red;
    }

    /// Print pressed in the next preview that shows, whatever desk made it; the logo
    /// named logo tells where it is drawn.
    void PressPrintInNextPreview(const QString& logo)
    {
        Drawn.clear();
        Presser = std::make_unique<QTimer>();
        QTimer* t = Presser.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [this, t, logo] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* p = w->findChild<TppPreview*>();
                if (!p || !p->Report() || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
                t->stop();
                TppImage* image = p->Report()->Find<TppImage>(logo);
                if (image)
                    image->OnDrawCommandCreate = [this](TppComponent*, TppDrawCommand& cmd) {
                        Drawn << QRectF(cmd.Rect.topLeft() * 72, cmd.Rect.size() * 72);
                    };
                QPointer<TppPreview> alive(p);
                QPointer<QWidget> form(p->Form());
                p->FBtnPrint->Click();
                if (image && alive) image->OnDrawCommandCreate = nullptr;
                if (form && form->isVisible()) form->close();
                return;
            }
        });
        t->start();
    }

    TPrinted Read(const QString& pdf)
    {
        TPrinted out;
        out.File = pdf;
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QFile::remove(dir + "/" + QFileInfo(pdf).fileName());
            QFile::copy(pdf, dir + "/" + QFileInfo(pdf).fileName());
        }
        out.Text = qvn::pdf::PdfPageTexts(pdf).join("\n");
        out.Words = PdfWords(pdf);
        out.Faults = PdfLayoutFaults(pdf);
        out.Pictures = PdfImages(pdf).size();
        out.Logos = Drawn;
        return out;
    }

    /// A final ticket printed from its desk's reprint tab, as the reprint list prints it.
    TPrinted Reprint(int ticket, const QString& type, int house, const QString& logo, const QString& name)
    {
        const QString pdf = Dir.filePath(name + ".pdf");
        Dialog(pdf);
        PressPrintInNextPreview(logo);
        TReprintRow row;
        row.TicketUniqueNum = ticket;
        row.HouseUniqueNum = house;
        row.TicketType = type;
        Session->CurrentHouseUniqueNum = house;
        if (Dm->ThinWarehouses.Active()) Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", house, {});
        Session->LastReportFileName.clear();
        // The truck desk prints a posted ticket again from its list as a copy.
        if (type == QLatin1String("TT")) PrintMode = 1;
        EXPECT_TRUE(PrintTicketThroughHandler(row));
        ClearReprintMode();
        QCoreApplication::processEvents();
        // A printed ticket's file takes the ticket's id.
        const QString written = Session->LastReportFileName.isEmpty() ? pdf : Session->LastReportFileName;
        EXPECT_TRUE(QFileInfo::exists(written)) << name.toStdString() << ": " << BoxTexts().join(" / ").toStdString();
        return Read(written);
    }

    /// A prepared transfer of NORTHERN MUD LTD to the other warehouse with the lines
    /// given (product, quantity), its pick list printed from the transfer desk.
    TPrinted PickList(int key, const QList<std::pair<int, int>>& lines, const QString& state, const QString& name)
    {
        Exec(QString("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                     "MUD_UNIQUENUM, MUD_NAME, DEST_HOUSE_UNIQUENUM, ISSUEDATE, USER_UNIQUENUM, USER_NAME, TICKET_ID, "
                     "PURCHASEORDER, DATE_ENTERED, MUDSTOCK_UNIQUENUM, SALES_TYPE) VALUES (%1, 'SP', 'F', 'F', 'F', 1, 10, "
                     "'NORTHERN MUD LTD', 2, '2026-12-01', 1001, 'CLERK', 'PICK %1', 'PO%1', '2026-12-01 08:30:00', 10, 'W')")
                 .arg(key));
        int entry = 0;
        for (const auto& [prod, qty] : lines)
            Exec(QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                         "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, "
                         "PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) "
                         "SELECT %1, %2, 1, PROD_UNIQUENUM, PROD_UNIQUENUM, 10, 'NORTHERN MUD LTD', 10, PROD_NAME, PROD_NAME, "
                         "PROD_CODE, UNITWEIGHT, UNITWEIGHT * %4, 0, 0, %4, %4 FROM INVENTORY WHERE PROD_UNIQUENUM = %3")
                     .arg(key)
                     .arg(++entry)
                     .arg(prod)
                     .arg(qty));
        if (!state.isEmpty()) Exec(state.arg(key));
        Transfer.reset();
        Session->CurrentHouseUniqueNum = 1;
        Session->DeskModeCode = "SP";
        TFBase* made = CreateDesk("SP", nullptr);
        Transfer.reset(dynamic_cast<TFTransferDesk*>(made));
        if (!Transfer) {
            delete made;
            ADD_FAILURE() << "no transfer desk";
            return {};
        }
        Transfer->show();
        QCoreApplication::processEvents();
        if (!Transfer->ThinOrders.Locate("TICKET_UNIQUENUM", key, {})) {
            ADD_FAILURE() << "transfer " << key << " not listed";
            return {};
        }
        Transfer->DBGridOrdersDblClick();
        const QString pdf = Dir.filePath(name + ".pdf");
        Dialog(pdf);
        PressPrintInNextPreview("PLLogo");
        Transfer->BtPrintClick();
        QCoreApplication::processEvents();
        // The printed list's file takes the list's new id.
        const QString written = Session->LastReportFileName;
        EXPECT_TRUE(QFileInfo::exists(written)) << name.toStdString() << ": " << BoxTexts().join(" / ").toStdString();
        return Read(written);
    }

    /// What every printed ticket must satisfy.
    static void ExpectSoundLayout(const TPrinted& p, const std::string& name)
    {
        EXPECT_TRUE(p.Faults.isEmpty()) << name << "\n" << p.Faults.join("\n").toStdString();
        EXPECT_GE(p.Pictures, 1) << name << ": the logo's picture is in the file";
        ASSERT_FALSE(p.Logos.isEmpty()) << name << ": the logo is drawn";
        for (const PdfWord& w : p.Words)
            for (const QRectF& logo : p.Logos) {
                const QRectF common = w.Box.intersected(logo);
                EXPECT_FALSE(!common.isEmpty() && common.width() * common.height() > 0.2 * w.Box.width() * w.Box.height())
                    << name << ": '" << w.Text.toStdString() << "' under the logo";
            }
    }
    /// The words' left edges, in reading order, of the words starting with text.
    static QList<double> Lefts(const TPrinted& p, const QString& text)
    {
        QList<double> out;
        for (const PdfWord& w : p.Words)
            if (w.Text == text) out << w.Box.left();
        return out;
    }

    QTemporaryDir Logos;
    std::unique_ptr<QTimer> Presser;
    std::unique_ptr<TFTransferDesk> Transfer;
    QList<QRectF> Drawn;
};

struct TCase {
    const char* Name;
    bool OutsideUsa, HouseLogo, NoCo, Red, Pallets;
    const char* Sql;  // the ticket's state for this case; %1 is the ticket's key
    std::vector<const char*> Shown, Absent;
};

}  // namespace

// The transfer ticket of the demo's transfer with a second barite line of the same unit
// weight and a caustic soda line: the two barite lines print as one row with their sums,
// the dangerous line with its class, sub class, UN and packing group under their captions.
TEST_F(StockTicketPrintTest, TheTransferTicketPrintsEachItemByItsOptions)
{
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, PRODBUY_UNIQUENUM, "
         "MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, PROD_CODE, UNITWEIGHT, WEIGHT, "
         "DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) VALUES (1011, 3, 1, 100, 100, 10, 'NORTHERN MUD "
         "LTD', 10, 'BARITE', 'BARITE', 'BAR40', 40, 400, 0, 0, 10, 10)");
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, PRODBUY_UNIQUENUM, "
         "MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, PROD_CODE, UNITWEIGHT, WEIGHT, "
         "DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) VALUES (1011, 4, 1, 102, 102, 10, 'NORTHERN MUD "
         "LTD', 10, 'CAUSTIC SODA', 'CAUSTIC SODA', 'CAU25', 25, 100, 0, 0, 4, 4)");
    Exec("UPDATE INVENTORY SET SUBCLASS1 = 6.1 WHERE PROD_UNIQUENUM = 102");
    const TCase cases[] = {
        {"plain", false, false, false, false, false, "UPDATE TICKETS SET BOL = NULL WHERE TICKET_UNIQUENUM = %1",
         {"STOCK TRANSFER", "SUB", "P.G", "(6.1)", "1823", "II", "C/O: NISKU WAREHOUSE", "2400.00"},
         {"BOL :", "VOID", "Missing Object", "UN 1823", "I hereby declare"}},
        {"void with its date and a BOL", false, false, false, false, false,
         "UPDATE TICKETS SET VOID = 'T', DATETIMEVOIDED = '2026-12-02 14:05:00', BOL = 'BOL-889' WHERE TICKET_UNIQUENUM = %1",
         {"VOID      VOID", "DEC 02, 2026 14:05", "BOL :  BOL-889"}, {}},
        {"outside the USA", true, false, false, false, false, "UPDATE TICKETS SET VOID = 'F' WHERE TICKET_UNIQUENUM = %1",
         {"UN 1823", "(6.1)", "I hereby declare"}, {"Missing Object"}},
        {"the warehouse's logo on all tickets", false, true, false, false, false, "", {"STOCK TRANSFER", "NISKU WAREHOUSE"},
         {"C/O: NISKU", "C/O : NISKU"}},
        {"no C/O on tickets", false, false, true, false, false, "", {"STOCK TRANSFER"}, {"C/O"}},
        {"dangerous goods in red, pallet quantities", false, false, false, true, true, "", {"DANGEROUS GOODS", "PRIM", "PAL"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (*c.Sql) Exec(QString::fromLatin1(c.Sql).arg(1011));
        Options(c.OutsideUsa, c.HouseLogo, c.NoCo, c.Red, c.Pallets);
        Boxes.reset();
        Boxes = std::make_unique<TMessageBoxRecorder>();
        const TPrinted p = Reprint(1011, "ST", 1, "DTLogo", QString("transfer-%1").arg(&c - cases));
        ExpectSoundLayout(p, c.Name);
        const QString flat = p.Text.simplified();
        for (const char* want : c.Shown)
            EXPECT_TRUE(p.Text.contains(QLatin1String(want)) || flat.contains(QString(want).simplified()))
                << want << "\n" << p.Text.toStdString();
        for (const char* not_ : c.Absent) EXPECT_FALSE(p.Text.contains(QLatin1String(not_))) << not_;
        EXPECT_FALSE(BoxTexts().join(" ").contains("Missing Object")) << BoxTexts().join(" / ").toStdString();
        // Two lines of one product and unit weight: one row, 50 + 10 sacks, 2000 + 400 kg.
        EXPECT_EQ(Lefts(p, "BARITE").size(), 1) << p.Text.toStdString();
        EXPECT_TRUE(p.Text.contains(QRegularExpression("\\b60\\b"))) << p.Text.toStdString();
        const QList<double> un = Lefts(p, "UN"), unit = Lefts(p, "UNIT");
        ASSERT_FALSE(un.isEmpty());
        ASSERT_FALSE(unit.isEmpty());
        // The UN column stands left of the unit weight in the USA, in its place elsewhere.
        if (c.OutsideUsa) EXPECT_GT(un.first(), unit.first());
        else EXPECT_LT(un.first(), unit.first());
    }
}

// The pick list of a prepared transfer: quantities to one decimal, the column left for
// the quantity loaded, the dangerous line's columns, and C/O by the options.
TEST_F(StockTicketPrintTest, ThePickListPrintsEachItemByItsOptions)
{
    Exec("UPDATE INVENTORY SET SUBCLASS1 = 6.1 WHERE PROD_UNIQUENUM = 102");
    const TCase cases[] = {
        {"plain", false, false, false, false, false, "",
         {"STOCK LIST", "TRANSFER", "SUB", "P.G", "(6.1)", "1823", "II", "12.0", "3.0", "C/O: NISKU WAREHOUSE"},
         {"BOL :", "Missing Object", "UN 1823", "I hereby declare"}},
        {"a BOL outside the USA", true, false, false, false, false, "UPDATE TICKETS SET BOL = 'BOL-77' WHERE TICKET_UNIQUENUM = %1",
         {"BOL :  BOL-77", "UN 1823", "I hereby declare"}, {}},
        {"the warehouse's logo on all tickets", false, true, false, false, false, "", {"STOCK LIST"},
         {"C/O: NISKU", "C/O : NISKU"}},
        {"no C/O on tickets", false, false, true, false, false, "", {"STOCK LIST"}, {"C/O"}},
        {"dangerous goods in red, pallet quantities", false, false, false, true, true, "", {"DANGEROUS GOODS", "PAL"}, {}},
    };
    int key = 9100;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Options(c.OutsideUsa, c.HouseLogo, c.NoCo, c.Red, c.Pallets);
        Boxes.reset();
        Boxes = std::make_unique<TMessageBoxRecorder>();
        ++key;
        const TPrinted p = PickList(key, {{100, 12}, {102, 3}}, QString::fromLatin1(c.Sql), QString("picklist-%1").arg(&c - cases));
        ExpectSoundLayout(p, c.Name);
        const QString flat = p.Text.simplified();
        for (const char* want : c.Shown)
            EXPECT_TRUE(p.Text.contains(QLatin1String(want)) || flat.contains(QString(want).simplified()))
                << want << "\n" << p.Text.toStdString();
        for (const char* not_ : c.Absent) EXPECT_FALSE(p.Text.contains(QLatin1String(not_))) << not_;
        EXPECT_FALSE(BoxTexts().join(" ").contains("Missing Object")) << BoxTexts().join(" / ").toStdString();
    }
}

// The receipt, the adjustment, the production report and the truck ticket reprinted as
// the reprint list prints them, with the logo options off and on: every kind draws its
// logo clear of its texts and keeps its words inside the page.
TEST_F(StockTicketPrintTest, EveryTicketKindDrawsItsLogoInsideThePage)
{
    // The production report's warehouse and wholesaler get the demo's logos too.
    Exec("UPDATE MUDCOMPANIES SET LOGO = (SELECT LOGO FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGOSIZE = (SELECT "
         "LOGOSIZE FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGODATE = CURRENT_TIMESTAMP WHERE MUD_UNIQUENUM = 12");
    Exec("UPDATE WAREHOUSES SET LOGO = (SELECT LOGO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1), LOGOSIZE = (SELECT "
         "LOGOSIZE FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1), LOGODATE = CURRENT_TIMESTAMP WHERE HOUSE_UNIQUENUM = 2");
    const struct {
        const char* Name;
        const char* Type;
        int Ticket, House, Mud;
        const char* Logo;
        const char* Shown;
    } kinds[] = {
        {"receipt", "MR", 1009, 1, 10, "DTLogo", "BARITE"},
        {"adjustment", "AT", 1012, 1, 10, "DTLogo", "SAWDUST"},
        {"production report", "PR", 1014, 2, 12, "DTLogo", "EMULSIFIER"},
        {"truck ticket", "TT", 1015, 1, 10, "PLLogo", "TRUCK TICKET"},
    };
    LinkRoadUser(2, "GRANDE PRAIRIE TANK FARM", 12);  // the production report's
    int n = 0;
    for (const auto& k : kinds)
        for (const bool options : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + (options ? " with the logo and C/O options" : ""));
            Options(false, options, options, options, options);
            Session->CurrentMudUniqueNum = k.Mud;
            Boxes.reset();
            Boxes = std::make_unique<TMessageBoxRecorder>();
            const TPrinted p = Reprint(k.Ticket, k.Type, k.House, k.Logo, QString("kind-%1").arg(n++));
            ExpectSoundLayout(p, k.Name);
            EXPECT_TRUE(p.Text.contains(QLatin1String(k.Shown))) << p.Text.toStdString();
        }
}

// The truck ticket's oil-company stamp: at a warehouse that stamps, on a ticket of at most
// six service lines going to a well site, with the warehouse's fax in its memo.
TEST_F(StockTicketPrintTest, TheTruckTicketStampsAtMostSixLinesToAWellSite)
{
    Exec("UPDATE WAREHOUSES SET OILCO_STAMP = 'T', FAX = '780-555-0199' WHERE HOUSE_UNIQUENUM = 1");
    const struct {
        const char* Name;
        int Lines;
        bool Stamps;
        const char* Sql;
    } cases[] = {
        {"six lines to a well site", 6, true, "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201 WHERE TICKET_UNIQUENUM = 1015"},
        {"seven lines to a well site", 7, false, ""},
        {"six lines to a customer", 6, false, "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1015"},
        {"six lines to a well site, no stamp at the warehouse", 6, false,
         "EXECUTE BLOCK AS BEGIN UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201 WHERE TICKET_UNIQUENUM = 1015; UPDATE "
         "WAREHOUSES SET OILCO_STAMP = 'F' WHERE HOUSE_UNIQUENUM = 1; END"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (*c.Sql) Exec(c.Sql);
        Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1015 AND TICKET_ENTRYNO > 2");
        for (int e = 3; e <= c.Lines; ++e)
            Exec(QString("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, SERV_UNIQUENUM, "
                         "SERV_NAME, SERV_TYPE, SERV_QTY, SERV_PRICE, BILLING_METHOD, SERV_TOTAL) SELECT 1015, %1, "
                         "HOUSE_UNIQUENUM, SERV_UNIQUENUM, SERV_NAME, SERV_TYPE, 1, SERV_PRICE, BILLING_METHOD, SERV_PRICE "
                         "FROM SERVICES WHERE SERV_UNIQUENUM = 701")
                     .arg(e));
        Boxes.reset();
        Boxes = std::make_unique<TMessageBoxRecorder>();
        const TPrinted p = Reprint(1015, "TT", 1, "PLLogo", QString("stamp-%1").arg(n++));
        ExpectSoundLayout(p, c.Name);
        const QString flat = p.Text.simplified();
        for (const char* item : {"Oil Co.", "AFE#", "LOCATION", "MAIN:", "SUB:", "Approved:", "$:", "Field Forman:",
                                 "Business Unit:", "Supervisor:", "ATTENTION ENGINEER", "PLEASE SIGN & FAX", "780-555-0199"})
            EXPECT_EQ(flat.contains(QLatin1String(item)), c.Stamps) << item << "\n" << p.Text.toStdString();
    }
}

// The blend sheet: the lot caption names a batch unless the lot is a whole number other
// than 0, the quality figures print to one decimal and the delivery date as "Dec-03, 2026".
TEST_F(StockTicketPrintTest, TheBlendSheetNamesItsLotOrBatchAndPrintsOneDecimalFigures)
{
    Exec("UPDATE MUDCOMPANIES SET LOGO = (SELECT LOGO FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGOSIZE = (SELECT "
         "LOGOSIZE FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGODATE = CURRENT_TIMESTAMP WHERE MUD_UNIQUENUM = 12");
    LinkRoadUser(2, "GRANDE PRAIRIE TANK FARM", 12);
    Exec("UPDATE OR INSERT INTO BLENDSHEETS (Ticket_UniqueNum)  VALUES ('1014')");
    Exec("UPDATE BLENDSHEETS SET CALCULATED_PH = 7.26, ACTUAL_POUR_POINT = -12.04, CALCULATED_FLASH_POINT = 61, "
         "DELIVERY_DATE = '2026-12-03' WHERE TICKET_UNIQUENUM = 1014");
    const struct {
        const char* Lot;
        const char* Caption;
    } cases[] = {{"12", "LOT NO:"}, {"0", "BATCH NO:"}, {"A-7", "BATCH NO:"}, {"", "BATCH NO:"}, {"2.5", "BATCH NO:"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lot);
        Exec(QString("UPDATE BLENDSHEETS SET LOT_NO = '%1' WHERE TICKET_UNIQUENUM = 1014").arg(c.Lot));
        Session->CurrentHouseUniqueNum = 2;
        Session->CurrentMudUniqueNum = 12;
        Session->DeskModeCode = "PR";
        std::unique_ptr<TFBase> made(CreateDesk("PR", nullptr));
        auto* desk = dynamic_cast<TFProductionRepDesk*>(made.get());
        ASSERT_TRUE(desk);
        desk->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1014, {}));
        const QString pdf = Dir.filePath(QString("blend-%1.pdf").arg(n++));
        Dialog(pdf);
        PressPrintInNextPreview("BlendSheetLogo");
        desk->BtPrintBlendSheetClick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QFileInfo::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        const TPrinted p = Read(pdf);
        ExpectSoundLayout(p, c.Lot);
        const QString flat = p.Text.simplified();
        EXPECT_TRUE(flat.contains(QLatin1String(c.Caption))) << p.Text.toStdString();
        EXPECT_EQ(flat.contains(QLatin1String("LOT NO:")), QLatin1String(c.Caption) == QLatin1String("LOT NO:"));
        for (const char* figure : {"7.3", "-12.0", "61.0", "Dec-03, 2026"})
            EXPECT_TRUE(flat.contains(QLatin1String(figure))) << figure << "\n" << p.Text.toStdString();
    }
}

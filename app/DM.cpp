#include "app/DM.h"

#include "app/CachedDataSets.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"

#include <cmath>

TDM* DM = nullptr;

namespace {

const QString CR = QStringLiteral("\r\n");

void ErrorBox(const QString& text) { ShowMessageBox(text, mtError, mbRetry); }

/// Confirmation with No and OK, the OK button showing "Yes"; true for Yes.
bool ConfirmYes(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbNo | mbOK) == mrOk; }

QString Cleaned(const QString& text) { return CleanFieldText(text.toUpper()); }

TField* F(TDataSet* ds, const char* name) { return ds->FieldByName(QLatin1String(name)); }

/// Sets a field the dataset may not carry (the site rule runs on three different results).
void SetIfPresent(TDataSet* ds, const char* name, const QVariant& value) {
    // A read-only column is one the form shows but the table does not hold.
    if (TField* f = ds->FindField(QLatin1String(name)); f && !f->ReadOnly) f->SetValue(value);
}

[[noreturn]] void CancelAbort(TDataSet* ds) {
    if (auto* u = dynamic_cast<TThinUpdateClientDataSet*>(ds)) CancelAndAbort(u);
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
    Abort();
}

}  // namespace

void TThinRecipesDataSet::DoBeforeEdit() {
    TField* f = FindField(QStringLiteral("RECIPE_NAME"));
    NameBeforeEdit = f ? f->AsString() : QString();
    TThinClientDataSet::DoBeforeEdit();
}

TDM::TDM()
    : ppDBDSThinMudCompanies(QStringLiteral("DBDSThinMudCompanies"), &DSThinMudCompanies),
      ppDBThinWholeSalers(QStringLiteral("DBThinWholeSalers"), &DSThinWholeSalers),
      ppDBDSThinWarehouses(QStringLiteral("DBDSThinMudCompanies1"), &DSThinWarehouses),
      ppDBThinTicketCopies(QStringLiteral("DBThinTicketItemsNoDanger1"), &DSThinTicketCopies),
      ppDBThinRentalUnits(QStringLiteral("DBThinRentalUnits"), &DSThinRentalUnits) {
    DM = this;
    const TThinUpdateMethod cached = umCached, afterPost = umAfterPost, manual = umManual;

    // Registers with cached updates.
    Setup(ThinCarrier, "ThinCarrier",
          "SELECT C.CARRIER_NAME, C.CARRIER_UNIQUENUM, C.DATE_ENTERED, C.DATE_MODIFIED, C.ADDRESS, C.CITY, "
          "C.PROVINCE, C.COUNTRY, C.POSTALCODE, C.TEL, C.CEL, C.FAX, C.EMAIL, L.CARRIER_STATUS FROM CARRIER C "
          "JOIN WAREHOUSE_CAR_LINK L ON L.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND L.CARRIER_NAME LIKE "
          ":CARRIER_NAME AND L.CARRIER_STATUS LIKE :LSTATUS AND L.CARRIER_UNIQUENUM = C.CARRIER_UNIQUENUM",
          cached, "CARRIER", {"CARRIER_UNIQUENUM"}, "CARRIER_NAME", 18);
    Setup(ThinSites, "ThinSites",
          "SELECT * FROM WAREHOUSE_SITES ( :HOUSE_UNIQUENUM, :LSD, :CUST_UNIQUENUM, :SITE_STATUS)", cached,
          "SITES", {"SITE_UNIQUENUM"});
    Setup(ThinSitesAll, "ThinSitesAll",
          "SELECT * FROM WAREHOUSE_SITES_ALL ( :HOUSE_UNIQUENUM, :LSD, :CUST_UNIQUENUM, :SITE_STATUS, "
          ":INCLUDE_LINKS)",
          cached, "SITES", {"SITE_UNIQUENUM"});
    Setup(ThinPrint_All, "ThinPrint_All", "SELECT * FROM PRINT_ALL (:TICKET_UNIQUENUM)", cached, "SITES",
          {"SITE_UNIQUENUM"});
    Setup(ThinCustomers, "ThinCustomers",
          "SELECT MUD_NAME, IS_MUDCOMPANY, IS_SUPPLIER, MUD_UNIQUENUM, DATE_ENTERED, DATE_MODIFIED, ADDRESS, "
          "CITY, PROVINCE, COUNTRY, POSTALCODE, TEL, CEL, FAX, EMAIL, DIRECTIONS, COUNTY_UNIQUENUM, COUNTY_NAME, "
          "MUD_STATUS, HAS_STOCK, USE_PRICE_LIST FROM GETCUSTOMERS "
          "(:HOUSE_UNIQUENUM,:MUD_UNIQUENUM,:CUST_UNIQUENUM,:CUST_NAME,:LSTATUS)",
          cached, "MUDCOMPANIES", {"MUD_UNIQUENUM"}, "1", 18);
    Setup(ThinProducts, "ThinProducts",
          "SELECT I.*, MSDS.MSDS_PROD_NAME, U.USER_NAME USER_FULLNAME, R.USER_NAME OLD_USER_FULLNAME, "
          "M.MUD_NAME AS VENDOR_NAME FROM INVENTORY I LEFT JOIN USERS U ON I.USER_UNIQUENUM = U.USER_UNIQUENUM "
          "LEFT JOIN USERS R ON I.OLD_USER_UNIQUENUM = R.USER_UNIQUENUM LEFT JOIN MUDCOMPANIES M ON "
          "M.MUD_UNIQUENUM = I.VENDOR_UNIQUENUM LEFT JOIN MSDS ON MSDS.MSDS_UNIQUENUM = I.MSDS_UNIQUENUM AND "
          "COALESCE(MSDS.MSDS_SIZE,0) > 0 WHERE I.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND I.MUD_UNIQUENUM = "
          ":MUD_UNIQUENUM AND I.PROD_TYPE = :PROD_TYPE AND I.PROD_NAME LIKE :PROD_NAME AND I.PROD_CODE LIKE "
          ":PROD_CODE AND I.PROD_NAME_PURCHASED LIKE :PROD_PURCHASED AND I.PROD_STATUS LIKE :STATUS",
          cached, "INVENTORY", {"PROD_UNIQUENUM"}, "PROD_NAME,UNITWEIGHT", 16);
    Setup(ThinInventory, "ThinInventory",
          "SELECT * FROM GETINVENTORY (:HOUSE_UNIQUENUM, :MUD_UNIQUENUM, :PROD_TYPE, :PROD_NAME, :PROD_CODE, "
          ":ZERO, :MUD_TEXT)",
          cached, "INVENTORY", {"PROD_UNIQUENUM"}, QString(), 16);
    Setup(ThinTickets, "ThinTickets", "SELECT * FROM GETTICKETDATA (:TICKET_UNIQUENUM)", cached, "TICKETS",
          {"TICKET_UNIQUENUM"});
    Setup(ThinTicketItems, "ThinTicketItems", "SELECT * FROM GETTICKETITEMS_NO_ORDERBY ( :TICKET_UNIQUENUM)",
          cached, "TICKETITEMS", {"TICKET_UNIQUENUM", "TICKET_ENTRYNO", "MUD_UNIQUENUM", "PROD_UNIQUENUM"},
          "DANGEROUSGOODS DESC,PROD_NAME,PROD_CODE,UNITWEIGHT");
    Setup(ThinTicketServices, "ThinTicketServices",
          "SELECT * FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = :TICKET_UNIQUENUM", cached, "TICKETSERVICES",
          {"TICKET_UNIQUENUM", "TICKET_ENTRYNO"});
    Setup(ThinTruckTickets, "ThinTruckTickets",
          "SELECT TICKET_UNIQUENUM, TICKET_ID FROM TICKETS WHERE REF_TICKET_UNIQUENUM = :TICKET_UNIQUENUM AND "
          "(TICKET_TYPE = 'TP' OR TICKET_TYPE = 'TT')",
          cached, "TICKETS", {"TICKET_UNIQUENUM"}, QString(), 18);
    Setup(ThinVanTickets, "ThinVanTickets",
          "SELECT TICKET_UNIQUENUM, TICKET_ID FROM TICKETS WHERE REF_TICKET_UNIQUENUM = :TICKET_UNIQUENUM AND "
          "(TICKET_TYPE = 'VP' OR TICKET_TYPE = 'VT')",
          cached, "TICKETS", {"TICKET_UNIQUENUM"}, QString(), 18);
    Setup(ThinMudcompany_Suppliers, "ThinMudcompany_Suppliers",
          "SELECT MUD_UNIQUENUM,SUP_UNIQUENUM FROM MUDCOMPANY_SUPPLIERS WHERE MUD_UNIQUENUM = :MUD_UNIQUENUM AND "
          "SUP_UNIQUENUM = :SUP_UNIQUENUM",
          cached, "MUDCOMPANY_SUPPLIERS", {"MUD_UNIQUENUM", "SUP_UNIQUENUM"}, QString(), 18);
    Setup(ThinNewSuppliers, "ThinNewSuppliers", "SELECT S.* FROM MUDCOMPANIES S WHERE MUD_UNIQUENUM = 0", cached,
          "MUDCOMPANIES", {"MUD_UNIQUENUM"}, "MUD_NAME", 18);
    Setup(ThinMRSuppliers, "ThinMRSuppliers",
          "SELECT M.MUD_UNIQUENUM, M.MUD_NAME , M.MUD_STATUS, M.ADDRESS, M.CITY, M.PROVINCE, M.COUNTRY, "
          "M.POSTALCODE, M.TEL, M.FAX, M.CEL, M.EMAIL, M.DATE_ENTERED, M.DATE_MODIFIED FROM MUDCOMPANIES M WHERE "
          "MUD_NAME LIKE :SUP_NAME",
          cached, "MUDCOMPANIES", {"MUD_UNIQUENUM"}, "MUD_NAME", 18);
    Setup(ThinOtherWholeSalers, "ThinOtherWholeSalers", "SELECT * FROM GETWHOLESALERS (:HOUSE_UNIQUENUM,:MUD_UNIQUENUM)",
          cached, "CUSTOMER_WAREHOUSES", {"WHOLE_UNIQUENUM", "WHOLE_NAME"});
    Setup(ThinRecipes, "ThinRecipes",
          "SELECT R.* FROM RECIPES R WHERE R.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND R.MUD_UNIQUENUM = "
          ":MUD_UNIQUENUM AND R.RECIPE_NAME LIKE :RECIPE_NAME AND R.RECIPE_STATUS LIKE :STATUS ORDER BY "
          "R.RECIPE_NAME, R.RECIPE_UNIQUENUM",
          cached, "RECIPES", {"RECIPE_UNIQUENUM"});
    Setup(ThinRecipeNames, "ThinRecipeNames",
          "SELECT R.RECIPE_NAME FROM RECIPES R WHERE R.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND R.MUD_UNIQUENUM = "
          ":MUD_UNIQUENUM AND R.RECIPE_NAME LIKE :RECIPE_NAME",
          cached, "RECIPES", {"RECIPE_UNIQUENUM"});
    const QString rentalsHead =
        QStringLiteral("SELECT R.* , DEL.TICKET_ID DEL_TICKET_ID , DEL.ISSUEDATE DEL_ISSUEDATE , RET.TICKET_ID "
                       "RET_TICKET_ID , RET.ISSUEDATE RET_ISSUEDATE");
    const QString rentalsTail = QStringLiteral(
        " , CASE WHEN (S.LSD IS NOT NULL) THEN S.LSD ELSE M.MUD_NAME END LOCATION FROM RENTALUNITS R "
        "LEFT JOIN TICKETS DEL ON DEL.TICKET_UNIQUENUM = R.DEL_TICKET_UNIQUENUM AND DEL.VOID <> 'T' LEFT JOIN "
        "TICKETS RET ON RET.TICKET_UNIQUENUM = R.RET_TICKET_UNIQUENUM AND RET.VOID <> 'T' LEFT JOIN MUDCOMPANIES "
        "M ON M.MUD_UNIQUENUM = DEL.CUST_UNIQUENUM LEFT JOIN SITES S ON S.SITE_UNIQUENUM = "
        "DEL.SHIPTOSITE_UNIQUENUM WHERE R.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND R.UNIT_STATUS LIKE :UNIT_STATUS "
        "AND R.RENTAL_STATUS = :RENTAL_STATUS");
    Setup(ThinRentals, "ThinRentals", rentalsHead + rentalsTail, cached, "RENTALUNITS",
          {"HOUSE_UNIQUENUM", "UNIT_UNIQUENUM"});
    Setup(ThinRentalUnits, "ThinRentalUnits",
          rentalsHead +
              QStringLiteral(" , CASE WHEN (DEL.POSTED = 'T') THEN CAST ('NOW' AS DATE) - DEL.ISSUEDATE ELSE 0 END "
                             "NO_DAYS") +
              rentalsTail +
              QStringLiteral(" AND :TICKET_UNIQUENUM IN (R.DEL_TICKET_UNIQUENUM,R.RET_TICKET_UNIQUENUM)"),
          cached, "RENTALUNITS", {"HOUSE_UNIQUENUM", "UNIT_UNIQUENUM"});

    // Server procedures sent at each post: opening them does the work.
    struct PostProc {
        TThinClientDataSet* ds;
        const char* name;
        const char* proc;
        const char* params;
        const char* key;
    };
    const char* const dtParams = "(:TICKET_UNIQUENUM,:MUD_NAME,:BORROWED)";
    const char* const ctParams = "(:TICKET_UNIQUENUM,:MUD_NAME)";
    for (const PostProc& p : {PostProc{&ThinPost_DT, "ThinPost_DT", "W_DT_POST", dtParams, "STATUS"},
                              PostProc{&ThinPost_DTT, "ThinPost_DTT", "W_DTT_POST", dtParams, "STATUS"},
                              PostProc{&ThinPost_ST, "ThinPost_ST", "W_ST_POST", dtParams, "STATUS"},
                              PostProc{&ThinPost_STT, "ThinPost_STT", "W_STT_POST", dtParams, "STATUS"},
                              PostProc{&ThinPost_CT, "ThinPost_CT", "W_CT_POST", ctParams, "STATUS"},
                              PostProc{&ThinPost_FT, "ThinPost_FT", "W_FT_POST", ctParams, "STATUS"},
                              PostProc{&ThinPost_CTT, "ThinPost_CTT", "W_CTT_POST", ctParams, "WHOLE_NAME"},
                              PostProc{&ThinPost_FTT, "ThinPost_FTT", "W_FTT_POST", ctParams, "WHOLE_NAME"}})
        Setup(*p.ds, p.name, QStringLiteral("SELECT * FROM %1 %2").arg(QLatin1String(p.proc), QLatin1String(p.params)),
              afterPost, "TICKETS", {QLatin1String(p.key)});
    Setup(ThinFinalPost, "ThinFinalPost", "SELECT * FROM W_FINAL_POST (:TICKET_UNIQUENUM, :TICKET_TYPE)", afterPost,
          "TICKETS", {"STATUS"});
    Setup(ThinVoidTicket, "ThinVoidTicket", "SELECT * FROM W_VOID_TICKET (:TICKET_UNIQUENUM)", afterPost, "TICKETS",
          {"STATUS"});
    Setup(ThinUnVoidTicket, "ThinUnVoidTicket", "SELECT * FROM W_UNVOID_TICKET (:TICKET_UNIQUENUM)", afterPost,
          "TICKETS", {"STATUS"});
    // MUD_UNQIUENUM: the parameter's name as the server procedures' callers spell it.
    Setup(ThinGetTicketNo, "ThinGetTicketNo",
          "SELECT * FROM R_GETTICKETNO (:HOUSE_UNIQUENUM, :MUD_UNQIUENUM, :TICKET_TYPE)", afterPost, "WAREHOUSES",
          {"HOUSE_UNIQUENUM"});
    Setup(ThinTicketItemsEntryNo, "ThinTicketItemsEntryNo", "SELECT * FROM TicketItemsNextEntryNo (:TICKET_UNIQUENUM)",
          afterPost, "TICKETS", {"WHOLE_UNIQUENUM"});
    Setup(ThinRecipeItems, "ThinRecipeItems", "SELECT * FROM GETRECIPEITEMS ( :RECIPE_UNIQUENUM)", afterPost,
          "RECIPEITEMS", {"RECIPE_UNIQUENUM", "RECIPE_ENTRYNO"});
    Setup(ThinWareMudPrefixPost, "ThinWareMudPrefixPost",
          "SELECT * FROM MUDCOMPANY_WAREHOUSES WHERE MUD_UNIQUENUM = :MUD_UNIQUENUM AND HOUSE_UNIQUENUM = "
          ":HOUSE_UNIQUENUM",
          afterPost, "MUDCOMPANY_WAREHOUSES", {"MUD_UNIQUENUM", "HOUSE_UNIQUENUM"});
    Setup(ThinWarehousesPost, "ThinWarehousesPost", "SELECT * FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM",
          afterPost, "WAREHOUSES", {"HOUSE_UNIQUENUM"});

    // Look-ups.
    Setup(ThinMudCompanies, "ThinMudCompanies",
          "SELECT * FROM GETMUDCOMPANIES (:HOUSE_UNIQUENUM,:MUD_TEXT,:MUD_NAME,:IS_ATS)", manual);
    Setup(ThinWarehouses, "ThinWarehouses",
          "SELECT W.*, WU.W_IS_WAREHOUSE, WU.Can_Preview_Tickets, (SELECT FIRST 1 CAN_MAKE_ADJUSTMENT_TICKETS FROM "
          "MUDCOMPANY_USERS_READONLY WHERE USER_UNIQUENUM = :USER_UNIQUENUM AND W.HOUSE_STATUS = 'T' AND "
          "WU.W_IS_WAREHOUSE = 'F' AND CAN_MAKE_ADJUSTMENT_TICKETS = 'T') ATS FROM WAREHOUSE_USERS U JOIN "
          "WAREHOUSES W ON W.HOUSE_UNIQUENUM = U.HOUSE_UNIQUENUM AND W.IMPERIAL LIKE :IMPERIAL JOIN WAREHOUSE_USERS "
          "WU ON WU.HOUSE_UNIQUENUM = U.HOUSE_UNIQUENUM AND WU.USER_UNIQUENUM = U.USER_UNIQUENUM WHERE "
          "U.USER_UNIQUENUM = :USER_UNIQUENUM ORDER BY W.HOUSE_NAME",
          manual);
    ThinWarehouses.ReadOnly = true;
    Setup(ThinShipToWarehouses, "ThinShipToWarehouses",
          "SELECT DISTINCT W.* FROM WAREHOUSES W JOIN MUDCOMPANY_WAREHOUSES MW ON MW.HOUSE_UNIQUENUM = "
          "W.HOUSE_UNIQUENUM AND MW.MUD_UNIQUENUM LIKE :MUD_UNQIUENUM WHERE W.HOUSE_NAME LIKE :HOUSE_NAME ORDER BY "
          "W.HOUSE_NAME",
          manual);
    ThinShipToWarehouses.ReadOnly = true;
    Setup(ThinToWarehouses, "ThinToWarehouses",
          "SELECT * FROM WAREHOUSES W JOIN MUDCOMPANY_WAREHOUSES M ON M.HOUSE_UNIQUENUM = W.HOUSE_UNIQUENUM WHERE "
          "M.MUD_UNIQUENUM = :MUD_UNIQUENUM",
          manual, QString(), {}, "W.HOUSE_NAME");  // qualified: both joined tables carry the name
    ThinToWarehouses.ReadOnly = true;
    Setup(ThinLinkedWarehouses, "ThinLinkedWarehouses",
          "SELECT WL.* FROM WAREHOUSE_LINKS WL JOIN WAREHOUSES W ON W.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND "
          "W.HOUSE_STATUS = 'T' AND EXISTS (SELECT 1 FROM WAREHOUSE_USERS U WHERE U.HOUSE_UNIQUENUM = "
          "WL.HOUSE_UNIQUENUM AND ( U.USER_UNIQUENUM = :USER_UNIQUENUM OR :USER_UNIQUENUM < 1000 ) ) WHERE "
          "WL.HOUSE_UNIQUENUM = W.HOUSE_UNIQUENUM AND WL.HOUSE_LINK_UNIQUENUM <> W.HOUSE_UNIQUENUM ORDER BY "
          "HOUSE_LINK_NAME",
          manual);
    Setup(ThinCarrierName, "ThinCarrierName",
          "SELECT CARRIER_UNIQUENUM, CARRIER_NAME FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM "
          "AND CARRIER_NAME = :CARRIER_NAME",
          manual, QString(), {}, "CARRIER_NAME");
    Setup(ThinSitesName, "ThinSitesName",
          "SELECT S.LSD,S.SITE_UNIQUENUM FROM SITES S WHERE S.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND S.LSD LIKE "
          ":LSD AND (S.WELLCOMPLETED IS NULL OR S.WELLCOMPLETED = 'F')",
          manual, QString(), {}, "LSD");
    Setup(ThinSitesLSDRenamed, "ThinSitesLSDRenamed",
          "SELECT S.LSD FROM SITES S WHERE S.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND S.SITE_UNIQUENUM = "
          ":SITE_UNIQUENUM AND EXISTS (SELECT 1 FROM TICKETS T WHERE T.HOUSE_UNIQUENUM = S.HOUSE_UNIQUENUM AND "
          "S.SITE_UNIQUENUM IN (T.SOLDTOSITE_UNIQUENUM, T.SHIPTOSITE_UNIQUENUM, T.ORIGSITE_UNIQUENUM) )",
          manual, QString(), {}, "LSD");
    Setup(ThinCustomersName, "ThinCustomersName",
          "SELECT M.MUD_UNIQUENUM, M.MUD_NAME, M.ADDRESS, M.MUD_STATUS FROM MUDCOMPANIES M WHERE M.MUD_NAME = "
          ":MUD_NAME AND ( (COALESCE(M.ADDRESS,'') = :MUD_ADDRESS AND :NAME_PLUS_ADDRESS = 'T') OR "
          "(:NAME_PLUS_ADDRESS <> 'T') )",
          manual);
    Setup(ThinProductsNameWeight, "ThinProductsNameWeight",
          "SELECT I.PROD_CODE,I.PROD_STATUS FROM INVENTORY I WHERE I.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND "
          "I.MUD_UNIQUENUM = :MUD_UNIQUENUM AND I.PROD_UNIQUENUM <> :PROD_UNIQUENUM AND I.PROD_NAME = :PROD_NAME "
          "AND I.UNITWEIGHT = :UNITWEIGHT AND I.PROD_NAME_PURCHASED = :PROD_PURCHASED",
          manual, QString(), {}, QString(), 16);
    Setup(ThinSuppliersName, "ThinSuppliersName",
          "SELECT MUD_UNIQUENUM AS SUP_UNIQUENUM, MUD_NAME AS SUP_NAME FROM MUDCOMPANIES WHERE MUD_NAME = :SUP_NAME",
          manual);
    Setup(ThinSuppliers, "ThinSuppliers", "SELECT * FROM GETSUPPLIERS (:HOUSE_UNIQUENUM,:MUD_UNIQUENUM)", manual);
    Setup(ThinCustomerLink, "ThinCustomerLink",
          "SELECT * FROM MUDCOMPANY_SUP_LINK_UPDATE ( :MUD_UNIQUENUM, :SUP_UNIQUENUM, :SUP_STATUS)", manual);
    Setup(ThinWholeSalers, "ThinWholeSalers", "SELECT * FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = :MUDUNIQUENUM", manual,
          QString(), {}, QString(), 1);
    Setup(ThinAltWholeSalers, "ThinAltWholeSalers",
          "SELECT * FROM GETALTWHOLESALERS ( :MUDUNIQUENUM,:HOUSE_UNIQUENUM)", manual, QString(), {}, QString(), 1);
    ThinWholeSalers.SQLOptions |= SelectOptionBit(soFetchMemos);
    // A ticket's DESCRIPTION (its comments) is a memo the editors change: it goes with the update.
    ThinTickets.SQLOptions |= SelectOptionBit(soFetchMemos);
    ThinAltWholeSalers.SQLOptions |= SelectOptionBit(soFetchMemos);
    Setup(ThinMudCompany_Wholesalers, "ThinMudCompany_Wholesalers",
          "SELECT * FROM MUDCOMPANY_WHOLESALERS WHERE MUD_UNIQUENUM = :MUDUNIQUENUM", manual, QString(), {},
          "WHOLE_ORDER", 1);
    Setup(ThinVans, "ThinVans", "SELECT * FROM DT_VANS (:HOUSE_UNIQUENUM)", manual);
    Setup(ThinTrucks, "ThinTrucks", "SELECT * FROM DT_TRUCKS (:HOUSE_UNIQUENUM)", manual);
    ThinTrucks.ReadOnly = true;
    Setup(ThinDrivers, "ThinDrivers",
          "SELECT D.DRIVER_UNIQUENUM, D.DRIVER_NAME, D.CEL FROM WAREHOUSE_DRIVERS W, DRIVERS D WHERE "
          "W.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM AND W.VEH_UNIQUENUM = :VEH_UNIQUENUM AND W.DRIVER_UNIQUENUM = "
          "D.DRIVER_UNIQUENUM AND D.DRIVER_STATUS = 'T'",
          manual, QString(), {}, "DRIVER_NAME");
    Setup(ThinSiteProducts, "ThinSiteProducts",
          "SELECT * FROM WellsitePRODUCTS (:SITE_UNIQUENUM, :MUD_UNIQUENUM, :PROD_NAME, :PROD_CODE)", manual,
          QString(), {}, QString(), 16);
    Setup(ThinTicketPresent, "ThinTicketPresent",
          "SELECT TICKET_UNIQUENUM, TICKET_TYPE, PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = :TICKET_UNIQUENUM",
          manual);
    Setup(ThinGetNextTicketNo, "ThinGetNextTicketNo",
          "SELECT * FROM W_GET_NEXT_TICKETNO (:HOUSE_UNIQUENUM, :MUD_UNQIUENUM, :TICKET_TYPE, :POSTIT)", manual);
    Setup(W_GetTicketNo, "W_GetTicketNo", "SELECT * FROM W_GETTICKETNO (:HOUSE_UNIQUENUM,:MUD_UNIQUENUM,:TICKETTYPE)",
          manual);
    Setup(ThinPrintedButUnpostedTickets, "ThinPrintedButUnpostedTickets",
          "SELECT * FROM GETPRINTEDBUTUNPOSTED (:TICKET_UNIQUENUM)", manual);
    Setup(ThinMSDSheets, "ThinMSDSheets", "SELECT * FROM GETMSDSHEETS(:TICKET_UNIQUENUM)", manual, QString(), {},
          QString(), 16);
    Setup(ThinTanksInfo, "ThinTanksInfo", "SELECT * FROM GET_TANKS_INFO (:TANK_UNIQUENUM)", manual);
    Setup(ThinTicketLocked, "ThinTicketLocked", "Select Ticket_Uniquenum from LOCKED_TICKET_CHECK(:Ticket_UniqueNum)",
          manual);
    Setup(ThinBillingMethod, "ThinBillingMethod", "SELECT * FROM BILLING_METHOD", manual);
    ThinQuery.Name = QStringLiteral("ThinQuery");
    ThinQuery.SetUpdateMethod(manual);
    FClientDataSets.push_back(&ThinQuery);

    FThinUniqueNum.Name = QStringLiteral("ThinUniqueNum");
    FThinUniqueNum.SetSQLText(QStringLiteral("SELECT GEN_VALUE AS UNIQUENUM FROM QVN_GEN_ID('UNIQUENUM',1)"));

    // Local tables.
    SetupLocal(RxTrucks, "RxTrucks", {"VEH_ID,1,12", "TRUCK_UNIQUENUM,3,0"}, "TRUCK_UNIQUENUM");
    SetupLocal(RxVans, "RxVans", {"VEH_ID,1,12", "VAN_UNIQUENUM,3,0"}, "VAN_UNIQUENUM");
    SetupLocal(ThinTicketCopies, "ThinTicketCopies", {"TICKETID,1,30", "TICKETTYPE,1,30", "TICKETNO,3,0"}, QString());

    // Data sources.
    const std::pair<TDataSource*, TDataSet*> sources[] = {
        {&DSThinMudCompanies, &ThinMudCompanies}, {&DSThinCarrier, &ThinCarrier},
        {&DSThinCustomers, &ThinCustomers},       {&DSThinWholeSalers, &ThinWholeSalers},
        {&DSThinDrivers, &ThinDrivers},           {&DSThinInventory, &ThinInventory},
        {&DSThinProducts, &ThinProducts},         {&DSThinToWarehouses, &ThinToWarehouses},
        {&DSThinNewSuppliers, &ThinNewSuppliers}, {&DSThinWarehouses, &ThinWarehouses},
        {&DSThinShipToWarehouses, &ThinShipToWarehouses}, {&DSThinWareMudPrefixPost, &ThinWareMudPrefixPost},
        {&DSRxTrucks, &RxTrucks},                 {&DSRxVans, &RxVans},
        {&DSThinBillingMethod, &ThinBillingMethod}, {&DSThinTicketCopies, &ThinTicketCopies},
        {&DSThinRentalUnits, &ThinRentalUnits},   {&DSThinMSDSheets, &ThinMSDSheets},
        {&DSThinSiteProducts, &ThinSiteProducts}, {&DSMRThinSuppliers, &ThinMRSuppliers},
    };
    for (const auto& [source, dataSet] : sources) source->SetDataSet(dataSet);

    // Handlers.
    ThinCarrier.BeforePost = [this](TDataSet* d) { ThinCarrierBeforePost(d); };
    for (TThinClientDataSet* d : {&ThinSites, &ThinSitesAll, &ThinPrint_All})
        d->BeforePost = [this](TDataSet* ds) { ThinSitesBeforePost(ds); };
    ThinCustomers.BeforePost = [this](TDataSet* d) { ThinCustomersBeforePost(d); };
    ThinProducts.BeforePost = [this](TDataSet* d) { ThinProductsBeforePost(d); };
    ThinProducts.AfterInsert = [this](TDataSet* d) { ThinProductsAfterInsert(d); };
    ThinProducts.AfterPost = [this](TDataSet* d) { ThinProductsAfterPost(d); };
    ThinBillingMethod.BeforePost = [this](TDataSet* d) { ThinBillingMethodBeforePost(d); };
    ThinTicketItems.BeforePost = [this](TDataSet* d) { ThinTicketItemsBeforePost(d); };
    ThinRecipes.BeforePost = [this](TDataSet* d) { ThinRecipesBeforePost(d); };
    ThinMudCompanies.BeforeOpen = [this](TDataSet* d) { ThinMudCompaniesBeforeOpen(d); };
    DSThinMudCompanies.OnDataChange = [this](TDataSource* s, TField* f) { DSThinMudCompaniesDataChange(s, f); };
    DSThinProducts.OnDataChange = [this](TDataSource* s, TField* f) { DSThinProductsDataChange(s, f); };
    DSThinInventory.OnDataChange = [this](TDataSource* s, TField* f) { DSThinInventoryDataChange(s, f); };
    DSThinSiteProducts.OnDataChange = [this](TDataSource* s, TField* f) { DSThinInventoryDataChange(s, f); };

    // The ticket footers follow the current warehouse's and mud company's rows.
    FooterData().WarehouseColumn = [this](const QString& column) { return FieldText(ThinWarehouses, column); };
    FooterData().MudCompanyColumn = [this](const QString& column) { return FieldText(ThinMudCompanies, column); };

    DataModuleCreate();
}

TDM::~TDM() {
    // The footer hooks are the newest data module's; an older one going leaves them be.
    if (DM == this) FooterData() = TFooterData{};
    for (TThinClientDataSet* d : FClientDataSets) {
        d->BeforeOpen = nullptr;
        DataModuleDataSets().Remove(d);
    }
    if (DM == this) DM = nullptr;
}

void TDM::Setup(TThinClientDataSet& ds, const char* name, const QString& sql, TThinUpdateMethod method,
                const QString& table, const QStringList& keys, const QString& orderBy, int rows) {
    ds.Name = QLatin1String(name);
    ds.SetSQLText(sql);
    ds.SetUpdateMethod(method);
    ds.UpdateTableName = table;
    ds.PrimeFields = keys;
    if (!orderBy.isEmpty()) ds.SetOrderBy(orderBy);
    ds.RowsToReturn = rows;
    FClientDataSets.push_back(&ds);
    // The base forms post, cancel and apply these with their own.
    DataModuleDataSets().Add(&ds);
}

void TDM::SetupLocal(TThinDataSet& ds, const char* name, const QStringList& fastFields, const QString& hiddenField) {
    ds.Name = QLatin1String(name);
    ds.FastFields = fastFields;
    if (!hiddenField.isEmpty())
        ds.AfterOpen = [hiddenField](TDataSet* d) {
            if (TField* f = d->FindField(hiddenField)) f->Visible = false;
        };
}

void TDM::SetThinClientSocket(TThinClientSocket* socket) {
    for (TThinClientDataSet* d : FClientDataSets) d->SetThinClientSocket(socket);
    FThinUniqueNum.SetThinClientSocket(socket);
}

void TDM::CloseAll() {
    for (TThinClientDataSet* d : FClientDataSets) {
        try {
            if (d->Active()) d->CancelPendingChanges();
        } catch (const std::exception&) {
            // Closing below drops whatever could not be undone.
        }
        d->Close();
    }
    // Local tables keep their rows when closed; the next session starts without them.
    for (TThinDataSet* d : {&RxTrucks, &RxVans, &ThinTicketCopies}) {
        try {
            if (!d->Active()) d->Open();
            d->ClearRecords();
        } catch (const std::exception&) {
        }
        d->Close();
    }
}

int TDM::UniqueNum() {
    if (UniqueNumSource) return UniqueNumSource();
    FThinUniqueNum.Close();
    FThinUniqueNum.Open();
    const int key = FThinUniqueNum.Active() && !FThinUniqueNum.IsEmpty()
                        ? FThinUniqueNum.FieldByName(QStringLiteral("UNIQUENUM"))->AsInteger()
                        : 0;
    FThinUniqueNum.Close();
    if (key <= 0) DatabaseError(QStringLiteral("No new record key came from the server"));
    return key;
}

void TDM::DataModuleCreate() {
    // The line's product columns come from the product, never typed into the line.
    ThinTicketItems.AfterOpen = [](TDataSet* d) {
        for (const char* name : {"PROD_NAME", "PROD_CODE", "UNITWEIGHT", "TANK_NAME", "BULKPRODUCT"})
            if (TField* f = d->FindField(QLatin1String(name))) f->ReadOnly = true;
    };
}

void TDM::ThinCarrierBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    const QString name = Cleaned(F(ds, "CARRIER_NAME")->AsString());
    F(ds, "CARRIER_NAME")->SetAsString(name);
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Carrier Name Missing"));
    }
    // The register's width; the column itself is wider, so the server would take more.
    if (constexpr int width = 40; name.size() > width) {
        RefuseAndRetry(QStringLiteral("Carrier Name ") + name + QStringLiteral("\ris longer than %1 characters").arg(width));
    }
    if (ThinOpen(&ThinCarrierName, {s.CurrentHouseUniqueNum, name}) &&
        F(&ThinCarrierName, "CARRIER_UNIQUENUM")->AsInteger() != F(ds, "CARRIER_UNIQUENUM")->AsInteger() &&
        F(&ThinCarrierName, "CARRIER_NAME")->AsString() == name) {
        RefuseAndRetry(QStringLiteral("Carrier ") + name + QStringLiteral(" Already Present "));
    }
    if (F(ds, "CARRIER_UNIQUENUM")->AsInteger() == 0) {
        F(ds, "CARRIER_UNIQUENUM")->SetAsInteger(UniqueNum());
        F(ds, "CARRIER_STATUS")->SetAsString(QStringLiteral("T"));
    }
}

void TDM::ThinSitesBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    if (F(ds, "HOUSE_UNIQUENUM")->AsInteger() == 0) F(ds, "HOUSE_UNIQUENUM")->SetAsInteger(s.CurrentHouseUniqueNum);
    const QString lsd = Cleaned(F(ds, "LSD")->AsString());
    F(ds, "LSD")->SetAsString(lsd);
    if (lsd.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Site Name Missing"));
    }
    const int site = F(ds, "SITE_UNIQUENUM")->AsInteger();
    if (ThinOpen(&ThinSitesLSDRenamed, {s.CurrentHouseUniqueNum, site})) {
        const QString old = F(&ThinSitesLSDRenamed, "LSD")->AsString();
        if (old != lsd &&
            !ConfirmYes(QStringLiteral("You are renaming") + CR + CR + QStringLiteral("LSD ") + old + CR +
                        QStringLiteral("which is used in existing Tickets") + CR + QStringLiteral("to") + CR +
                        QStringLiteral("LSD ") + lsd + CR +
                        QStringLiteral("This will change the LSD on all existing tickets ") +
                        QStringLiteral("using this LSD. Do you really want to do that?")))
            CancelAbort(ds);  // this row goes back to its stored name; other rows keep their edits
    }
    if (ThinOpen(&ThinSitesName, {s.CurrentHouseUniqueNum, lsd}) &&
        F(&ThinSitesName, "SITE_UNIQUENUM")->AsInteger() != site && F(&ThinSitesName, "LSD")->AsString() == lsd) {
        ErrorBox(QStringLiteral("Site ") + lsd + QStringLiteral(" Already Present"));
        Abort();
    }
    if (site == 0) {
        F(ds, "SITE_UNIQUENUM")->SetAsInteger(UniqueNum());
        SetIfPresent(ds, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetIfPresent(ds, "HOUSE_NAME", s.CurrentHouseName);
        SetIfPresent(ds, "SITE_STATUS", QStringLiteral("T"));
        SetIfPresent(ds, "WELLCOMPLETED", QStringLiteral("F"));
    }
}

void TDM::ThinCustomersBeforePost(TDataSet* ds) {
    const QString name = Cleaned(F(ds, "MUD_NAME")->AsString());
    const QString address = Cleaned(F(ds, "ADDRESS")->AsString());
    F(ds, "MUD_NAME")->SetAsString(name);
    F(ds, "ADDRESS")->SetAsString(address);
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Customer Name Missing"));
    }
    // The register's width; the column itself is wider, so the server would take more.
    if (name.size() > CustomerNameWidth) {
        RefuseAndRetry(QStringLiteral("Customer Name ") + name +
                       QStringLiteral("\ris longer than %1 characters").arg(CustomerNameWidth));
    }
    if (ThinOpen(&ThinCustomersName, {name, address, QString()}) &&
        F(&ThinCustomersName, "MUD_UNIQUENUM")->AsInteger() != F(ds, "MUD_UNIQUENUM")->AsInteger() &&
        F(&ThinCustomersName, "MUD_NAME")->AsString() == name) {
        RefuseAndRetry(QStringLiteral("Customer ") + name + QStringLiteral(" with the same Name is already present either ") +
                       QStringLiteral("as an Active or De-Activated Customer") + CR + CR +
                       QStringLiteral("If not visible, Click on 'Show De-Activated Customers' "));
    }
    if (F(ds, "MUD_UNIQUENUM")->AsInteger() == 0) {
        F(ds, "MUD_UNIQUENUM")->SetAsInteger(UniqueNum());
        F(ds, "MUD_STATUS")->SetAsString(QStringLiteral("T"));
    }
}

void TDM::ThinProductsBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    const QString name = Cleaned(F(ds, "PROD_NAME")->AsString());
    F(ds, "PROD_NAME")->SetAsString(name);
    F(ds, "PROD_NAME_PURCHASED")->SetAsString(Cleaned(F(ds, "PROD_NAME_PURCHASED")->AsString()));
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Product Name Missing"));
    }
    if (name.size() < 3) {
        RefuseAndRetry(QStringLiteral("Product Name Invalid or too Short"));
    }
    // An empty bought-as name is stored as the product's own name (below, and by the
    // server): the look-up compares what will be stored.
    QString boughtAs = F(ds, "PROD_NAME_PURCHASED")->AsString();
    if (boughtAs.isEmpty()) boughtAs = name;
    if (ThinOpen(&ThinProductsNameWeight,
                 {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, F(ds, "PROD_UNIQUENUM")->AsInteger(), name,
                  F(ds, "UNITWEIGHT")->AsFloat(), boughtAs}) &&
        !ConfirmYes(QStringLiteral("New Product: ") + name + CR + QStringLiteral("UnitWeight:  ") +
                    F(ds, "UNITWEIGHT")->AsString() + CR + QStringLiteral("already present under") + CR +
                    QStringLiteral("Product Code:") + F(&ThinProductsNameWeight, "PROD_CODE")->AsString() + CR +
                    QStringLiteral("Product Status:") + F(&ThinProductsNameWeight, "PROD_STATUS")->AsString() + CR +
                    CR + QStringLiteral("Do you want to continue? ") + CR))
        CancelAbort(ds);

    if (F(ds, "DANGEROUSGOODS")->AsString() == QLatin1String("T") &&
        (F(ds, "UN")->AsInteger() == 0 || F(ds, "PACKAGEGROUP")->AsString().isEmpty() ||
         F(ds, "PRIMARYCLASS")->AsFloat() == 0)) {
        ErrorBox(QStringLiteral("Dangerous Goods Info Incomplete"));
        Abort();
    }
    const int un = F(ds, "UN")->AsInteger();
    if (un < 0 || un > 9999) {
        ErrorBox(QStringLiteral("UN Maximum value 9999"));
        Abort();
    }
    const double primary = F(ds, "PRIMARYCLASS")->AsFloat();
    if (primary < 0 || primary > 9.3) {
        ErrorBox(QStringLiteral("Invalid Primary Class (1.0 .. 9.3)"));
        Abort();
    }
    const double sub1 = F(ds, "SUBCLASS1")->AsFloat();
    const double sub2 = F(ds, "SUBCLASS2")->AsFloat();
    if (sub1 < 0 || sub1 > 9.9 || sub2 < 0 || std::trunc(sub2 * 10) > 99) {
        ErrorBox(QStringLiteral("Invalid Sub Class"));
        Abort();
    }
    if (F(ds, "DANGEROUSGOODS")->AsString() != QLatin1String("T")) F(ds, "DANGEROUSGOODS")->SetAsString(QStringLiteral("F"));

    F(ds, "HOUSE_UNIQUENUM")->SetAsInteger(s.CurrentHouseUniqueNum);
    F(ds, "MUD_UNIQUENUM")->SetAsInteger(s.MudBuySellUniqueNum);
    F(ds, "PROD_TYPE")->SetAsString(s.CurrentProductType);
    if (F(ds, "VENDOR_UNIQUENUM")->AsInteger() == 0) {
        F(ds, "PROD_NAME_PURCHASED")->SetAsString(name);
        F(ds, "VENDOR_UNIQUENUM")->SetAsInteger(s.MudBuySellUniqueNum);
        F(ds, "VENDOR_NAME")->SetAsString(s.CurrentMudName);
        FNewProductName = name;
    }
    if (s.PickedCustomerUniqueNum > 0)
        ExecSQLAndCommit(QStringLiteral("UPDATE SESSION_VARS SET CUST_UNIQUENUM = ") +
                         QString::number(s.PickedCustomerUniqueNum));
}

void TDM::ThinProductsAfterInsert(TDataSet* ds) {
    if (F(ds, "PROD_UNIQUENUM")->AsInteger() != 0) return;
    F(ds, "PROD_UNIQUENUM")->SetAsInteger(UniqueNum());
    F(ds, "USER_UNIQUENUM")->SetAsInteger(QVN_Login().UserUniqueNum);
    F(ds, "PROD_STATUS")->SetAsString(QStringLiteral("T"));
}

void TDM::ThinProductsAfterPost(TDataSet*) {
    if (FNewProductName.isEmpty()) return;
    const TBookmark mark = ThinProducts.GetBookmark();
    struct Clear {
        QString& name;
        ~Clear() { name.clear(); }
    } clear{FNewProductName};
    bool failed = false;
    try {
        ThinProducts.ApplyCachedUpdates(2);
    } catch (const EDatabaseError& e) {
        // The changes stay logged for the window's apply; the server-error handler has shown
        // the server's text, anything else is shown here.
        failed = true;
        if (!ServerErrorRaised(&ThinProducts)) ShowMessageBox(e.Message(), mtError, mbOK);
    }
    if (failed || ServerErrorRaised(&ThinProducts)) {
        if (!failed) ThinProducts.ReopenKeepPosition();
        if (ThinProducts.BookmarkValid(mark)) ThinProducts.GotoBookmark(mark);
        return;
    }
    ThinProducts.ReopenKeepPosition();
    ThinProducts.Locate(QStringLiteral("PROD_NAME"), FNewProductName, {});
}

void TDM::ThinBillingMethodBeforePost(TDataSet* ds) {
    if (F(ds, "BILLING_UNIQUENUM")->AsInteger() == 0) F(ds, "BILLING_UNIQUENUM")->SetAsInteger(UniqueNum());
}

void TDM::ThinTicketItemsBeforePost(TDataSet* ds) {
    if (F(ds, "TICKET_UNIQUENUM")->AsInteger() != 0) return;
    const int ticket = F(&ThinTickets, "TICKET_UNIQUENUM")->AsInteger();
    const int entry = ThinOpen(&ThinTicketItemsEntryNo, {ticket})
                          ? F(&ThinTicketItemsEntryNo, "NEXTENTRYNO")->AsInteger()
                          : 0;
    if (entry <= 0) {
        // A line without its number would be stored as entry 0 and clash with the next one.
        ErrorBox(QStringLiteral("The next line number of ticket %1 could not be read from the server.").arg(ticket) +
                 CR + QStringLiteral("The line is kept; post it again."));
        Abort();
    }
    F(ds, "TICKET_UNIQUENUM")->SetAsInteger(ticket);
    F(ds, "TICKET_ENTRYNO")->SetAsInteger(entry);
}

void TDM::ThinRecipesBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    const QString name = F(ds, "RECIPE_NAME")->AsString();
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Recipe Name Missing"));
    }
    if (name.size() < 3) {
        RefuseAndRetry(QStringLiteral("Recipe Name Invalid or too Short"));
    }
    // A stored recipe posted again under its own name is no duplicate of itself.
    const bool renamed = ds->State() != dsEdit || ThinRecipes.NameBeforeEdit != name;
    if (renamed && ThinOpen(&ThinRecipeNames, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, name})) {
        RefuseAndRetry(QStringLiteral("Recipe Name already present"));
    }
}

void TDM::ThinMudCompaniesBeforeOpen(TDataSet*) {
    ThinMudCompanies.ParamByName(QStringLiteral("IS_ATS"))
        .SetAsString(HasRight(urCanMakeAdjustmentTickets) ? QStringLiteral("T") : QStringLiteral("F"));
}

void TDM::DSThinMudCompaniesDataChange(TDataSource*, TField* Field) {
    if (Field || !MudCompanyPostalCodeLabel) return;
    try {
        MudCompanyPostalCodeLabel(PostalCodeLabel(F(&ThinMudCompanies, "COUNTRY")->AsString()));
    } catch (...) {
        // A closed list or a missing column leaves the label as it is.
    }
}

void TDM::DSThinProductsDataChange(TDataSource*, TField*) {
    if (!ThinProducts.Active() || ThinProducts.IsEmpty()) return;
    const TField* name = ThinProducts.FindField(QStringLiteral("PROD_NAME"));
    if (!name || name->AsString().isEmpty()) return;
    QVN_Login().LastProductName = name->AsString();
    QVN_Login().LastProductWeight = F(&ThinProducts, "UNITWEIGHT")->AsString();
}

void TDM::DSThinInventoryDataChange(TDataSource*, TField*) {
    if (!ThinInventory.Active() || ThinInventory.IsEmpty()) return;
    const TField* name = ThinInventory.FindField(QStringLiteral("PROD_NAME"));
    if (!name || name->AsString().isEmpty()) return;
    QVN_Login().ShowProductName = name->AsString();
    QVN_Login().ShowProductWeight = F(&ThinInventory, "UNITWEIGHT")->AsString();
}

/*
 * Sets up the shared datasets of the program and applies the rules that rows must pass before they
 * are stored. The constructor gives the server datasets their statement, update method, table and
 * keys, then ties data sources and handlers to them; the socket must be handed over with
 * SetThinClientSocket before they can talk to the server. A post runs the dataset's before-post
 * handler, which cleans the text, looks for duplicates through a look-up dataset, and takes a new
 * key from UniqueNum when the row still has key 0. A product saved without a vendor goes further:
 * its name is kept in FNewProductName, and the after-post step applies it at once. CloseAll undoes
 * pending work and empties the local tables at log-off.
 */
#include "app/DM.h"

#include "app/CachedDataSets.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "statements/StatementRegistry.h"

#include <cmath>

TDM* DM = nullptr;

namespace {

// Holds both characters, carriage return and line feed, so one CR ends a line in the message
// texts.
const QString CR = QStringLiteral("\r\n");

// Shows the message and returns to the caller, so a rule that must stop the post has to call
// Abort() after it.
void ErrorBox(const QString& text) { ShowMessageBox(text, mtError, mbRetry); }

/// Confirmation with No and OK, the OK button showing "Yes"; true for Yes.
bool ConfirmYes(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbNo | mbOK) == mrOk; }

// The variant picks another text registered under the same name. ThinTrucks, for example, takes
// its statement from the ThinVans entry this way.
QString Stmt(const char* name, const char* variant = "") {
    return StatementText(QLatin1String(name), QLatin1String(variant));
}

// Upper-cases before cleaning. The before-post rules write this form back to the row and compare
// it with stored names, so names typed in different letter case count as the same.
QString Cleaned(const QString& text) { return CleanFieldText(text.toUpper()); }

// The result is used without a null check, so this is for columns the dataset is sure to carry.
// Use FindField or SetIfPresent where a column may be absent.
TField* F(TDataSet* ds, const char* name) { return ds->FieldByName(QLatin1String(name)); }

/// Sets a field the dataset may not carry (the site rule runs on three different results).
void SetIfPresent(TDataSet* ds, const char* name, const QVariant& value) {
    // A read-only column is one the form shows but the table does not hold.
    if (TField* f = ds->FindField(QLatin1String(name)); f && !f->ReadOnly) f->SetValue(value);
}

// Gives up the row's changes as well as the post, whereas a plain Abort() leaves the row as typed.
// A dataset of the cached-update class is handed to CancelAndAbort; another kind is cancelled
// here, and only while a row is being edited or inserted.
[[noreturn]] void CancelAbort(TDataSet* ds) {
    if (auto* u = dynamic_cast<TThinUpdateClientDataSet*>(ds)) CancelAndAbort(u);
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
    Abort();
}

}  // namespace

// Takes the name before the base class step, while the field still holds the value from before the
// edit. ThinRecipesBeforePost compares it with the name being posted. A result without the column
// gives an empty name.
void TThinRecipesDataSet::DoBeforeEdit() {
    TField* f = FindField(QStringLiteral("RECIPE_NAME"));
    NameBeforeEdit = f ? f->AsString() : QString();
    TThinClientDataSet::DoBeforeEdit();
}

// The pipelines take the addresses of data sources, which are declared before them in the class
// and so exist by now. Two pipeline names differ from their member names, those for ThinWarehouses
// and ThinTicketCopies; report layouts go by the names given here, so renaming one to match its
// member would cut it off from them.
TDM::TDM()
    : ppDBDSThinMudCompanies(QStringLiteral("DBDSThinMudCompanies"), &DSThinMudCompanies),
      ppDBThinWholeSalers(QStringLiteral("DBThinWholeSalers"), &DSThinWholeSalers),
      ppDBDSThinWarehouses(QStringLiteral("DBDSThinMudCompanies1"), &DSThinWarehouses),
      ppDBThinTicketCopies(QStringLiteral("DBThinTicketItemsNoDanger1"), &DSThinTicketCopies),
      ppDBThinRentalUnits(QStringLiteral("DBThinRentalUnits"), &DSThinRentalUnits) {
    // The newest instance takes over the global pointer. The destructor therefore checks that the
    // pointer is still its own before clearing it.
    DM = this;
    const TThinUpdateMethod cached = umCached, afterPost = umAfterPost, manual = umManual;

    // Registers with cached updates.
    Setup(ThinCarrier, "ThinCarrier", Stmt("ThinCarrier"), cached, "CARRIER", {"CARRIER_UNIQUENUM"}, "CARRIER_NAME",
          18);
    // This dataset and the next two write to SITES under the same key and differ in the statement
    // that fills them, which is why one before-post rule can serve the three.
    Setup(ThinSites, "ThinSites", Stmt("ThinSites"), cached, "SITES", {"SITE_UNIQUENUM"});
    Setup(ThinSitesAll, "ThinSitesAll", Stmt("ThinSitesAll"), cached, "SITES", {"SITE_UNIQUENUM"});
    Setup(ThinPrint_All, "ThinPrint_All", Stmt("ThinPrint_All"), cached, "SITES", {"SITE_UNIQUENUM"});
    Setup(ThinCustomers, "ThinCustomers", Stmt("ThinCustomers"), cached, "MUDCOMPANIES", {"MUD_UNIQUENUM"}, "1", 18);
    Setup(ThinProducts, "ThinProducts", Stmt("ThinProducts"), cached, "INVENTORY", {"PROD_UNIQUENUM"},
          "PROD_NAME,UNITWEIGHT", 16);
    Setup(ThinInventory, "ThinInventory", Stmt("ThinInventory"), cached, "INVENTORY", {"PROD_UNIQUENUM"}, QString(),
          16);
    Setup(ThinTickets, "ThinTickets", Stmt("ThinTickets"), cached, "TICKETS", {"TICKET_UNIQUENUM"});
    Setup(ThinTicketItems, "ThinTicketItems", Stmt("ThinTicketItems"), cached, "TICKETITEMS",
          {"TICKET_UNIQUENUM", "TICKET_ENTRYNO", "MUD_UNIQUENUM", "PROD_UNIQUENUM"},
          "DANGEROUSGOODS DESC,PROD_NAME,PROD_CODE,UNITWEIGHT");
    Setup(ThinTicketServices, "ThinTicketServices", Stmt("ThinTicketServices"), cached, "TICKETSERVICES",
          {"TICKET_UNIQUENUM", "TICKET_ENTRYNO"});
    Setup(ThinTruckTickets, "ThinTruckTickets", Stmt("ThinTruckTickets"), cached, "TICKETS", {"TICKET_UNIQUENUM"},
          QString(), 18);
    Setup(ThinVanTickets, "ThinVanTickets", Stmt("ThinVanTickets"), cached, "TICKETS", {"TICKET_UNIQUENUM"}, QString(),
          18);
    Setup(ThinMudcompany_Suppliers, "ThinMudcompany_Suppliers", Stmt("ThinMudcompany_Suppliers"), cached,
          "MUDCOMPANY_SUPPLIERS", {"MUD_UNIQUENUM", "SUP_UNIQUENUM"}, QString(), 18);
    Setup(ThinNewSuppliers, "ThinNewSuppliers",
          Stmt("ThinNewSuppliers"), cached,
          "MUDCOMPANIES", {"MUD_UNIQUENUM"}, "MUD_NAME", 18);
    Setup(ThinMRSuppliers, "ThinMRSuppliers", Stmt("ThinMRSuppliers"), cached, "MUDCOMPANIES", {"MUD_UNIQUENUM"},
          "MUD_NAME", 18);
    Setup(ThinOtherWholeSalers, "ThinOtherWholeSalers", Stmt("ThinOtherWholeSalers"), cached, "CUSTOMER_WAREHOUSES",
          {"WHOLE_UNIQUENUM", "WHOLE_NAME"});
    Setup(ThinRecipes, "ThinRecipes", Stmt("ThinRecipes"), cached, "RECIPES", {"RECIPE_UNIQUENUM"});
    Setup(ThinRecipeNames, "ThinRecipeNames", Stmt("ThinRecipeNames"), cached, "RECIPES", {"RECIPE_UNIQUENUM"});
    Setup(ThinRentals, "ThinRentals", Stmt("ThinRentals"), cached, "RENTALUNITS",
          {"HOUSE_UNIQUENUM", "UNIT_UNIQUENUM"});
    // The statement is a variant of the ThinRentalUnits entry, while table and keys are those of
    // ThinRentals.
    Setup(ThinRentalUnits, "ThinRentalUnits", Stmt("ThinRentalUnits", "TICKET_ID_DEL_TICKET_ID"), cached, "RENTALUNITS",
          {"HOUSE_UNIQUENUM", "UNIT_UNIQUENUM"});

    // Server procedures sent at each post: opening them does the work.
    struct PostProc {
        // One row of the table below: the dataset, its statement name and variant, and its single
        // key column.
        TThinClientDataSet* ds;
        const char* name;
        const char* variant;
        const char* key;
    };
    // These differ only in statement and key, so a loop sets them up. ThinPost_CTT and
    // ThinPost_FTT are keyed by WHOLE_NAME, the other six by STATUS.
    for (const PostProc& p :
         {PostProc{&ThinPost_DT, "ThinPost_DT", "", "STATUS"}, PostProc{&ThinPost_DTT, "ThinPost_DTT", "", "STATUS"},
          PostProc{&ThinPost_ST, "ThinPost_ST", "", "STATUS"}, PostProc{&ThinPost_STT, "ThinPost_STT", "", "STATUS"},
          PostProc{&ThinPost_CT, "ThinPost_CT", "W_CT_POST_TICKET_UNIQUENUM", "STATUS"},
          PostProc{&ThinPost_FT, "ThinPost_FT", "", "STATUS"},
          PostProc{&ThinPost_CTT, "ThinPost_CTT", "", "WHOLE_NAME"},
          PostProc{&ThinPost_FTT, "ThinPost_FTT", "", "WHOLE_NAME"}})
        Setup(*p.ds, p.name, Stmt(p.name, p.variant), afterPost, "TICKETS", {QLatin1String(p.key)});
    Setup(ThinFinalPost, "ThinFinalPost", Stmt("ThinFinalPost"), afterPost, "TICKETS", {"STATUS"});
    Setup(ThinVoidTicket, "ThinVoidTicket", Stmt("ThinVoidTicket"), afterPost, "TICKETS", {"STATUS"});
    // Voiding and unvoiding share one registry entry; the variant turns the statement round.
    Setup(ThinUnVoidTicket, "ThinUnVoidTicket", Stmt("ThinVoidTicket", "W_UNVOID_TICKET_TICKET_UNIQUENUM"), afterPost,
          "TICKETS", {"STATUS"});
    // MUD_UNQIUENUM: the parameter's name as the server procedures' callers spell it.
    Setup(ThinGetTicketNo, "ThinGetTicketNo", Stmt("ThinGetTicketNo"), afterPost, "WAREHOUSES", {"HOUSE_UNIQUENUM"});
    // ThinTicketItemsBeforePost opens this one to read NEXTENTRYNO, the number for a new ticket
    // line.
    Setup(ThinTicketItemsEntryNo, "ThinTicketItemsEntryNo", Stmt("ThinTicketItemsEntryNo"), afterPost, "TICKETS",
          {"WHOLE_UNIQUENUM"});
    Setup(ThinRecipeItems, "ThinRecipeItems", Stmt("ThinRecipeItems"), afterPost, "RECIPEITEMS",
          {"RECIPE_UNIQUENUM", "RECIPE_ENTRYNO"});
    Setup(ThinWareMudPrefixPost, "ThinWareMudPrefixPost", Stmt("ThinWareMudPrefixPost"), afterPost,
          "MUDCOMPANY_WAREHOUSES", {"MUD_UNIQUENUM", "HOUSE_UNIQUENUM"});
    Setup(ThinWarehousesPost, "ThinWarehousesPost", Stmt("ThinWarehousesPost"), afterPost, "WAREHOUSES",
          {"HOUSE_UNIQUENUM"});

    // Look-ups.
    Setup(ThinMudCompanies, "ThinMudCompanies", Stmt("ThinMudCompanies"), manual);
    Setup(ThinWarehouses, "ThinWarehouses", Stmt("ThinWarehouses"), manual);
    ThinWarehouses.ReadOnly = true;
    Setup(ThinShipToWarehouses, "ThinShipToWarehouses", Stmt("ThinShipToWarehouses"), manual);
    ThinShipToWarehouses.ReadOnly = true;
    Setup(ThinToWarehouses, "ThinToWarehouses", Stmt("ThinToWarehouses"), manual, QString(), {},
          "W.HOUSE_NAME");  // qualified: both joined tables carry the name
    ThinToWarehouses.ReadOnly = true;
    Setup(ThinLinkedWarehouses, "ThinLinkedWarehouses", Stmt("ThinLinkedWarehouses"), manual);
    Setup(ThinCarrierName, "ThinCarrierName", Stmt("ThinCarrierName"), manual, QString(), {}, "CARRIER_NAME");
    Setup(ThinSitesName, "ThinSitesName", Stmt("ThinSitesName"), manual, QString(), {}, "LSD");
    Setup(ThinSitesLSDRenamed, "ThinSitesLSDRenamed", Stmt("ThinSitesLSDRenamed"), manual, QString(), {}, "LSD");
    Setup(ThinCustomersName, "ThinCustomersName", Stmt("ThinCustomersName"), manual);
    Setup(ThinProductsNameWeight, "ThinProductsNameWeight", Stmt("ThinProductsNameWeight"), manual, QString(), {},
          QString(), 16);
    Setup(ThinSuppliersName, "ThinSuppliersName", Stmt("ThinSuppliersName"), manual);
    Setup(ThinSuppliers, "ThinSuppliers", Stmt("ThinSuppliers"), manual);
    Setup(ThinCustomerLink, "ThinCustomerLink", Stmt("ThinCustomerLink"), manual);
    Setup(ThinWholeSalers, "ThinWholeSalers", Stmt("ThinWholeSalers"), manual, QString(), {}, QString(), 1);
    Setup(ThinAltWholeSalers, "ThinAltWholeSalers", Stmt("ThinAltWholeSalers"), manual, QString(), {}, QString(), 1);
    // The option is added with |= so that options already set on the dataset stay.
    ThinWholeSalers.SQLOptions |= SelectOptionBit(soFetchMemos);
    // A ticket's DESCRIPTION (its comments) is a memo the editors change: it goes with the update.
    ThinTickets.SQLOptions |= SelectOptionBit(soFetchMemos);
    ThinAltWholeSalers.SQLOptions |= SelectOptionBit(soFetchMemos);
    Setup(ThinMudCompany_Wholesalers, "ThinMudCompany_Wholesalers", Stmt("ThinMudCompany_Wholesalers"), manual,
          QString(), {}, "WHOLE_ORDER", 1);
    Setup(ThinVans, "ThinVans", Stmt("ThinVans"), manual);
    // Trucks and vans come from the same registry entry, trucks through the variant.
    Setup(ThinTrucks, "ThinTrucks", Stmt("ThinVans", "DT_TRUCKS_HOUSE_UNIQUENUM"), manual);
    ThinTrucks.ReadOnly = true;
    Setup(ThinDrivers, "ThinDrivers", Stmt("ThinDrivers"), manual, QString(), {}, "DRIVER_NAME");
    Setup(ThinSiteProducts, "ThinSiteProducts", Stmt("ThinSiteProducts"), manual, QString(), {}, QString(), 16);
    Setup(ThinTicketPresent, "ThinTicketPresent", Stmt("ThinTicketPresent"), manual);
    Setup(ThinGetNextTicketNo, "ThinGetNextTicketNo", Stmt("ThinGetNextTicketNo"), manual);
    Setup(W_GetTicketNo, "W_GetTicketNo", Stmt("Select_W_GETTICKETNO"), manual);
    Setup(ThinPrintedButUnpostedTickets, "ThinPrintedButUnpostedTickets", Stmt("ThinPrintedButUnpostedTickets"),
          manual);
    Setup(ThinMSDSheets, "ThinMSDSheets", Stmt("ThinMSDSheets"), manual, QString(), {}, QString(), 16);
    Setup(ThinTanksInfo, "ThinTanksInfo", Stmt("ThinTanksInfo"), manual);
    Setup(ThinTicketLocked, "ThinTicketLocked", Stmt("ThinTicketLocked"), manual);
    Setup(ThinBillingMethod, "ThinBillingMethod", Stmt("ThinBillingMethod"), manual);
    // Set up by hand rather than through Setup: it joins FClientDataSets, so it gets the socket
    // and is closed at log-off, but it is not added to DataModuleDataSets(), so the base forms do
    // not post or apply it.
    ThinQuery.Name = QStringLiteral("ThinQuery");
    ThinQuery.SetUpdateMethod(manual);
    FClientDataSets.push_back(&ThinQuery);

    // Kept out of FClientDataSets altogether. SetThinClientSocket has to name it separately, and
    // UniqueNum opens and closes it around each use.
    FThinUniqueNum.Name = QStringLiteral("ThinUniqueNum");
    FThinUniqueNum.SetSQLText(Stmt("ThinUniqueNum"));

    // Local tables.
    SetupLocal(RxTrucks, "RxTrucks", {"VEH_ID,1,12", "TRUCK_UNIQUENUM,3,0"}, "TRUCK_UNIQUENUM");
    // The last argument names the key column, which is present for the program but hidden from the
    // grids once the table opens.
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
    // Tied before the OnDataChange handlers are assigned below, so this step cannot run them on a
    // half-built module.
    for (const auto& [source, dataSet] : sources) source->SetDataSet(dataSet);

    // Handlers.
    ThinCarrier.BeforePost = [this](TDataSet* d) { ThinCarrierBeforePost(d); };
    // The handler works on the dataset passed to it, not on a named member, so the three site
    // lists can share it.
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

    // Comes last and adds the remaining handler, the one that locks the product columns of ticket
    // lines.
    DataModuleCreate();
}

TDM::~TDM() {
    // The footer hooks are the newest data module's; an older one going leaves them be.
    if (DM == this) FooterData() = TFooterData{};
    // The shared list holds plain pointers to members of this object, so they must be taken out
    // before the members are destroyed. Clearing BeforeOpen drops the handler on ThinMudCompanies,
    // which captures this object.
    for (TThinClientDataSet* d : FClientDataSets) {
        d->BeforeOpen = nullptr;
        DataModuleDataSets().Remove(d);
    }
    // If a newer module has taken over, DM points to that one and must stay.
    if (DM == this) DM = nullptr;
}

// Look-ups leave table and keys empty because they send nothing back. An empty orderBy leaves the
// statement's own order alone, and rows is -1 unless the caller gives a count.
void TDM::Setup(TThinClientDataSet& ds, const char* name, const QString& sql, TThinUpdateMethod method,
                const QString& table, const QStringList& keys, const QString& orderBy, int rows) {
    ds.Name = QLatin1String(name);
    ds.SetSQLText(sql);
    ds.SetUpdateMethod(method);
    ds.UpdateTableName = table;
    ds.PrimeFields = keys;
    if (!orderBy.isEmpty()) ds.SetOrderBy(orderBy);
    ds.RowsToReturn = rows;
    // The address is kept, so the dataset must live as long as the module. The order of the Setup
    // calls becomes the order in which sockets are given and datasets closed, and a dataset set up
    // twice would be listed twice.
    FClientDataSets.push_back(&ds);
    // The base forms post, cancel and apply these with their own.
    DataModuleDataSets().Add(&ds);
}

// The column is hidden from AfterOpen, so this happens again at each opening. The handler holds
// its own copy of hiddenField, because the argument is gone by the time the table opens.
void TDM::SetupLocal(TThinDataSet& ds, const char* name, const QStringList& fastFields, const QString& hiddenField) {
    ds.Name = QLatin1String(name);
    ds.FastFields = fastFields;
    // ThinTicketCopies passes no column to hide and so gets no handler here.
    if (!hiddenField.isEmpty())
        ds.AfterOpen = [hiddenField](TDataSet* d) {
            if (TField* f = d->FindField(hiddenField)) f->Visible = false;
        };
}

void TDM::SetThinClientSocket(TThinClientSocket* socket) {
    for (TThinClientDataSet* d : FClientDataSets) d->SetThinClientSocket(socket);
    // The key generator is not in the list, so without this line UniqueNum could not reach the
    // server through its own statement.
    FThinUniqueNum.SetThinClientSocket(socket);
}

// Works in two passes: first the server datasets are cancelled and closed, then the local tables
// are emptied and closed. The inner try blocks keep a failed cancel or clear on one dataset from
// stopping the work on the rest.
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
            // A closed table is opened first so that ClearRecords has the kept rows to remove.
            if (!d->Active()) d->Open();
            d->ClearRecords();
        } catch (const std::exception&) {
        }
        d->Close();
    }
}

// Key 0 marks a row that has not been stored yet, as the before-post rules test it. The number
// from UniqueNumSource is returned unchecked, so whoever sets that hook must supply a positive
// one; the check below covers the module's own request only.
int TDM::UniqueNum() {
    if (UniqueNumSource) return UniqueNumSource();
    // Closing first makes the statement run again. A dataset left open would offer the number of
    // an earlier call, and two rows would share a key.
    FThinUniqueNum.Close();
    FThinUniqueNum.Open();
    const int key = FThinUniqueNum.Active() && !FThinUniqueNum.IsEmpty()
                        ? FThinUniqueNum.FieldByName(QStringLiteral("UNIQUENUM"))->AsInteger()
                        : 0;
    FThinUniqueNum.Close();
    // An empty result was turned into 0 above, so it is caught here together with zero and
    // negative numbers.
    if (key <= 0) DatabaseError(QStringLiteral("No new record key came from the server"));
    return key;
}

void TDM::DataModuleCreate() {
    // The line's product columns come from the product, never typed into the line.
    ThinTicketItems.AfterOpen = [](TDataSet* d) {
        // A column missing from the result is passed over. The flag is set on the field objects
        // again at each opening.
        for (const char* name : {"PROD_NAME", "PROD_CODE", "UNITWEIGHT", "TANK_NAME", "BULKPRODUCT"})
            if (TField* f = d->FindField(QLatin1String(name))) f->ReadOnly = true;
    };
}

// The checks run from cheap to costly: empty name, length, then the server look-up. The key is
// drawn last, so a refused new carrier uses up no number and still counts as new when posted
// again.
void TDM::ThinCarrierBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    const QString name = Cleaned(F(ds, "CARRIER_NAME")->AsString());
    // Written back before the checks, so the user sees and corrects the cleaned name, and that is
    // the text that gets stored.
    F(ds, "CARRIER_NAME")->SetAsString(name);
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Carrier Name Missing"));
    }
    // The register's width; the column itself is wider, so the server would take more.
    if (constexpr int width = 40; name.size() > width) {
        // A name of 40 characters passes and one of 41 is refused. The length is that of the
        // cleaned text.
        RefuseAndRetry(QStringLiteral("Carrier Name ") + name + QStringLiteral("\ris longer than %1 characters").arg(width));
    }
    // A duplicate needs another key and exactly the same name. Carrier 57 saved again finds
    // itself, 57 equals 57, and passes; a new row has key 0, which differs from a stored key, so
    // an exact match is refused.
    if (ThinOpen(&ThinCarrierName, {s.CurrentHouseUniqueNum, name}) &&
        F(&ThinCarrierName, "CARRIER_UNIQUENUM")->AsInteger() != F(ds, "CARRIER_UNIQUENUM")->AsInteger() &&
        F(&ThinCarrierName, "CARRIER_NAME")->AsString() == name) {
        RefuseAndRetry(QStringLiteral("Carrier ") + name + QStringLiteral(" Already Present "));
    }
    // Status "T" is given to new carriers only; a stored one keeps its status.
    if (F(ds, "CARRIER_UNIQUENUM")->AsInteger() == 0) {
        F(ds, "CARRIER_UNIQUENUM")->SetAsInteger(UniqueNum());
        F(ds, "CARRIER_STATUS")->SetAsString(QStringLiteral("T"));
    }
}

// Asks about a rename first and looks for a duplicate second, so a rename the user has confirmed
// can still be refused because another site bears the name.
void TDM::ThinSitesBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    // Filled in only when empty, so a stored site keeps its warehouse.
    if (F(ds, "HOUSE_UNIQUENUM")->AsInteger() == 0) F(ds, "HOUSE_UNIQUENUM")->SetAsInteger(s.CurrentHouseUniqueNum);
    const QString lsd = Cleaned(F(ds, "LSD")->AsString());
    F(ds, "LSD")->SetAsString(lsd);
    if (lsd.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Site Name Missing"));
    }
    const int site = F(ds, "SITE_UNIQUENUM")->AsInteger();
    // The look-up goes by the site's key and brings the name as stored, which is then compared
    // with the cleaned new one. Typing a stored upper-case name in small letters is therefore no
    // rename and raises no question.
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
        // The row is not cancelled here, unlike after a refused rename, so the typed values stay
        // for correction.
        ErrorBox(QStringLiteral("Site ") + lsd + QStringLiteral(" Already Present"));
        Abort();
    }
    if (site == 0) {
        F(ds, "SITE_UNIQUENUM")->SetAsInteger(UniqueNum());
        // The three site lists carry different columns, so those a list lacks, or shows read-only,
        // are skipped instead of failing the post.
        SetIfPresent(ds, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetIfPresent(ds, "HOUSE_NAME", s.CurrentHouseName);
        SetIfPresent(ds, "SITE_STATUS", QStringLiteral("T"));
        SetIfPresent(ds, "WELLCOMPLETED", QStringLiteral("F"));
    }
}

// Follows the same path as carriers: clean and write back, check name and width, look for a
// duplicate, then draw a key for a new row. The address is cleaned too because it goes into the
// look-up.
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
    // The address is passed to the statement, but the test here compares only key and name.
    if (ThinOpen(&ThinCustomersName, {name, address, QString()}) &&
        F(&ThinCustomersName, "MUD_UNIQUENUM")->AsInteger() != F(ds, "MUD_UNIQUENUM")->AsInteger() &&
        F(&ThinCustomersName, "MUD_NAME")->AsString() == name) {
        RefuseAndRetry(QStringLiteral("Customer ") + name + QStringLiteral(" with the same Name is already present either ") +
                       QStringLiteral("as an Active or De-Activated Customer") + CR + CR +
                       QStringLiteral("If not visible, Click on 'Show De-Activated Customers' "));
    }
    // Reached after the checks, so a refused customer draws no key. A stored customer keeps its
    // status, including a de-activated one.
    if (F(ds, "MUD_UNIQUENUM")->AsInteger() == 0) {
        F(ds, "MUD_UNIQUENUM")->SetAsInteger(UniqueNum());
        F(ds, "MUD_STATUS")->SetAsString(QStringLiteral("T"));
    }
}

// Checks come first and in a fixed order: name, possible duplicate, dangerous goods data, number
// ranges. After them the owner columns are filled from the session. This handler draws no key,
// since ThinProductsAfterInsert gave the row one when it was inserted.
void TDM::ThinProductsBeforePost(TDataSet* ds) {
    const TQVN_Session& s = QVN_Login();
    const QString name = Cleaned(F(ds, "PROD_NAME")->AsString());
    F(ds, "PROD_NAME")->SetAsString(name);
    F(ds, "PROD_NAME_PURCHASED")->SetAsString(Cleaned(F(ds, "PROD_NAME_PURCHASED")->AsString()));
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Product Name Missing"));
    }
    // Counted after cleaning: two characters are refused, three pass.
    if (name.size() < 3) {
        RefuseAndRetry(QStringLiteral("Product Name Invalid or too Short"));
    }
    // An empty bought-as name is stored as the product's own name (below, and by the
    // server): the look-up compares what will be stored.
    QString boughtAs = F(ds, "PROD_NAME_PURCHASED")->AsString();
    if (boughtAs.isEmpty()) boughtAs = name;
    // Here a row found leads to a question, not a refusal, so the same name and weight can be kept
    // on purpose. Answering No drops the edit through CancelAbort, while the errors further down
    // leave the row as typed.
    if (ThinOpen(&ThinProductsNameWeight,
                 {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, F(ds, "PROD_UNIQUENUM")->AsInteger(), name,
                  F(ds, "UNITWEIGHT")->AsFloat(), boughtAs}) &&
        !ConfirmYes(QStringLiteral("New Product: ") + name + CR + QStringLiteral("UnitWeight:  ") +
                    F(ds, "UNITWEIGHT")->AsString() + CR + QStringLiteral("already present under") + CR +
                    QStringLiteral("Product Code:") + F(&ThinProductsNameWeight, "PROD_CODE")->AsString() + CR +
                    QStringLiteral("Product Status:") + F(&ThinProductsNameWeight, "PROD_STATUS")->AsString() + CR +
                    CR + QStringLiteral("Do you want to continue? ") + CR))
        CancelAbort(ds);

    // Goods marked "T" need all three: UN number, package group and primary class. UN 1993 with
    // class 3 but no package group is refused.
    if (F(ds, "DANGEROUSGOODS")->AsString() == QLatin1String("T") &&
        (F(ds, "UN")->AsInteger() == 0 || F(ds, "PACKAGEGROUP")->AsString().isEmpty() ||
         F(ds, "PRIMARYCLASS")->AsFloat() == 0)) {
        ErrorBox(QStringLiteral("Dangerous Goods Info Incomplete"));
        Abort();
    }
    const int un = F(ds, "UN")->AsInteger();
    // Applies to goods not marked dangerous as well. Zero passes and stands for no number; for
    // dangerous goods it was stopped above.
    if (un < 0 || un > 9999) {
        ErrorBox(QStringLiteral("UN Maximum value 9999"));
        Abort();
    }
    const double primary = F(ds, "PRIMARYCLASS")->AsFloat();
    // Zero passes here because ordinary goods have no class; a dangerous product with class 0 has
    // already been refused.
    if (primary < 0 || primary > 9.3) {
        ErrorBox(QStringLiteral("Invalid Primary Class (1.0 .. 9.3)"));
        Abort();
    }
    const double sub1 = F(ds, "SUBCLASS1")->AsFloat();
    const double sub2 = F(ds, "SUBCLASS2")->AsFloat();
    // The second value is cut to whole tenths before it is compared: 9.95 gives 99 and passes, 10
    // gives 100 and is refused. Zero passes for both.
    if (sub1 < 0 || sub1 > 9.9 || sub2 < 0 || std::trunc(sub2 * 10) > 99) {
        ErrorBox(QStringLiteral("Invalid Sub Class"));
        Abort();
    }
    // An empty or other value becomes "F", so the stored column holds just "T" or "F".
    if (F(ds, "DANGEROUSGOODS")->AsString() != QLatin1String("T")) F(ds, "DANGEROUSGOODS")->SetAsString(QStringLiteral("F"));

    // These three are written at each post, edits included, so the session's values replace what
    // the row held.
    F(ds, "HOUSE_UNIQUENUM")->SetAsInteger(s.CurrentHouseUniqueNum);
    F(ds, "MUD_UNIQUENUM")->SetAsInteger(s.MudBuySellUniqueNum);
    F(ds, "PROD_TYPE")->SetAsString(s.CurrentProductType);
    // With no vendor given, the session's company becomes the vendor and the bought-as name is
    // overwritten with the product name, even if another was typed. Setting FNewProductName is
    // what makes ThinProductsAfterPost apply the row at once.
    if (F(ds, "VENDOR_UNIQUENUM")->AsInteger() == 0) {
        F(ds, "PROD_NAME_PURCHASED")->SetAsString(name);
        F(ds, "VENDOR_UNIQUENUM")->SetAsInteger(s.MudBuySellUniqueNum);
        F(ds, "VENDOR_NAME")->SetAsString(s.CurrentMudName);
        FNewProductName = name;
    }
    // Sent to the server and committed straight away, before the product row itself is stored, and
    // only when a customer has been picked.
    if (s.PickedCustomerUniqueNum > 0)
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), {},
                                       {{QStringLiteral("VALUE"), s.PickedCustomerUniqueNum}}));
}

// Giving the key at insert means the duplicate look-up before the post already has the product's
// own key to pass on. A row that has a key is left untouched.
void TDM::ThinProductsAfterInsert(TDataSet* ds) {
    if (F(ds, "PROD_UNIQUENUM")->AsInteger() != 0) return;
    F(ds, "PROD_UNIQUENUM")->SetAsInteger(UniqueNum());
    F(ds, "USER_UNIQUENUM")->SetAsInteger(QVN_Login().UserUniqueNum);
    F(ds, "PROD_STATUS")->SetAsString(QStringLiteral("T"));
}

// Applies a product that ThinProductsBeforePost flagged as having had no vendor; other products
// stay in the cached changes until their window applies them.
void TDM::ThinProductsAfterPost(TDataSet*) {
    if (FNewProductName.isEmpty()) return;
    // Taken before the apply, so the failure path can return to the row being worked on.
    const TBookmark mark = ThinProducts.GetBookmark();
    // Empties the name on each way out, early return and exception included, so a later post does
    // not repeat this step. It holds a reference and runs at the end of the method, after Locate
    // has used the name.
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
    // A failure shows up in two ways: as an exception, or as a server error flagged without one.
    // Only the second reopens the list; after an exception the changes are still logged, and the
    // list is left open with them. The bookmark is tested because a reopened list may no longer
    // hold that row.
    if (failed || ServerErrorRaised(&ThinProducts)) {
        if (!failed) ThinProducts.ReopenKeepPosition();
        if (ThinProducts.BookmarkValid(mark)) ThinProducts.GotoBookmark(mark);
        return;
    }
    ThinProducts.ReopenKeepPosition();
    // Searches by name alone, using the cleaned text that was stored, so the new product is the
    // current row after the reload.
    ThinProducts.Locate(QStringLiteral("PROD_NAME"), FNewProductName, {});
}

// New billing rows need only a key; nothing else is checked, and a row with a key passes
// unchanged.
void TDM::ThinBillingMethodBeforePost(TDataSet* ds) {
    if (F(ds, "BILLING_UNIQUENUM")->AsInteger() == 0) F(ds, "BILLING_UNIQUENUM")->SetAsInteger(UniqueNum());
}

// A line that already has its ticket key has been numbered, so an edit keeps its number. For a new
// line, ThinTickets must stand on the ticket the line belongs to.
void TDM::ThinTicketItemsBeforePost(TDataSet* ds) {
    if (F(ds, "TICKET_UNIQUENUM")->AsInteger() != 0) return;
    const int ticket = F(&ThinTickets, "TICKET_UNIQUENUM")->AsInteger();
    // A look-up without a row gives 0, which the test below treats like a bad number.
    const int entry = ThinOpen(&ThinTicketItemsEntryNo, {ticket})
                          ? F(&ThinTicketItemsEntryNo, "NEXTENTRYNO")->AsInteger()
                          : 0;
    if (entry <= 0) {
        // A line without its number would be stored as entry 0 and clash with the next one.
        ErrorBox(QStringLiteral("The next line number of ticket %1 could not be read from the server.").arg(ticket) +
                 CR + QStringLiteral("The line is kept; post it again."));
        Abort();
    }
    // Both columns are set after the number is known. If the look-up fails, the ticket key stays
    // 0, so posting the line again runs the whole step anew.
    F(ds, "TICKET_UNIQUENUM")->SetAsInteger(ticket);
    F(ds, "TICKET_ENTRYNO")->SetAsInteger(entry);
}

// Unlike the other registers, the recipe name is checked and stored as typed, with no upper-casing
// or cleaning.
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
    // The look-up has no key to tell a recipe from itself, so it is skipped when an edit leaves
    // the name alone: changing other columns of "BASE MIX" asks nothing, renaming it to "BASE MIX
    // 2" does. An insert is looked up in any case.
    if (renamed && ThinOpen(&ThinRecipeNames, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, name})) {
        RefuseAndRetry(QStringLiteral("Recipe Name already present"));
    }
}

// Set before each opening because the statement needs the value when it runs, and the user's
// rights may have changed since the last one.
void TDM::ThinMudCompaniesBeforeOpen(TDataSet*) {
    ThinMudCompanies.ParamByName(QStringLiteral("IS_ATS"))
        .SetAsString(HasRight(urCanMakeAdjustmentTickets) ? QStringLiteral("T") : QStringLiteral("F"));
}

// A non-null Field means a single column changed; the label follows the row, so it is worked out
// only when the row as a whole changes, and only while a window has set the hook.
void TDM::DSThinMudCompaniesDataChange(TDataSource*, TField* Field) {
    if (Field || !MudCompanyPostalCodeLabel) return;
    try {
        MudCompanyPostalCodeLabel(PostalCodeLabel(F(&ThinMudCompanies, "COUNTRY")->AsString()));
    } catch (...) {
        // A closed list or a missing column leaves the label as it is.
    }
}

// Remembers the product last stood on in the session. An empty or closed list, or a row without a
// name, returns early, so the earlier name and weight stay in place as a pair.
void TDM::DSThinProductsDataChange(TDataSource*, TField*) {
    if (!ThinProducts.Active() || ThinProducts.IsEmpty()) return;
    const TField* name = ThinProducts.FindField(QStringLiteral("PROD_NAME"));
    if (!name || name->AsString().isEmpty()) return;
    QVN_Login().LastProductName = name->AsString();
    QVN_Login().LastProductWeight = F(&ThinProducts, "UNITWEIGHT")->AsString();
}

// Does the same for ThinInventory, but fills the separate Show values, so moving through the
// inventory does not disturb the product remembered above.
void TDM::DSThinInventoryDataChange(TDataSource*, TField*) {
    if (!ThinInventory.Active() || ThinInventory.IsEmpty()) return;
    const TField* name = ThinInventory.FindField(QStringLiteral("PROD_NAME"));
    if (!name || name->AsString().isEmpty()) return;
    QVN_Login().ShowProductName = name->AsString();
    QVN_Login().ShowProductWeight = F(&ThinInventory, "UNITWEIGHT")->AsString();
}

#pragma once
// The data module: the client datasets more than one window works on (registers, the
// ticket being edited, the server's posting, numbering and void procedures, look-ups and
// the free statement ThinQuery), their data sources and report pipelines, and the rules
// applied before rows of the shared registers are stored.  One instance, DM, created first
// at start-up; every dataset talks through the login window's socket (SetThinClientSocket).

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinCustomDataset.h"
#include "platform/data/DataSource.h"
#include "platform/report/DBPipeline.h"

#include <QString>
#include <functional>
#include <vector>

/// ThinRecipes: remembers the stored name when an edit starts, so that the duplicate rule
/// can tell a rename from a plain edit.
class TThinRecipesDataSet : public TThinClientDataSet {
public:
    /// RECIPE_NAME as it was when the current edit began; empty for an insert.
    QString NameBeforeEdit;

protected:
    void DoBeforeEdit() override;
};

/// The widest customer or company name the program keeps (MUD_NAME).
inline constexpr int CustomerNameWidth = 40;

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // ---- registers with cached updates ----
    TThinClientDataSet ThinCarrier, ThinSites, ThinSitesAll, ThinPrint_All, ThinCustomers, ThinProducts,
        ThinInventory, ThinTickets, ThinTicketItems, ThinTicketServices, ThinTruckTickets, ThinVanTickets,
        ThinMudcompany_Suppliers, ThinNewSuppliers, ThinMRSuppliers, ThinOtherWholeSalers;
    TThinRecipesDataSet ThinRecipes;
    TThinClientDataSet ThinRecipeNames, ThinRentals, ThinRentalUnits;

    // ---- server procedures sent at each post ----
    TThinClientDataSet ThinPost_DT, ThinPost_DTT, ThinPost_ST, ThinPost_STT, ThinPost_CT, ThinPost_FT,
        ThinPost_CTT, ThinPost_FTT, ThinFinalPost, ThinVoidTicket, ThinUnVoidTicket, ThinGetTicketNo,
        ThinTicketItemsEntryNo, ThinRecipeItems, ThinWareMudPrefixPost, ThinWarehousesPost;

    // ---- look-ups (nothing sent back) ----
    TThinClientDataSet ThinMudCompanies, ThinWarehouses, ThinShipToWarehouses, ThinToWarehouses,
        ThinLinkedWarehouses, ThinCarrierName, ThinSitesName, ThinSitesLSDRenamed, ThinCustomersName,
        ThinProductsNameWeight, ThinSuppliersName, ThinSuppliers, ThinCustomerLink, ThinWholeSalers,
        ThinAltWholeSalers, ThinMudCompany_Wholesalers, ThinVans, ThinTrucks, ThinDrivers, ThinSiteProducts,
        ThinTicketPresent, ThinGetNextTicketNo, W_GetTicketNo, ThinPrintedButUnpostedTickets, ThinMSDSheets,
        ThinTanksInfo, ThinTicketLocked, ThinBillingMethod;
    /// The free statement of the shared routines (ExecSQLAndCommit, CommitRetain).
    TThinClientDataSet ThinQuery;

    // ---- local tables ----
    TThinDataSet RxTrucks, RxVans, ThinTicketCopies;

    // ---- data sources ----
    TDataSource DSThinMudCompanies, DSThinCarrier, DSThinCustomers, DSThinWholeSalers, DSThinDrivers,
        DSThinInventory, DSThinProducts, DSThinToWarehouses, DSThinNewSuppliers, DSThinWarehouses,
        DSThinShipToWarehouses, DSThinWareMudPrefixPost, DSRxTrucks, DSRxVans, DSThinBillingMethod,
        DSThinTicketCopies, DSThinRentalUnits, DSThinMSDSheets, DSThinSiteProducts, DSMRThinSuppliers;

    // ---- report pipelines (user names as the layouts know them) ----
    qvn::report::TppDBPipeline ppDBDSThinMudCompanies, ppDBThinWholeSalers, ppDBDSThinWarehouses,
        ppDBThinTicketCopies, ppDBThinRentalUnits;

    /// Every server dataset of the module, in declaration order (log-off closes them,
    /// the base form applies and cancels them).
    const std::vector<TThinClientDataSet*>& ClientDataSets() const { return FClientDataSets; }
    /// Gives every server dataset the login window's socket.
    void SetThinClientSocket(TThinClientSocket* socket);
    /// Discards every pending change and closes every server dataset (log-off).
    void CloseAll();

    // ---- hooks filled by later windows ----
    /// The next record key (the login window's UniqueNum).  Unset, the module takes it
    /// from the server's generator itself.
    std::function<int()> UniqueNumSource;
    /// The mud company window's postal-code label (FMudCompanies.LPostalCode); unset while
    /// that window does not exist.
    std::function<void(const QString& caption)> MudCompanyPostalCodeLabel;

    /// The next record key: UniqueNumSource, else QVN_GEN_ID('UNIQUENUM', 1).
    int UniqueNum();

    // ---- handlers (public so that tests call them as the platform would) ----
    void DataModuleCreate();
    void ThinCarrierBeforePost(TDataSet* DataSet);
    void ThinSitesBeforePost(TDataSet* DataSet);
    void ThinCustomersBeforePost(TDataSet* DataSet);
    void ThinProductsBeforePost(TDataSet* DataSet);
    void ThinProductsAfterInsert(TDataSet* DataSet);
    void ThinProductsAfterPost(TDataSet* DataSet);
    void ThinBillingMethodBeforePost(TDataSet* DataSet);
    void ThinTicketItemsBeforePost(TDataSet* DataSet);
    void ThinRecipesBeforePost(TDataSet* DataSet);
    void ThinMudCompaniesBeforeOpen(TDataSet* DataSet);
    void DSThinMudCompaniesDataChange(TDataSource* Sender, TField* Field);
    void DSThinProductsDataChange(TDataSource* Sender, TField* Field);
    void DSThinInventoryDataChange(TDataSource* Sender, TField* Field);

    /// The product saved with no vendor, between the before-post rule and the after-post step.
    QString NewProductName() const { return FNewProductName; }

private:
    void Setup(TThinClientDataSet& ds, const char* name, const QString& sql, TThinUpdateMethod method,
               const QString& table = QString(), const QStringList& keys = {}, const QString& orderBy = QString(),
               int rows = -1);
    void SetupLocal(TThinDataSet& ds, const char* name, const QStringList& fastFields, const QString& hiddenField);

    std::vector<TThinClientDataSet*> FClientDataSets;
    TThinClientDataSet FThinUniqueNum;
    QString FNewProductName;
};

/// The instance created at start-up (nullptr before and after).
extern TDM* DM;

// The register's actions beyond plain editing: bought-as names and suppliers, duplicates,
// deleting unused products, rebalancing, the next warehouse and the list-price refresh.

#include "masterdata/MudProducts.h"
#include "masterdata/MSDS.h"
#include "masterdata/Tanks.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QLocale>

namespace {

const QString CR = QStringLiteral("\r");

// Every action in these methods works on the current row of this one shared dataset, so a Locate,
// Append or reopen changes which product the next line touches.
TThinClientDataSet& Products() { return DM->ThinProducts; }

// Scope guard around a write that may repeat an existing product: the constructor runs and commits
// the DUP_PRODUCT_EXCEPTION_NULL statement, the destructor the DUP_PRODUCT_EXCEPTION_T one.
// Declare it before the edit and keep it alive until ApplyProducts has returned, because that is
// where the change goes to the server. An early return or an exception still runs the second
// statement.
class TDupProductsAllowed {
public:
    TDupProductsAllowed() { ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("DUP_PRODUCT_EXCEPTION_NULL"))); }
    ~TDupProductsAllowed() { ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("DUP_PRODUCT_EXCEPTION_T"))); }
    // A copy would run the closing statement twice, the first time while the write is still going
    // on.
    TDupProductsAllowed(const TDupProductsAllowed&) = delete;
    TDupProductsAllowed& operator=(const TDupProductsAllowed&) = delete;
};

/// The session's current mud company, ArchiveReadOnly and the supplier mode, put back on
/// every way out of the supplier pick.
class TSupplierPickState {
public:
    TSupplierPickState()
        : FArchive(ArchiveReadOnly), FMudKey(QVN_Login().CurrentMudUniqueNum), FMudName(QVN_Login().CurrentMudName)
    {
    }
    ~TSupplierPickState()
    {
        TQVN_Session& s = QVN_Login();
        // The mode is set to false rather than to a saved value; that is enough because the
        // supplier pick refuses to start while the mode is on.
        s.SupplierMode = false;
        ArchiveReadOnly = FArchive;
        s.CurrentMudUniqueNum = FMudKey;
        s.CurrentMudName = FMudName;
    }
    TSupplierPickState(const TSupplierPickState&) = delete;
    TSupplierPickState& operator=(const TSupplierPickState&) = delete;

private:
    bool FArchive;
    int FMudKey;
    QString FMudName;
};

// Fifteen significant digits keep binary rounding noise out of the prompts and drop trailing
// zeros: 50.0 reads "50" and 8.35 reads "8.35".
QString WeightText(double w) { return QString::number(w, 'g', 15); }

}  // namespace

// Common gate of the reset, assign and duplicate actions. Unposted changes are asked about first;
// after that the list must be writable, the user must hold the edit right and there must be a
// current row.
bool TFMudProducts::MayRunAction()
{
    if (MsgNeedToPost()) return false;
    return !Products().ReadOnly && HasRight(urCanEditProducts) && HasRow(&Products());
}

void TFMudProducts::ApplyProducts()
{
    // The key is read before the reopen, which may leave the cursor on another row.
    const int key = FieldInt(Products(), "PROD_UNIQUENUM");
    QString error;
    Products().ApplyCachedUpdates(2, &error);
    Products().ReopenKeepPosition();
    DBGridProductsRowChanged();
    // Returns to the product that was just written; a key of 0 or less is not searched for.
    if (key > 0) Products().Locate(QStringLiteral("PROD_UNIQUENUM"), key, {});
}

void TFMudProducts::DBProdBoughtNameEnter()
{
    SetListReadOnly(ListReadOnly());
    if (ArchiveReadOnly || !HasRow(&Products())) return;
    // Pending changes are sent before the edit's state is decided, so typing a bought-as name
    // starts from an applied row.
    if (Products().HasPendingChanges()) {
        QString error;
        Products().ApplyCachedUpdates(2, &error);
    }
    // The name can be typed only while the product's vendor is its own mud company. With
    // MUD_UNIQUENUM 12 and VENDOR_UNIQUENUM 12 the edit is open; with vendor 30 it is locked, and
    // the name changes through the supplier pick or the reset.
    DBProdBoughtName->SetReadOnlyData(FieldInt(Products(), "MUD_UNIQUENUM") != FieldInt(Products(), "VENDOR_UNIQUENUM"));
}

void TFMudProducts::Menu_Reset_Bought_as_Product_NameClick()
{
    if (!MayRunAction()) return;
    if (ShowMessageBox(QStringLiteral("Reset Bought as Name and Supplier for:") + CR + FieldText(Products(), "PROD_NAME") +
                           QStringLiteral("?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Lives to the end of the method, so it covers both the Post and ApplyProducts.
    const TDupProductsAllowed allowed;
    Products().Edit();
    Products().FieldByName(QStringLiteral("PROD_NAME_PURCHASED"))->SetAsString(FieldText(Products(), "PROD_NAME"));
    // Making the company its own vendor again is also what lets DBProdBoughtNameEnter open the
    // bought-as edit for typing.
    Products().FieldByName(QStringLiteral("VENDOR_UNIQUENUM"))->SetAsInteger(FieldInt(Products(), "MUD_UNIQUENUM"));
    Products().FieldByName(QStringLiteral("VENDOR_NAME"))->SetAsString(FieldText(Products(), "MUD_NAME"));
    Products().Post();
    ApplyProducts();
}

// Fills the supplier menu for the current warehouse and company and shows it. The answer comes
// back in the session: PickedSupplierTag above 0 is a choice, 0 means none was made.
void TFMudProducts::GetPossibleSuppliers(int vendorKey)
{
    TQVN_Session& s = QVN_Login();
    // Cleared before anything else, so that a menu that is dismissed or not shown cannot pass on
    // the supplier of an earlier call.
    s.PickedSupplierTag = 0;
    s.PickedSupplierName.clear();
    ThinOpen(&DM->ThinSuppliers, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum});
    PopUpWholeSalersMenu->Clear();
    for (DM->ThinSuppliers.First(); !DM->ThinSuppliers.Eof(); DM->ThinSuppliers.Next()) {
        const int key = FieldInt(DM->ThinSuppliers, "WHOLE_UNIQUENUM");
        TMenuItem* item = PopUpWholeSalersMenu->AddItem(FieldText(DM->ThinSuppliers, "WHOLE_NAME"), key, key == vendorKey);
        item->OnClick = [](TMenuItem* chosen) {
            TQVN_Session& session = QVN_Login();
            // While a supplier's list is open, a menu click must not replace the supplier it was
            // opened for.
            if (session.SupplierMode) return;
            session.PickedSupplierTag = chosen->Tag;
            session.PickedSupplierName = chosen->text();
        };
    }
    // With fewer than two suppliers, or with the setting at "F", no menu appears and the tag stays
    // 0, so the caller's pick ends without a change.
    if (ReadRegistryString(QStringLiteral("Other Suppliers PopUp")) != QLatin1String("F") && PopUpWholeSalersMenu->Count() > 1) {
        const QPoint at(x() + width() - 8, y() + 24);
        TMenuItem* chosen = PopupSuppliers ? PopupSuppliers(*PopUpWholeSalersMenu, at) : PopUpWholeSalersMenu->Popup(at);
        // The PopupSuppliers hook just returns an item, so its handler is run here; after the
        // menu's own Popup it is not called from this place.
        if (chosen && chosen->OnClick && PopupSuppliers) chosen->OnClick(chosen);
    }
    EndWait();
}

// Runs in two stages. First a supplier is chosen and a second TFMudProducts opens modally on that
// supplier's products, leaving its pick in the session. Then, with the session put back, the pick
// is confirmed, checked for a duplicate and written to the product the user started from.
// SupplierMode keeps the nested list from starting a pick of its own.
void TFMudProducts::Menu_Assign_a_Bought_as_Product_Name_from_a_SupplierClick()
{
    TQVN_Session& s = QVN_Login();
    if (s.SupplierMode || !MayRunAction()) return;
    const QString name = FieldText(Products(), "PROD_NAME");
    const double weight = Products().FieldByName(QStringLiteral("UNITWEIGHT"))->AsFloat();
    if (ShowMessageBox(QStringLiteral("Change Bought as Name for:") + CR + name + CR + QStringLiteral("Weight: ") +
                           WeightText(weight) + QStringLiteral(" ?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The nested window works on the same shared dataset, so the product's key and the list's
    // read-only state are kept here and put back afterwards.
    const int key = FieldInt(Products(), "PROD_UNIQUENUM");
    const bool listReadOnly = Products().ReadOnly;
    // Zero marks "nothing picked"; without it an earlier pick would count as this one's.
    s.PickedProductUniqueNum = 0;
    {
        // The block's end matters: it restores the session's company before the list is rebuilt
        // and before the duplicate search below, which must look under the user's own company and
        // not the supplier's.
        const TSupplierPickState restore;
        GetPossibleSuppliers(FieldInt(Products(), "VENDOR_UNIQUENUM"));
        if (s.PickedSupplierTag > 0) {
            // The supplier takes the place of the current company before the nested window is
            // constructed.
            s.CurrentMudUniqueNum = s.PickedSupplierTag;
            s.CurrentMudName = s.PickedSupplierName;
            DoCancelUpdates();
            s.SupplierMode = true;
            ArchiveReadOnly = true;
            hide();
            try {
                TFMudProducts supplierList(this);
                supplierList.setWindowTitle(QStringLiteral("Select a Mud Product for a Bought as Product Name"));
                if (ShowSupplierList) ShowSupplierList(supplierList);
                else supplierList.exec();
            } catch (...) {
                // The register comes back whatever the supplier list did.
            }
            show();
        }
    }
    SetListReadOnly(listReadOnly);
    KeepProduct(key);
    if (s.PickedProductUniqueNum <= 0) return;
    const QString picked = s.PickedProductName;
    const QString vendor = s.PickedVendorName;
    if (ShowMessageBox(QStringLiteral("Change Bought as Name for") + CR + name + CR + QStringLiteral("Weight: ") +
                           WeightText(weight) + QStringLiteral(" to:") + CR + picked + CR + QStringLiteral("from Supplier:") +
                           CR + vendor + QStringLiteral("?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // A duplicate agrees in all five fields. The same bought-as name from the same vendor at
    // weight 50 does not stand in the way of a product at weight 100.
    if (Products().Locate(QStringLiteral("House_UniqueNum;Mud_UniqueNum;Vendor_UniqueNum;Prod_Name_Purchased;UnitWeight"),
                          QVariantList{s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, s.PickedVendorUniqueNum, picked, weight},
                          {})) {
        ShowMessageBox(QStringLiteral("A product bought as: ") + picked + CR + QStringLiteral(" from vendor: ") + vendor + CR +
                           QStringLiteral("does already exists!"),
                       mtError, mbOK);
        // The successful search left the cursor on the other product; go back to the one the user
        // had.
        Products().Locate(QStringLiteral("PROD_UNIQUENUM"), key, {});
        return;
    }
    // Edit changes the current row, so the cursor is put on the original product first.
    Products().Locate(QStringLiteral("PROD_UNIQUENUM"), key, {});
    Products().Edit();
    Products().FieldByName(QStringLiteral("PROD_NAME_PURCHASED"))->SetAsString(picked);
    Products().FieldByName(QStringLiteral("VENDOR_UNIQUENUM"))->SetAsInteger(s.PickedVendorUniqueNum);
    Products().FieldByName(QStringLiteral("VENDOR_NAME"))->SetAsString(vendor);
    Products().Post();
    ApplyProducts();
}

// Copies the current product into a new row with its own key and no stock. The values are taken
// into a list first, because Append moves the cursor off the source row.
void TFMudProducts::Menu_Duplicate_ProductClick()
{
    if (!MayRunAction()) return;
    if (ShowMessageBox(QStringLiteral("Duplicate Product:") + CR + FieldText(Products(), "PROD_NAME") + QStringLiteral("?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The copy has the same name, vendor and weight as its source, so it needs the duplicate
    // exception until it is applied.
    const TDupProductsAllowed allowed;
    QVariantList values;
    const int count = Products().FieldCount();
    for (int i = 0; i < count; ++i) values << Products().Fields()[i]->Value();
    Products().Append();
    // The appended row's own key, saved before the copy loop writes the source's key over it.
    const int newKey = FieldInt(Products(), "PROD_UNIQUENUM");
    // The supplier's, the sheet's and the users' names come from the keys on the server:
    // the list carries each twice (the table's and the joined one), and an insert may
    // name a column once.
    static const QStringList derived = {QStringLiteral("VENDOR_NAME"), QStringLiteral("MSDS_PROD_NAME"),
                                        QStringLiteral("USER_FULLNAME"), QStringLiteral("OLD_USER_FULLNAME")};
    // Null values are skipped, so whatever Append put into such a field stays.
    for (int i = 0; i < count; ++i)
        if (!values[i].isNull() && !derived.contains(Products().Fields()[i]->FieldName, Qt::CaseInsensitive))
            Products().Fields()[i]->SetValue(values[i]);
    // Without this the copy would carry the key of the product it was made from.
    Products().FieldByName(QStringLiteral("PROD_UNIQUENUM"))->SetAsInteger(newKey);
    // Stock belongs to the source product; the copy starts at zero in every quantity.
    for (const char* f : {"QTY_INITIAL", "QTY_ALLOCATED", "QTY_SOLD", "QTY_ONRETURN", "QTY_RETURNED", "QTY_ONHAND"})
        Products().FieldByName(QLatin1String(f))->SetAsFloat(0);
    for (const char* f : {"DATE_ENTERED", "DATE_MODIFIED"}) Products().FieldByName(QLatin1String(f))->Clear();
    Products().Post();
    ApplyProducts();
    Products().Locate(QStringLiteral("PROD_UNIQUENUM"), newKey, {});
}

void TFMudProducts::BTDeleteZeroProductClick()
{
    // Uses CanEditProducts instead of MayRunAction, which would refuse a read-only list; the
    // read-only state is lifted below, once the user has said yes.
    if (!CanEditProducts() || !HasRow(&Products())) return;
    const QString code = FieldText(Products(), "PROD_CODE");
    if (ShowMessageBox(QStringLiteral("Delete Mud Product ") + CR + CR + FieldText(Products(), "PROD_NAME") +
                           (code.isEmpty() ? QStringLiteral(" Code: N/A") : QStringLiteral(" Code: ") + code) +
                           QStringLiteral(" ?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    Products().ReadOnly = false;
    Products().Delete();
}

// Recalculates one product on the server and then rereads the list. The commit comes before the
// reopen, so the grid shows the new figures.
void TFMudProducts::BtRebalanceClick()
{
    if (MsgNeedToPost() || !HasRow(&Products())) return;
    BeginWait();
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_INVENTORY"), {},
                                   {{QStringLiteral("KEY"), FieldInt(Products(), "PROD_UNIQUENUM")}}));
    // Opened and closed without reading a row: the query is run for what it does on the server.
    ThinOpen(&ThinCleanUp, {FieldText(Products(), "PROD_NAME")});
    ThinCleanUp.Close();
    CommitRetain();
    Products().ReopenKeepPosition();
    EndWait();
}

// Moves the session to the next warehouse of ThinNextMudWarehouses and shows the same product
// there. The list's cursor is kept between clicks and marks how far the round has come.
void TFMudProducts::BTNextWarehouseClick()
{
    TQVN_Session& s = QVN_Login();
    if (MsgNeedToPost() || !HasRow(&ThinNextMudWarehouses)) return;
    TThinClientDataSet& next = ThinNextMudWarehouses;
    // Nothing in the session is touched unless the warehouse is also found in the open warehouse
    // list.
    if (!DM->ThinWarehouses.Active() ||
        !DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), FieldInt(next, "HOUSE_UNIQUENUM"), {}))
        return;
    // The cursor's row is used as it stands unless it is the warehouse already current or differs
    // from it in the imperial setting; then the list advances one row and wraps at the end. With
    // rows A, B, C and the session on C, the click goes to A.
    const bool moveOn = FieldInt(next, "HOUSE_UNIQUENUM") == s.CurrentHouseUniqueNum ||
                        (FieldText(next, "IMPERIAL") == QLatin1String("T")) != s.WarehouseOptionFlags.Imperial;
    if (moveOn) {
        next.Next();
        if (next.Eof()) next.First();
    }
    s.CurrentHouseUniqueNum = FieldInt(next, "HOUSE_UNIQUENUM");
    s.CurrentHouseName = FieldText(next, "HOUSE_NAME");
    s.CurrentMudName = FieldText(next, "MUD_NAME");
    // Runs after the session fields are set, since it passes on the session's state.
    UpdateSessionVars();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    Get_ThinMudCo_Cant_Alter_Inventory_Status();
    // The full lookup below can overwrite the last product, so name and weight are kept aside and
    // put back for LocateProduct.
    const QString name = s.LastProductName;
    const QString weight = s.LastProductWeight;
    // "#" lists everything; the text typed for the previous warehouse could hide the product being
    // looked for.
    ELookUp->SetLookupText(QStringLiteral("#"));
    LookupAgain();
    s.LastProductName = name;
    s.LastProductWeight = weight;
    LocateProduct(Products(), name, weight);
    s.ShowProductName.clear();
    DBGrid->setFocus();
}

void TFMudProducts::BtUpdateAllListPricesClick()
{
    const TQVN_Session& s = QVN_Login();
    if (!HasRight(urSuperUser) || s.PickedCustomerUniqueNum <= 0) return;
    // The customer must be in the session variables before the inventory update, whose own
    // parameters name just the house and the company.
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("CUSTOMER"),
                                   {{QStringLiteral("CUSTOMER"), s.PickedCustomerUniqueNum}}));
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_INVENTORY"), QStringLiteral("PROD_TYPE_HOUSE_UNIQUENUM"),
                                   {{QStringLiteral("HOUSE"), s.CurrentHouseUniqueNum},
                                    {QStringLiteral("MUD"), s.CurrentMudUniqueNum}}));
    CommitRetain();
}


void TFMudProducts::BTAllocatedTanksClick()
{
    // A current row is enough: this action writes nothing to the product, so neither the edit
    // right nor the read-only state is asked for.
    if (!HasRow(&Products())) return;
    SelectTank(FieldInt(Products(), "VENDOR_UNIQUENUM"), FieldText(Products(), "VENDOR_NAME"), FieldText(Products(), "PROD_NAME"),
               -1, QString(), 0, 0, 0);
}

void TFMudProducts::BTEditMSDSClick()
{
    if (!HasRow(&Products())) return;
    // Unsaved work on the list is discarded here, both the open edit and the pending changes. The
    // key is read afterwards, because cancelling an insert makes another row current.
    if (Products().State() == dsEdit || Products().State() == dsInsert) Products().Cancel();
    Products().CancelPendingChanges();
    const int key = FieldInt(Products(), "PROD_UNIQUENUM");
    const QPoint at = FormPosition(this);
    WriteRegistryString(PositionLeftName, QString::number(at.x()));
    WriteRegistryString(PositionTopName, QString::number(at.y()));
    // The register stays up behind the sheets: hiding a window that runs modally would
    // end its own modal run.
    try {
        FMSDS = new TFMSDS(this);
        if (ShowMSDS) ShowMSDS(*FMSDS);
        else FMSDS->exec();
    } catch (...) {
    }
    // Reached after a failure too, so the window is freed and the global pointer does not dangle.
    delete FMSDS;
    FMSDS = nullptr;
    // Back on the product within the list the user had looked up, read again for the sheet
    // that may have been assigned to it.
    try {
        // A failing reread is swallowed; the register then stays open with what it has.
        Products().ReopenKeepPosition();
        if (key > 0) Products().Locate(QStringLiteral("PROD_UNIQUENUM"), key, {});
    } catch (...) {
    }
}

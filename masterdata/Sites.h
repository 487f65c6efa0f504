#pragma once
// TFSites: the register of well sites (LSDs) and the LSD picker of every ticket desk; its
// pick comes back through the session's site fields (SiteLookupLSD, or ShipToLSD in
// ship-to mode), which every close that is not a pick leaves empty.  Three tabs: the site
// list and its details, the rig sheet and the site map, each with its report.
// TFOrigSites: the smaller picker of the original LSD a site is linked to.

#include "ThinNet/ThinClientDataSet.h"
#include "masterdata/PickerBase.h"
#include "platform/data/DataSource.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QMimeData;
class TColorSpeedButton;
class TDBEdit;
class TDBImage;
class TDBMemo;
class TwwCheckBox;
class TwwDBDateTimePicker;
namespace qvn::report {
class TppDataPipeline;
class TppReport;
}

/// What a rig sheet or map report file is called: the LSD, the kind ("-RigSheetReport",
/// "-RigSheetMap") and the time stamp "yyyyMMddhhmmss".
QString SiteReportName(const QString& lsd, const QString& kind, const QDateTime& at);

/// Whether a pasted picture may become a site map: a picture Qt can read, at most
/// MaxMapSide pixels a side.  Sets refusal to the message otherwise.
bool AcceptableMap(const QImage& picture, QString& refusal);
inline constexpr int MaxMapSide = 8000;

class TFSites : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFSites(QWidget* owner = nullptr);
    ~TFSites() override;

    // ---- Controls: LSD tab ----
    TTabSheet* TabRigSheet;
    TTabSheet* TabMap;
    QLabel* LTitle;  // "Legal Sub-Division" / "Legal Site Detail"
    TDBEdit *DBLSD, *DBWellName, *DBRig, *DBPurchaseOrder, *DBAFENumber, *DBWorkOrder, *DBWellNo;
    TDBEdit *DBMudMan, *DBMudManPhone, *DBEngineer, *DBEngineerPhone, *DBRoadBan;
    TwwCheckBox *DBCheckActive, *DBWellCheckCompleted;
    QLabel* LCompleted;
    TwwDBDateTimePicker *DBDateStarted, *DBDateCompleted;
    TDBMemo *DBDirections, *DBSafetyHazard;
    TColorSpeedButton* BtCustomer;
    QWidget* PCounty;
    TColorSpeedButton *BTCounty, *BtCountyClear;
    QWidget* PLink;
    TColorSpeedButton *BTOrigLSD, *BTClearLSDLink;
    TColorSpeedButton *BtShowAllSites, *BtShowAllLSD, *BtShowAllWarehouses, *BtSameCust;
    // ---- MAP tab ----
    TDBImage* DBMap;
    TColorSpeedButton *BtLogoLoad, *BtLogoSave, *BtLogoClear, *BtPasteMap;

    /// The rig sheet of the current site (ThinRigSheet) and the two reports.
    TThinClientDataSet ThinRigSheet;
    TDataSource DSThinRigSheet;
    std::unique_ptr<qvn::report::TppReport> ppRigSheetReport, ppMapReport;

    // ---- State ----
    QString SiteStatusFilter = QStringLiteral("T");
    QString IncludeLinks = QStringLiteral("F");
    bool ShipFromMode = false;
    int LocateSiteUniqueNum = 0;
    bool RegisterMode = false;
    bool BackFromRigSheet = false;
    /// The second comment label's text of the last lookup.
    QString ScopeText() const;

    // ---- Handlers ----
    void FormShow() override;
    void PageControlChange();
    void BtShowAllSitesClick();
    void BtShowAllLSDClick();
    void BtShowAllWarehousesClick();
    void BtSameCustClick();
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCloseClick() override;
    void BtCustomerClick();
    void BTCountyClick();
    void BtCountyClearClick();
    void BTOrigLSDClick();
    void BTClearLSDLinkClick();
    void DSThinSitesAllDataChange();
    void DBWellCheckCompletedClick();
    void DBDirectionsClick();
    void DBSafetyHazardClick();
    void BtPrintClick() override;
    void BtLogoLoadClick();
    void BtLogoSaveClick();
    void BtLogoClearClick();
    /// Takes a picture from the clipboard data as the site's map (pending until Save MAP);
    /// anything else is refused with a message and the map stays as it was.
    bool PasteMap(const QMimeData* data);
    void BtCreateRecipesClick() override;
    /// The pick of the current row (double click); ends silently on any error.
    void DBGridWellsitesDblClick();

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
    /// Tab in the site grid goes on to the well name.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TDataSet& List() const;
    int SiteKey() const;
    QString Lsd() const;
    void TabLSDEntry();
    /// Runs the list again with "#" and puts the cursor back on lsd.
    void RelistAt(const QString& lsd);
    void OpenMemo(const QString& field, const QString& caption);
    void BuildRigSheet();
    void BuildReports();
    /// Writes a text column that the register shows but does not store (CUST_NAME).
    void SetShownOnly(const QString& field, const QString& value);
    bool FPickedHere = false;
    /// Ship-to mode: the ship-from LSD the caller handed in.  Kept here because a pick
    /// writes its own LSD into the same session field (ShipToLSD), and a pick held back by
    /// a reopen that is still to be posted is made again after Post.
    QString FShipFromLsd;
    bool FDataChangeAttached = true;
    std::vector<std::unique_ptr<qvn::report::TppDataPipeline>> FPipelines;
};

class TFOrigSites : public TFPickerBase {
    Q_OBJECT
public:
    enum TResult { orNone, orPick, orRemove };
    explicit TFOrigSites(QWidget* owner = nullptr);
    ~TFOrigSites() override;

    /// The site being linked (its customer limits the list; it is never offered itself).
    int SiteUniqueNum = 0;
    int CustUniqueNum = 0;
    QString SiteLsd;
    /// What the user chose: a site (PickedOrigLSD / PickedOrigSiteUniqueNum), to remove
    /// the link, or nothing.
    TResult Result = orNone;

    void FormShow() override;
    void BtDeleteClick() override;
    void BtPostClick() override;

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
};

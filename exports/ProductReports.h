#pragma once
// TFCustomer_Products ("Customer bought Products Report") and TFSupplier_Products
// ("Supplier Received Products Report"): what a customer took from the warehouse, or what
// a supplier delivered to it, per warehouse and product over a date range, printed as a
// detailed or a summary report.  The desks print a customer's history of one product
// without the window (CustomerProductsPrint), through the named routine registered here.

#include "ThinNet/ThinClientDataSet.h"
#include "app/FBase.h"
#include "platform/data/DataSource.h"
#include "platform/report/Report.h"

#include <QDate>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TTabSheet;
class TwwDBGrid;
namespace qvn::report {
class TppDataPipeline;
}

class TFCustomer_Products : public TFBase {
    Q_OBJECT
    Q_PROPERTY(QString LinkedTicketId MEMBER LinkedTicketId)
    Q_PROPERTY(int ReportCustomerKey MEMBER ReportCustomerKey)
    Q_PROPERTY(int ReportShipToSiteKey MEMBER ReportShipToSiteKey)
    Q_PROPERTY(int ReportProductKey MEMBER ReportProductKey)
public:
    explicit TFCustomer_Products(QWidget* owner, bool supplier = false);
    ~TFCustomer_Products() override;

    const bool Supplier;
    TTabSheet* Tab_Customers;
    QLineEdit* ELookUpCustomers;
    TwwDBGrid *DBGridCustMudcos, *DBGridCustProducts;
    QCheckBox *CKCustReportSummaryOnly, *CKAllLinkedWareHouses, *CKAllHostedMudcompanies, *CKIncludeShiptoInfo,
        *CKIncludeTicketComments, *CkIncludeDTS, *CKIncludeCTS, *CKIncludePRS;
    QDateEdit *ReportStartDate, *ReportEndDate;
    TColorSpeedButton *BTSelectedCustomer, *BTClear_Cust_Products;
    QLabel* LHint;
    std::vector<QLabel*> AddressValues;

    TThinClientDataSet ThinProduct_By_Cust_Site_MudCo, ThinWarehouse_Cust_Mudcos, ThinWarehouse_Cust_Products, ThinTicket;
    TDataSource DSThinWarehouse_Cust_Mudcos{nullptr}, DSThinWarehouse_Cust_Products{nullptr};
    std::unique_ptr<qvn::report::TppReport> ppReportDetail, ppReportSummary;

    QString LinkedTicketId;
    int ReportCustomerKey = 0, ReportShipToSiteKey = 0, ReportProductKey = 0;
    QString CustomerLookupText;

    void FormShow();
    void FormClose();
    void PageControlChange();
    void ELookUpCustomersChange();
    void BTSelectedCustomerClick();
    void BTClear_Cust_ProductsClick();
    void DSThinThinWarehouse_Cust_MudcosDataChange();
    void CKCustReportSummaryOnlyClick();
    void CkIncludeDTSClick();
    void CKIncludeCTSClick();
    void CKIncludePRSClick();
    void AdjustCustReportDetails();
    void ReportStartDateCloseUp();
    void ReportEndDateChange();
    void DBGridCustMudcosDblClick();
    void DBGridCustProductsDblClick();
    void BtPrintClick();
    /// The desks' direct print of ReportCustomerKey's history of ReportProductKey.
    Q_INVOKABLE void CustomerProductsPrint();

    /// The comment memo's line for a DESCRIPTION ("Comment: " + cleaned text on the
    /// customer report), empty when comments are not asked for.
    QString CommentText(const QString& description) const;
    /// The ship-to memo's line for the current row of the report's dataset.
    QString ShipToText() const;
    /// "No Information found" and the period and kinds asked for.
    QString NothingFoundText() const;
    /// The file a report prints under: stem + the time stamp, "-2", "-3" ... when a report
    /// of that name was printed in the same second.
    static QString StampedReportName(const QString& stem, const QDateTime& at);

private:
    void BuildWindow();
    void BuildReports();
    void LoadOptions();
    void PrintProducts(int productKey);
    bool FLoading = false;
    bool FShown = false, FClosed = false, FPriorPlainNames = false;
    std::vector<std::unique_ptr<qvn::report::TppDataPipeline>> FPipelines;
};

class TFSupplier_Products : public TFCustomer_Products {
    Q_OBJECT
public:
    explicit TFSupplier_Products(QWidget* owner) : TFCustomer_Products(owner, true) {}
};

/// Registers the two report windows and the desks' direct print with the application.
void RegisterProductReports();

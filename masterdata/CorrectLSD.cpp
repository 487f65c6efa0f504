/*
 * Shows the sites of one ticket and lets a user with the rights replace them. SetTicket must come
 * before SetTickets, which loads the ticket twice: ThinCorrectLSD keeps it as read, while the
 * shared DM->ThinTickets takes the edits. The site buttons run the site picker, take its answer
 * from the session and post it into the dataset's pending changes, which BtPostClick sends
 * together with the follow-ups. Links between sites are written at once, apart from that. Closing
 * goes through Finish, which drops what is still pending and may refresh the opener's list.
 */
#include "masterdata/CorrectLSD.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "masterdata/Sites.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "statements/StatementRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Doubles as the mark for "no site": ShowButtons sets it for an empty LSD, and BtShipToLsdClick
// compares the sold-to caption with it.
const QString NoLsd = QStringLiteral("LSD #");

// Trimmed, so that a code padded with blanks still equals the short literals it is compared with.
QString Text(const TDataSet& ds, const char* name) { return FieldText(ds, QLatin1String(name)).trimmed(); }
int Int(const TDataSet& ds, const char* name) { return FieldInt(ds, QLatin1String(name)); }

// A name the dataset does not have is passed over without an error, so the names given here must
// match the query's columns exactly.
void SetField(TDataSet& ds, const char* name, const QVariant& value)
{
    if (TField* f = ds.FindField(QLatin1String(name))) f->SetValue(value);
}

}  // namespace

TFShowCorrectLSD::TFShowCorrectLSD(QWidget* owner) : QDialog(owner)
{
    setObjectName("FShowCorrectLSD");
    setWindowTitle(QStringLiteral("Correct LSD"));
    // The window deletes itself once closed, so it must be created with new, and a plain pointer
    // to it is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);

    ThinCorrectLSD.Name = QStringLiteral("ThinCorrectLSD");
    ThinCorrectLSD.SetSQLText(StatementText(QStringLiteral("ThinTickets")));
    ThinCorrectLSD.SetUpdateMethod(umCached);
    ThinCorrectLSD.UpdateTableName = QStringLiteral("TICKETS");
    ThinCorrectLSD.PrimeFields = {QStringLiteral("TICKET_UNIQUENUM")};
    if (DM) {
        ThinCorrectLSD.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
        DSThinTickets.SetDataSet(&DM->ThinTickets);
    }
    DSThinCorrectLSD.SetDataSet(&ThinCorrectLSD);

    auto* outer = new QVBoxLayout(this);
    Panel = new QWidget(this);
    Panel->setObjectName("Panel");
    Panel->setFocusPolicy(Qt::StrongFocus);
    outer->addWidget(Panel);
    auto* layout = new QVBoxLayout(Panel);
    auto button = [this](QWidget* parent, const char* name, const QString& caption) {
        auto* b = new TColorSpeedButton(parent);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setMinimumHeight(Zoomed(24));
        return b;
    };
    auto field = [this](QWidget* parent, const char* name, const char* fieldName) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&DSThinTickets);
        e->SetDataField(QLatin1String(fieldName));
        // These edits only display; the values behind them change through the site picker and
        // SetField.
        e->SetReadOnlyData(true);
        e->setReadOnly(true);
        return e;
    };

    GSoldTo = new QGroupBox(QStringLiteral("Sold To"), Panel);
    GSoldTo->setObjectName("GSoldTo");
    auto* sold = new QFormLayout(GSoldTo);
    BtSoldToLsd = button(GSoldTo, "BtSoldToLsd", NoLsd);
    sold->addRow(QStringLiteral("LSD"), BtSoldToLsd);
    DBCustName = field(GSoldTo, "DBCustName", "CUST_NAME");
    sold->addRow(QStringLiteral("Customer"), DBCustName);
    DBRig = field(GSoldTo, "DBRig", "RIG");
    sold->addRow(QStringLiteral("Rig"), DBRig);
    DBWellName = field(GSoldTo, "DBWellName", "WELLNAME");
    sold->addRow(QStringLiteral("Well Name"), DBWellName);
    DBWellCompleted = field(GSoldTo, "DBWellCompleted", "WELLCOMPLETED");
    sold->addRow(QStringLiteral("Well Completed"), DBWellCompleted);
    auto* linkRow = new QHBoxLayout;
    BTOrigLSD = button(GSoldTo, "BTOrigLSD", QString());
    BTClearLSDLink = button(GSoldTo, "BTClearLSDLink", QStringLiteral("X"));
    BTClearLSDLink->setFixedWidth(Zoomed(24));
    linkRow->addWidget(BTOrigLSD, 1);
    linkRow->addWidget(BTClearLSDLink);
    LOrigLSD = new QLabel(QStringLiteral("Linked to Original LSD #"), GSoldTo);
    LOrigLSD->setObjectName("LOrigLSD");
    sold->addRow(LOrigLSD, linkRow);
    layout->addWidget(GSoldTo);

    GShipTo = new QGroupBox(QStringLiteral("Ship To"), Panel);
    GShipTo->setObjectName("GShipTo");
    auto* ship = new QFormLayout(GShipTo);
    BtShipToLsd = button(GShipTo, "BtShipToLsd", NoLsd);
    ship->addRow(QStringLiteral("LSD"), BtShipToLsd);
    // The same customer field as in the sold-to group: a ticket has one customer, and
    // BtShipToLsdClick turns away a site of another.
    DBShipCustName = field(GShipTo, "DBShipCustName", "CUST_NAME");
    ship->addRow(QStringLiteral("Customer"), DBShipCustName);
    DBShipRig = field(GShipTo, "DBShipRig", "SHIPRIG");
    ship->addRow(QStringLiteral("Rig"), DBShipRig);
    DBShipWellName = field(GShipTo, "DBShipWellName", "SHIPWELLNAME");
    ship->addRow(QStringLiteral("Well Name"), DBShipWellName);
    layout->addWidget(GShipTo);

    auto* buttons = new QHBoxLayout;
    BtPost = button(Panel, "BtPost", QStringLiteral("Post"));
    BtCancel = button(Panel, "BtCancel", QStringLiteral("Cancel"));
    BtClose = button(Panel, "BtClose", QStringLiteral("Close"));
    buttons->addStretch(1);
    for (TColorSpeedButton* b : {BtPost, BtCancel, BtClose}) {
        b->setFixedWidth(Zoomed(80));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(BtSoldToLsd, &TColorSpeedButton::clicked, this, [this] { BtSoldToLsdClick(); });
    connect(BtShipToLsd, &TColorSpeedButton::clicked, this, [this] { BtShipToLsdClick(); });
    connect(BTOrigLSD, &TColorSpeedButton::clicked, this, [this] { BTOrigLSDClick(); });
    connect(BTClearLSDLink, &TColorSpeedButton::clicked, this, [this] { BTClearLSDLinkClick(); });
    connect(BtPost, &TColorSpeedButton::clicked, this, [this] { BtPostClick(); });
    connect(BtCancel, &TColorSpeedButton::clicked, this, [this] { BtCancelClick(); });
    connect(BtClose, &TColorSpeedButton::clicked, this, [this] { BtCloseClick(); });

    // Must follow the creation of the buttons. The search goes down through the group boxes, so a
    // button added to one of them is styled too.
    for (TColorSpeedButton* b : findChildren<TColorSpeedButton*>()) ApplyButtonStyle(b);
    ScaleFormByZoom(this, ScreenZoom);
    RefreshOnClose = false;
}

// Covers a window destroyed without a close event; after an ordinary close the second call does
// nothing.
TFShowCorrectLSD::~TFShowCorrectLSD() { Finish(); }

// Only stores the values; the loading waits for SetTickets.
void TFShowCorrectLSD::SetTicket(int ticketUniqueNum, const QString& ticketId)
{
    TicketUniqueNum = ticketUniqueNum;
    TicketId = ticketId.trimmed();
}

void TFShowCorrectLSD::SetTickets(TThinClientDataSet* tickets)
{
    CallerList = tickets;
    // The opener hands the ticket over after the window shows: the show's work runs now.
    FormShow();
}

void TFShowCorrectLSD::FormShow()
{
    if (!DM) return;
    // The second open is tried only if the first found the ticket, and a failure of either closes
    // the window. RefreshOnClose is still false then, so the opener's list is not read again.
    const bool found = ThinOpen(&ThinCorrectLSD, {TicketUniqueNum}) && ThinOpen(&DM->ThinTickets, {TicketUniqueNum});
    if (!found) {
        ShowMessageBox(QStringLiteral("Ticket not Found"), mtError, mbOK);
        close();
        return;
    }
    // All the conditions must hold. A ticket that refers to another through REF_TICKET_UNIQUENUM
    // is shown but cannot be corrected here.
    FCorrectable = !ArchiveReadOnly && HasRight(urWarehouseStaff) && HasRight(urSubAdmin) &&
                   HasRight(urCanCorrectLSDs) && Int(ThinCorrectLSD, "REF_TICKET_UNIQUENUM") == 0;
    // Without the right only Close is left of the lower row. The site buttons are disabled but not
    // hidden, because their captions are what shows the LSDs.
    for (TColorSpeedButton* b : {BtPost, BtCancel}) b->setVisible(FCorrectable);
    for (TColorSpeedButton* b : {BtSoldToLsd, BtShipToLsd, BTOrigLSD, BTClearLSDLink}) b->setEnabled(FCorrectable);
    setWindowTitle(QStringLiteral("Ticket ") + TicketId +
                   (FCorrectable ? QStringLiteral(" LSD Info to Correct") : QStringLiteral(" LSD Info")));
    GSoldTo->setVisible(Text(ThinCorrectLSD, "SALES_TYPE") != QLatin1String("M"));
    GShipTo->setTitle(Text(ThinCorrectLSD, "TICKET_TYPE") == QLatin1String("CT") ? QStringLiteral("Ship From")
                                                                                  : QStringLiteral("Ship To"));
    ShowButtons();
}

void TFShowCorrectLSD::ShowButtons()
{
    const TDataSet& t = DM->ThinTickets;
    const QString sold = Text(t, "SOLDTOLSD"), shipTo = Text(t, "SHIPTOLSD"), orig = Text(t, "ORIGLSD");
    BtSoldToLsd->SetCaption(sold.isEmpty() ? NoLsd : sold);
    BtShipToLsd->SetCaption(shipTo.isEmpty() ? NoLsd : shipTo);
    // The original LSD is left blank when it is the sold-to site itself, by text or by number. The
    // test for 0 keeps two unset numbers from counting as the same site: 7 and 7 blank the
    // caption, 0 and 0 do not, unless the texts agree as well.
    const bool sameSite = Int(t, "ORIGSITE_UNIQUENUM") != 0 && Int(t, "ORIGSITE_UNIQUENUM") == Int(t, "SOLDTOSITE_UNIQUENUM");
    BTOrigLSD->SetCaption(orig == sold || sameSite ? QString() : orig);
}

// The session carries the values both ways: SiteLookupLSD takes the start text in and the chosen
// LSD out, and an empty one on return means no pick. After true the caller reads the other Picked
// values from the session, so it must do that before another picker runs.
bool TFShowCorrectLSD::PickSite(const QString& start, int locateSite)
{
    TQVN_Session& s = QVN_Login();
    s.SiteLookupLSD = start;
    // Holds only while the picker runs. The catch below swallows every exception, so the reset
    // after it is reached in each case.
    s.CorrectingLSD = true;
    try {
        TFSites sites(this);
        sites.LocateSiteUniqueNum = locateSite;
        sites.Execute(this);
    } catch (...) {
        // An exception counts as no pick: the emptied text makes the function return false.
        s.SiteLookupLSD.clear();
    }
    s.CorrectingLSD = false;
    EndWait();
    return !s.SiteLookupLSD.isEmpty();
}

void TFShowCorrectLSD::BtSoldToLsdClick()
{
    TQVN_Session& s = QVN_Login();
    TDataSet& t = DM->ThinTickets;
    if (PickSite(BtSoldToLsd->Caption(), Int(t, "SOLDTOSITE_UNIQUENUM"))) {
        t.Edit();
        SetField(t, "OIL_UNIQUENUM", s.PickedCustUniqueNum);
        SetField(t, "CUST_UNIQUENUM", s.PickedCustUniqueNum);
        SetField(t, "OIL_NAME", s.PickedCustName);
        SetField(t, "CUST_NAME", s.PickedCustName);
        SetField(t, "SOLDTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
        // A new sold-to site becomes the ship-to site as well, so a different ship-to has to be
        // picked afterwards; picked before, it is overwritten here.
        SetField(t, "SHIPTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
        SetField(t, "SOLDTOLSD", s.SiteLookupLSD);
        SetField(t, "SHIPTOLSD", s.SiteLookupLSD);
        // The link recorded for the picked site replaces the ticket's, so an original site chosen
        // earlier in this window is overwritten too.
        SetField(t, "ORIGSITE_UNIQUENUM", s.PickedOrigSiteUniqueNum);
        SetField(t, "ORIGLSD", s.PickedOrigLSD);
        SetField(t, "RIG", s.PickedRig);
        SetField(t, "WELLNAME", s.PickedWellName);
        SetField(t, "WELLCOMPLETED", s.PickedWellCompleted);
        SetField(t, "PURCHASEORDER", s.PickedPurchaseOrder);
        SetField(t, "WORKORDERNUMBER", s.PickedWorkOrderNumber);
        SetField(t, "AFENUMBER", s.PickedAFENumber);
        SetField(t, "WELLNO", s.PickedWellNo);
        // Puts the row into the dataset's pending changes; the server gets it from BtPostClick.
        t.Post();
    }
    ApplySessionCounty(&t);
    QCoreApplication::processEvents();
    ShowButtons();
}

void TFShowCorrectLSD::BtShipToLsdClick()
{
    TQVN_Session& s = QVN_Login();
    TDataSet& t = DM->ThinTickets;
    // For sales type W the sold-to site has to be known first; while its caption is still the
    // empty mark, the click does nothing.
    if (Text(t, "SALES_TYPE") == QLatin1String("W") && BtSoldToLsd->Caption() == NoLsd) return;
    if (PickSite(BtShipToLsd->Caption(), Int(t, "SHIPTOSITE_UNIQUENUM"))) {
        // Tested before Edit, so a refused site leaves the row untouched: a site of customer 12 is
        // turned away on a ticket of customer 15.
        if (s.PickedCustUniqueNum != Int(t, "CUST_UNIQUENUM")) {
            ShowMessageBox(QStringLiteral("Customer on Ticket doesn't match the Customer of the selected LSD(Wellsite)"),
                           mtError, mbOK);
            return;
        }
        t.Edit();
        // CUST_UNIQUENUM needs no writing, as it was just found equal.
        SetField(t, "OIL_UNIQUENUM", s.PickedCustUniqueNum);
        SetField(t, "OIL_NAME", s.PickedCustName);
        SetField(t, "SHIPTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
        SetField(t, "SHIPTOLSD", s.SiteLookupLSD);
        SetField(t, "WELLNAME", s.PickedWellName);
        SetField(t, "RIG", s.PickedRig);
        t.Post();
    }
    ApplySessionCounty(&t);
    QCoreApplication::processEvents();
    ShowButtons();
}

void TFShowCorrectLSD::BTOrigLSDClick()
{
    TQVN_Session& s = QVN_Login();
    TDataSet& t = DM->ThinTickets;
    // Passes 0 because there is no current site number to start from, only the caption's text.
    if (!PickSite(BTOrigLSD->Caption(), 0)) return;
    t.Edit();
    // Takes the picked site's own number, whereas BtSoldToLsdClick takes the original that the
    // picked site is linked to.
    SetField(t, "ORIGSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "ORIGLSD", s.SiteLookupLSD);
    t.Post();
    ShowButtons();
    // The link on the site record goes to the server now, not with BtPostClick, so closing without
    // Post drops the ticket's part and keeps this one. The sold-to number comes from the edited
    // row, so a sold-to site picked just before is the one that gets linked.
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_SITES"), {},
                                   {{QStringLiteral("ORIGSITE_UNIQUENUM"), s.PickedSiteUniqueNum},
                                    {QStringLiteral("SITE_UNIQUENUM"), Int(t, "SOLDTOSITE_UNIQUENUM")}}));
}

void TFShowCorrectLSD::BTClearLSDLinkClick()
{
    const QString shown = BTOrigLSD->Caption().trimmed();
    // An empty caption means there is no link to clear, which includes an original that is the
    // sold-to site itself, since ShowButtons blanks that.
    if (shown.isEmpty()) return;
    if (ShowMessageBox(QStringLiteral("Clear Link to ") + shown + QStringLiteral(" ?"), mtConfirmation, mbNo | mbOK) != mrOk)
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_SITES"), QStringLiteral("NULL_SITE_UNIQUENUM"),
                                   {{QStringLiteral("VALUE"), Int(ThinCorrectLSD, "SOLDTOSITE_UNIQUENUM")}}));
    CommitRetain();
    BTOrigLSD->SetCaption(QString());
}

// Only builds the texts and sends nothing, so that BtPostClick can put them into its own request.
// The corrected ticket's number goes in as REF_TICKET_UNIQUENUM, the field by which one ticket
// refers to another.
QStringList TFShowCorrectLSD::FollowUpStatements(int soldToSite, int shipToSite, int customer, int ticket)
{
    // The original-site follow-up compares with the old sold-to site, so it goes first.
    return {StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("ORIGSITE_UNIQUENUM_VALUE"),
                          {{QStringLiteral("ORIGSITE_UNIQUENUM"), soldToSite}, {QStringLiteral("REF_TICKET_UNIQUENUM"), ticket}}),
            StatementText(QStringLiteral("ThinTickets"), QStringLiteral("UPDATE_TICKETS"),
                          {{QStringLiteral("SOLDTOSITE_UNIQUENUM"), soldToSite},
                           {QStringLiteral("SHIPTOSITE_UNIQUENUM"), shipToSite},
                           {QStringLiteral("CUST_UNIQUENUM"), customer},
                           {QStringLiteral("REF_TICKET_UNIQUENUM"), ticket}})};
}

void TFShowCorrectLSD::BtPostClick()
{
    TThinClientDataSet& t = DM->ThinTickets;
    try {
        // A row still being edited is not yet among the pending changes and would be missed by the
        // test below.
        if (t.State() == dsEdit || t.State() == dsInsert) t.Post();
        if (t.HasPendingChanges()) {
            // The ticket's own statements and the follow-ups as one request: the server runs
            // them in one transaction, so a failure leaves every ticket as it was.
            QStringList lines = t.BuildStatementList();
            // The first and last lines of the built list are dropped so that the follow-ups can
            // join the statements between them: of four lines the middle two stay. The list is
            // tested again before the second removal because a single line is already gone by
            // then.
            if (!lines.isEmpty()) lines.removeFirst();
            if (!lines.isEmpty()) lines.removeLast();
            // Read from the row after its Post, so these are the corrected numbers.
            lines << FollowUpStatements(Int(t, "SOLDTOSITE_UNIQUENUM"), Int(t, "SHIPTOSITE_UNIQUENUM"),
                                        Int(t, "CUST_UNIQUENUM"), Int(t, "TICKET_UNIQUENUM"));
            t.ExecuteSQLText(lines.join(QStringLiteral("\r\n")));
            // Reached only if the send did not throw. After a failure the changes stay pending and
            // the window stays open, so Post can be tried again; after success Finish finds
            // nothing left to take back.
            t.ClearChangeLog();
        }
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    RefreshOnClose = true;
    close();
}

void TFShowCorrectLSD::BtCancelClick()
{
    // Unlike Close, Cancel also has the opener's list read again. The edits themselves are dropped
    // in Finish.
    RefreshOnClose = true;
    close();
}

void TFShowCorrectLSD::BtCloseClick() { close(); }

// Sends Escape the same way as the Close button, through closeEvent and so through Finish.
void TFShowCorrectLSD::reject() { close(); }

void TFShowCorrectLSD::Finish()
{
    if (FFinished) return;
    // Set before the work, so that a call arriving while it runs returns at once.
    FFinished = true;
    // Every close discards what was not posted: the shared ticket dataset must not carry
    // this window's edits into another form's apply.
    try {
        // The destructor comes through here, so no exception may get out; a failure in this part
        // does not keep the list below from being refreshed either.
        if (DM && DM->ThinTickets.Active()) {
            // The open edit is cancelled first, then the changes already posted into the dataset.
            if (DM->ThinTickets.State() == dsEdit || DM->ThinTickets.State() == dsInsert) DM->ThinTickets.Cancel();
            DM->ThinTickets.CancelPendingChanges();
        }
    } catch (...) {
    }
    if (RefreshOnClose && CallerList) {
        try {
            // A list the opener has closed in the meantime stays closed; an open one is read again
            // at its present row.
            if (CallerList->Active()) CallerList->ReopenKeepPosition();
        } catch (...) {
        }
    }
}

void TFShowCorrectLSD::closeEvent(QCloseEvent* e)
{
    // Not QDialog's: it would turn the close into a reject, which closes again.
    Finish();
    e->accept();
}

/*
 * Puts one delivery ticket behind three buttons and shows what the server holds for it after each
 * step. The first showing of the window queues EnterWarehouse, which writes the warehouse, mud
 * company and ticket into the shared session, and then a first Refresh. Each button sets the
 * global PrintMode, calls the same PrintDeliveryTicket on one desk object and ends in Refresh.
 * Refresh reads the server again and feeds the labels, the two grids, the STATE line on stdout and
 * the state file from one JSON object, so the screen and the record agree.
 */
#include "TestDesk.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "OrderDeskPrint.h"
#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/Preview.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/StaffRight.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

namespace {

constexpr int kHouse = 1;
constexpr int kMud = 11;
// Used for the session and for both queries of ReadState. main.cpp gives its probe the same number
// through a constant of its own, so the two must change together.
constexpr int kTicket = 1003;

// An invalid QVariant counts as null too, so a column read from a row that was not found becomes
// empty text.
QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

void Fill(QTableWidget* t, const QStringList& headers, const QList<QStringList>& rows)
{
    // Drops the old items and the header texts as well, so the headers have to be set again after
    // it. The table owns the items it is given and deletes them here.
    t->clear();
    t->setColumnCount(int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

}  // namespace

TTestDesk::TTestDesk(QWidget* owner, TThinClientSocket* socket, QString stateFile)
    : TFBase(QStringLiteral("FWarehousesMenu"), owner), FSocket(socket), FStateFile(std::move(stateFile))
{
    setWindowTitle(QStringLiteral("Test Desk"));
    for (TColorSpeedButton* w : {BtInsert, BtDelete, BtPost, BtCancel, BtPrint, BtCreateRecipes})
        w->hide();
    // One desk object serves all three buttons, so its ppDTReport is the report WatchPreview looks
    // up on each round.
    FDesk = std::make_unique<TPostPrintDesk>(socket);

    TTabSheet* page = PageControl->AddPage(QStringLiteral("Delivery Ticket"));
    auto* lay = new QVBoxLayout(page);
    FTitle = new QLabel(page);
    FTitle->setObjectName("LTicketTitle");
    QFont big = FTitle->font();
    big.setPixelSize(14);
    big.setBold(true);
    FTitle->setFont(big);
    lay->addWidget(FTitle);

    auto* buttons = new QHBoxLayout;
    BtPrintTicket = new QPushButton(QStringLiteral("&Print Ticket"), page);
    BtPrintTicket->setObjectName("BtPrintTicket");
    BtEmailTicket = new QPushButton(QStringLiteral("&Email Ticket"), page);
    BtEmailTicket->setObjectName("BtEmailTicket");
    BtReprint = new QPushButton(QStringLiteral("&Reprint"), page);
    BtReprint->setObjectName("BtReprint");
    for (QPushButton* b : {BtPrintTicket, BtEmailTicket, BtReprint}) {
        b->setMinimumSize(120, 32);
        // In a dialog, Qt lets Enter press an auto-default button that has the focus; without it a
        // stray Enter starts no print or mail.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    lay->addLayout(buttons);
    connect(BtPrintTicket, &QPushButton::clicked, this, [this] { PrintTicketClick(); });
    connect(BtEmailTicket, &QPushButton::clicked, this, [this] { EmailTicketClick(); });
    connect(BtReprint, &QPushButton::clicked, this, [this] { ReprintClick(); });

    FOutcome = new QLabel(page);
    FOutcome->setObjectName("LOutcome");
    FOutcome->setWordWrap(true);
    lay->addWidget(FOutcome);
    FTicket = new QTableWidget(page);
    FTicket->setObjectName("GridTicket");
    // This grid holds a single row, so its height is capped and the stock grid, added with stretch
    // 1, takes the rest.
    FTicket->setMaximumHeight(70);
    lay->addWidget(FTicket);
    FStock = new QTableWidget(page);
    FStock->setObjectName("GridStock");
    lay->addWidget(FStock, 1);
    for (QTableWidget* t : {FTicket, FStock}) {
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    resize(760, 460);
    FormCreate();
}

// Defined here because the header only forward-declares TPostPrintDesk, and the unique_ptr needs
// the complete type to delete it.
TTestDesk::~TTestDesk() = default;

void TTestDesk::showEvent(QShowEvent* event)
{
    TFBase::showEvent(event);
    // Qt sends a show event each time the window is shown again; the session is set up and the
    // login state recorded on the first one only.
    if (FEntered)
        return;
    FEntered = true;
    // The login has finished its own requests when the window shows.
    QTimer::singleShot(0, this, [this] {
        // Has to come before Refresh, whose title takes the mud company's name from the session.
        EnterWarehouse();
        Refresh(QStringLiteral("login"));
    });
}

void TTestDesk::EnterWarehouse()
{
    TQVN_Session& s = QVN_Login();
    // The warehouse row as the menu's list of the user's warehouses has it.
    const QVariantList house = ScratchRows(FSocket, QString("SELECT W.HOUSE_NAME, W.HOUSE_STATUS, WU.W_IS_WAREHOUSE, "
                                                     "W.TRAINING FROM WAREHOUSES W JOIN WAREHOUSE_USERS WU ON "
                                                     "WU.HOUSE_UNIQUENUM = W.HOUSE_UNIQUENUM WHERE "
                                                     "WU.USER_UNIQUENUM = %1 AND W.HOUSE_UNIQUENUM = %2")
                                                 .arg(s.UserUniqueNum)
                                                 .arg(kHouse))
                                    .value(0);
    // The indexes follow the SELECT list: name, status, W_IS_WAREHOUSE, training. If the user has
    // no row for this warehouse, value(0) gives an empty list and these texts are empty, while the
    // warehouse number is still set.
    s.CurrentHouseName = Text(house.value(0));
    s.CurrentHouseUniqueNum = kHouse;
    RecomputeWarehouseStaffRight(s, Text(house.value(1)), Text(house.value(2)), Text(house.value(3)));
    s.CurrentMudUniqueNum = kMud;
    s.CurrentMudName = Text(ScratchRows(FSocket, QString("SELECT MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %1")
                                              .arg(kMud))
                                .value(0)
                                .value(0));
    s.CurrentTicketUniqueNum = kTicket;
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
}

QJsonObject TTestDesk::ReadState()
{
    QJsonObject state;
    const auto ticket = ScratchRows(FSocket, QString("SELECT TICKET_TYPE, POSTED, PRINTED, TICKET_ID, TICKET_NO, "
                                              "DATETIMECOMPLETED, CUST_NAME FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                                          .arg(kTicket));
    // Without a row the ticket's values are not filled in, and Refresh shows them as empty text
    // and a ticket number of 0.
    if (!ticket.isEmpty()) {
        const QVariantList& r = ticket[0];
        state["type"] = Text(r[0]);
        state["posted"] = Text(r[1]);
        state["printed"] = Text(r[2]);
        state["ticket_id"] = Text(r[3]);
        state["ticket_no"] = r[4].toInt();
        state["completed"] = r[5].isNull() ? QString() : r[5].toDateTime().toString(Qt::ISODate);
        state["customer"] = Text(r[6]);
    }
    QJsonArray stock;
    // The inner join leaves out a ticket line whose product has no INVENTORY row; the others keep
    // the order of their entry numbers.
    for (const QVariantList& r :
         ScratchRows(FSocket, QString("SELECT i.PROD_UNIQUENUM, i.PROD_NAME, i.CREDITQUANTITY, v.QTY_ONHAND, v.QTY_SOLD, "
                               "v.QTY_ALLOCATED FROM TICKETITEMS i JOIN INVENTORY v ON v.PROD_UNIQUENUM = "
                               "i.PROD_UNIQUENUM WHERE i.TICKET_UNIQUENUM = %1 ORDER BY i.TICKET_ENTRYNO")
                           .arg(kTicket))) {
        QJsonObject line;
        line["product"] = r[0].toInt();
        line["name"] = Text(r[1]);
        line["quantity"] = r[2].toDouble();
        line["on_hand"] = r[3].toDouble();
        line["sold"] = r[4].toDouble();
        line["allocated"] = r[5].toDouble();
        stock.append(line);
    }
    state["stock"] = stock;
    return state;
}

void TTestDesk::Refresh(const QString& after)
{
    const TQVN_Session& s = QVN_Login();
    QJsonObject state = ReadState();
    state["after"] = after;
    state["report_printed"] = s.ReportPrinted;
    state["last_file"] = s.LastReportFileName;
    state["smtp_state"] = SmtpState;
    // The parts of the mail server's answer are separated by carriage returns; "a\rb" becomes "a |
    // b" and fits on the outcome label's line.
    state["smtp_banner"] = QString(SmtpBannerText).replace('\r', " | ");

    FTitle->setText(QString("%1 - %2 - %3")
                        .arg(state["ticket_id"].toString(), state["customer"].toString(), s.CurrentMudName));
    Fill(FTicket, {"Type", "Posted", "Printed", "Ticket Id", "Ticket No", "Completed"},
         {{state["type"].toString(), state["posted"].toString(), state["printed"].toString(),
           state["ticket_id"].toString(), QString::number(state["ticket_no"].toInt()),
           state["completed"].toString()}});
    QList<QStringList> lines;
    for (const QJsonValue& v : state["stock"].toArray()) {
        const QJsonObject l = v.toObject();
        lines << QStringList{l["name"].toString(), QString::number(l["quantity"].toDouble()),
                             QString::number(l["on_hand"].toDouble()), QString::number(l["sold"].toDouble()),
                             QString::number(l["allocated"].toDouble())};
    }
    Fill(FStock, {"Product", "Ticket Qty", "On Hand", "Sold", "Allocated"}, lines);
    QString outcome = "After " + after + ": report printed " + (s.ReportPrinted ? "yes" : "no");
    if (!s.LastReportFileName.isEmpty())
        outcome += ", file " + s.LastReportFileName;
    // The banner is cleared in EmailTicketClick, not before a print, so after a later print it can
    // still hold the answer to an earlier mail. The label therefore shows it for this step alone,
    // though the JSON carries it each time.
    if (after == "email")
        outcome += ", mail: " + state["smtp_banner"].toString();
    FOutcome->setText(outcome);

    // The compact form has no line breaks, so one line is one whole state for whoever reads stdout
    // or the file.
    const QByteArray line = QJsonDocument(state).toJson(QJsonDocument::Compact);
    std::printf("STATE %s\n", line.constData());
    // Output to a pipe is held in a buffer; without the flush a waiting script would see the line
    // late.
    std::fflush(stdout);
    if (!FStateFile.isEmpty()) {
        QFile f(FStateFile);
        // Appending keeps the earlier steps. If the file cannot be opened the line is left out
        // there, and the copy on stdout remains.
        if (f.open(QIODevice::Append))
            f.write(line + '\n');
    }
}

void TTestDesk::WatchPreview()
{
    // Tells the script what the preview offers once its pages are there.
    auto* poll = new QTimer(this);
    // The callers start this before PrintDeliveryTicket because the preview does not exist yet;
    // the timer then fires from the event loop that runs while the preview is up.
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [poll, this] {
        TppPreview* p = TppPreview::ForReport(&FDesk->ppDTReport);
        // Waits through three stages: no preview for this report yet, pages still being made, and
        // no page to show. Without the Busy test the line could report a page count that is still
        // growing.
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1)
            return;
        // The timer is in the middle of its own signal, so it is deleted later, once control is
        // back in the event loop.
        poll->deleteLater();
        std::printf("PREVIEW caption='%s' posting_date=%s pages=%d\n", qPrintable(p->FBtnPrint->Caption()),
                    p->FTDPostingDate->isVisible() ? qPrintable(p->FTDPostingDate->text()) : "hidden",
                    p->Viewer()->PageCount());
        std::fflush(stdout);
    });
    poll->start();
}

void TTestDesk::PrintTicketClick()
{
    PrintMode = 0;
    WatchPreview();
    FDesk->PrintDeliveryTicket();
    Refresh(QStringLiteral("print"));
}

void TTestDesk::EmailTicketClick()
{
    PrintMode = 2;
    // Forgets the outcome of an earlier mail, so that what Refresh records belongs to this one.
    SmtpState = 0;
    SmtpBannerText.clear();
    FDesk->PrintDeliveryTicket();
    ClearReprintMode();
    Refresh(QStringLiteral("email"));
}

// Takes the same steps as PrintTicketClick apart from the recorded label; what differs comes from
// the ticket being posted by then.
void TTestDesk::ReprintClick()
{
    PrintMode = 0;
    WatchPreview();
    FDesk->PrintDeliveryTicket();
    Refresh(QStringLiteral("reprint"));
}

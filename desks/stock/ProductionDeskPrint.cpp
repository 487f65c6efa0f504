// The production desk's print path and report: the choice between the production report
// and the mixing order, the posting routine the preview runs before the report prints,
// and the report with its recipe groups and signed quantities.

#include "desks/stock/ProductionDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/report/Page.h"
#include "platform/ui/PageControl.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <exception>

using namespace qvn::report;

namespace {

bool Failed(bool opened, TThinBaseClientDataSet& ds) { return !opened || ServerErrorRaised(&ds); }

QString MixingOrderId(int jobNo) { return "PMT" + QString::asprintf("%6.6d", jobNo); }

QString PipeText(TppDataPipeline* p, const char* field)
{
    return p ? p->GetFieldValue(QLatin1String(field)).toString().trimmed() : QString();
}

double PipeFloat(TppDataPipeline* p, const char* field) { return p ? p->GetFieldValue(QLatin1String(field)).toDouble() : 0; }

}  // namespace

void TFProductionRepDesk::BtPrintClick()
{
    TQVN_Session& s = QVN_Login();
    EnsureReports();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    const bool byUser = PrintMode == 0 && !s.PrintQueueRunning;
    struct TOnExit {
        TFProductionRepDesk* D;
        bool ByUser;
        ~TOnExit()
        {
            D->BtPrint->setEnabled(true);
            QVN_Login().ProductionPrintFlag = false;
            if (ByUser && !D->BlendSheetMode) D->DBGridReprint->UnselectAll();
            if (D->ThinOrders.Active())
                D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        }
    } onExit{this, byUser};
    BtPrint->setEnabled(false);
    s.ProductionPrintFlag = false;
    if (PrintMode == 0 && !s.PrintQueueRunning) s.BatchPrintIndex = 0;
    if (onReprint && PrintMode == 0 && !s.PrintQueueRunning && !HasRow(&ThinOrders)) {
        ShowMessageBox(BlendSheetMode ? QStringLiteral("First select a Ticket to Create or Edit a Blend Sheet")
                                      : QStringLiteral("First select a Ticket to Re-Print"),
                       mtWarning, mbOK);
        return;
    }
    if (!PrintPrologue(onReprint, QStringLiteral("F"))) return;
    const int ticket = s.CurrentTicketUniqueNum;
    // The report's lines by recipe application; the stored texts come back for later opens.
    const QStringList dangerText = ThinTicketItemsDanger.SQL(), otherText = ThinTicketItemsNoDanger.SQL();
    ThinTicketItemsDanger.SetSQLText(QStringLiteral("SELECT * FROM W_GETTICKETPRINTITEMS( 'B',:TICKET_UNIQUENUM,:WHOLENAME)"));
    ThinTicketItemsNoDanger.SetSQLText(QStringLiteral("SELECT * FROM W_GETTICKETPRINTITEMS( 'A',:TICKET_UNIQUENUM,:WHOLENAME)"));
    ThinOpen(&ThinTicketItemsDanger, {ticket, "F"});
    ThinOpen(&ThinTicketItemsNoDanger, {ticket, "F"});
    ThinTicketItemsDanger.PutBackSQL(dangerText);
    ThinTicketItemsNoDanger.PutBackSQL(otherText);

    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    const bool posted = FieldText(ThinTicketHeader, "POSTED") == QLatin1String("T");
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = QStringLiteral("F");
    PrintTitle = FieldText(ThinTicketHeader, "TICKET_ID") + " " +
                 ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date().toString("MM/dd/yy");
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        GoToTab(Tab_Products);
        return;
    }
    if (BlendSheetMode) {
        PrintBlendSheet();
        return;
    }
    if (FieldInt(ThinTicketHeader, "CUST_UNIQUENUM") == 0) {
        ShowMessageBox(QStringLiteral("Sold to Customer Missing"), mtError, mbRetry);
        if (headerPrinted != QLatin1String("T")) {
            GoToTab(Tab_Ticket);
            return;
        }
    }
    if (!posted && s.UseUSACounties && ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull() &&
        FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
        ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County "
                                      "information"),
                       mtWarning, mbYes | mbNo) != mrYes) {
        GoToTab(Tab_Ticket);
        return;
    }
    ComingTicketId.clear();
    if (ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "PR", "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");
    ThinOpen(&DM->ThinAltWholeSalers, {s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum});
    ThinOpen(&DM->ThinWholeSalers, {FieldInt(DM->ThinAltWholeSalers, "MUD_UNIQUENUM")});
    try {
        if (s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets) LogoCache().LoadWarehouseLogo(s.CurrentHouseUniqueNum, true);
        else LogoCache().LoadMudLogo(FieldInt(DM->ThinAltWholeSalers, "MUD_UNIQUENUM"), true);
    } catch (const std::exception&) {
    }
    if (type == FVariant.Prepared && FieldInt(ThinTicketHeader, "TICKET_NO") == 0 && !ComingTicketId.isEmpty()) {
        // In memory only: the preview shows the number the posting routine is about to take.
        ThinTicketHeader.Edit();
        TField* id = ThinTicketHeader.FieldByName("TICKET_ID");
        const bool ro = id->ReadOnly;
        id->ReadOnly = false;
        id->SetAsString(ComingTicketId);
        id->ReadOnly = ro;
        ThinTicketHeader.Post();
    }
    if (s.ProductValuesChanged) {
        ExecSQLAndCommit("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = " +
                         QString::number(ticket));
        s.ProductValuesChanged = false;
    }
    ThinOpen(&DM->ThinTickets, {ticket});
    RecipeGroupSeen = false;
    RecipeNamesRead.clear();
    const bool routine = FieldText(DM->ThinTickets, "POSTED") != QLatin1String("T");

    int choice = 0;
    const int jobNo = FieldInt(ThinTicketHeader, "JOB_NO");
    if (FieldText(ThinTicketHeader, "VOID") != QLatin1String("T") && type != FVariant.Final) {
        TFProductionPrintType dialog(this);
        dialog.MudCompany->setText(s.CurrentMudName);
        dialog.CheckListBox->Clear();
        dialog.CheckListBox->AddItem("Production ReportTicket: \t" + FieldText(ThinTicketHeader, "TICKET_ID"));
        dialog.CheckListBox->AddItem("Production Mixing Order: \t" + MixingOrderId(jobNo));
        dialog.exec();
        choice = dialog.ChoiceIndex;
        if (choice < 0 || choice > 1) return;
    }
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    if (choice == 1) {
        // A shop-floor instruction: nothing is posted and the order stays unprinted.
        ClearPostingRoutine(ppDTReport);
        s.ProductionPrintFlag = true;
        PrintTicketId = MixingOrderId(jobNo);
        PrintTicket(PrintTicketId, QStringLiteral("PRODUCTION"), headerPrinted, QStringLiteral("F"), ppDTReport,
                    PrinterValues[pkPR]);
        s.ProductionPrintFlag = false;
        ExecSQLAndCommit("Update Tickets set Posted = 'F', Printed = 'F', DateTimeCompleted = Null where Ticket_Uniquenum = " +
                         QString::number(ticket));
        CommitRetain();
    } else {
        PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
        if (routine) SetPostingRoutine(ppDTReport, [this] { return PostTicketOnPrint(); });
        else ClearPostingRoutine(ppDTReport);
        PrintTicket(PrintTicketId, QStringLiteral("PRODUCTION REPORT"), headerPrinted, QStringLiteral("F"), ppDTReport,
                    PrinterValues[pkPR]);
        ClearPostingRoutine(ppDTReport);
    }
    if (s.PrintQueueRunning) return;
    ThinOpen(&ThinTicketHeader, {ticket});
    if (type != FVariant.Final) UnLockTickets();
    const QString nowType = FieldText(ThinTicketHeader, "TICKET_TYPE");
    if (s.ReportPrinted && choice == 0 && !s.LastReportFileName.isEmpty() && nowType == FVariant.Final)
        s.LastReportFileName = RenameReportFile(s.LastReportFileName, FieldText(ThinTicketHeader, "TICKET_ID"));
    if (nowType == FVariant.Final && type == FVariant.Final) {
        if (PageControl->ActivePage() != Tab_Reprint) GoToTab(Tab_Reprint);
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
    } else if (nowType == FVariant.Final) {
        GoToTab(Tab_Reprint);
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
        if (PrintMode == 0 && s.ReportPrinted && !s.LastReportFileName.isEmpty())
            ShowMessageBox("Printed to File: " + s.LastReportFileName, mtInformation, mbOK);
    } else if (!onReprint) {
        GoToTab(Tab_Orders);
        PrintCreatedSecondaryTickets();
    }
}

bool TFProductionRepDesk::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
    s.CurrentTicketUniqueNum = ticket;
    try {
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        if (FieldText(tickets, "POSTED") == QLatin1String("T")) return FieldText(tickets, "TICKET_TYPE") == FVariant.Final;
        if (FieldText(tickets, "VOID") != QLatin1String("T")) {
            TThinClientDataSet& items = DM->ThinTicketItems;
            items.Close();
            OpenTicketLines();
            QString zeroLine;
            bool zero = false;
            {
                // The check moves through every line: the line grid sees only the end of it.
                TControlsDisabled quiet(&items);
                for (items.First(); items.Active() && !items.Eof(); items.Next()) {
                    auto product = [&items](const char* flag, const char* qty) {
                        return items.FieldByName(QLatin1String(flag))->AsFloat() *
                               items.FieldByName(QLatin1String(qty))->AsFloat();
                    };
                    zero = product("DEBITQUANTITYFLAG", "DEBITQUANTITY") == 0 &&
                           product("CREDITQUANTITYFLAG", "CREDITQUANTITY") == 0 &&
                           product("DEBITALLOCATEDFLAG", "DEBITALLOCATED") == 0 &&
                           product("CREDITALLOCATEDFLAG", "CREDITALLOCATED") == 0;
                    if (zero) {
                        zeroLine = FieldText(items, "PROD_NAME");
                        break;
                    }
                }
            }
            if (zero) {
                if (WaitStateOn()) EndWait();
                ShowMessageBox("Cannot post Zero Qty Products\rlike: " + zeroLine + "\r\r" +
                                   "Either Correct the Product Qty or Delete the Product",
                               mtError, mbOK);
                return false;
            }
        }
        if (FieldInt(tickets, "TICKET_NO") == 0) {
            TThinClientDataSet& next = DM->ThinGetNextTicketNo;
            if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "PR", "T"}), next) || next.IsEmpty())
                return false;
            Step("numbered");
            tickets.Edit();
            tickets.FieldByName("TICKET_NO")->SetAsInteger(FieldInt(next, "TICKET_NO"));
            tickets.FieldByName("TICKET_ID")->SetAsString(FieldText(next, "TICKET_ID"));
            tickets.Post();
            SQLErrorRaised = false;
            tickets.ApplyCachedUpdates(2);
            if (SQLErrorRaised) throw std::runtime_error("numbering refused");
            ThinTicketHeader.ReopenKeepPosition();
            Step("number stored");
        }
        if (FieldText(tickets, "POSTED") != QLatin1String("T")) {
            if (!Failed(ThinOpen(&ThinPR_Final_Post, {ticket}), ThinPR_Final_Post) && !ThinPR_Final_Post.IsEmpty()) {
                Step("final post");
                ThinOpen(&DM->ThinPost_DT, {ticket, s.CurrentMudName, 0});
                Step("dt post");
                CommitRetain();
            }
        }
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T")) return false;
        ThinOpen(&ThinTicketHeader, {ticket});
        PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
        s.CompletedDateTime = QVN_LoginForm ? QVN_LoginForm->Getlocaltimestamp() : QDateTime::currentDateTime();
        return true;
    } catch (const std::exception&) {
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// The report

QString TFProductionRepDesk::RecipeNameOf(int recipe)
{
    if (recipe == 0) return {};
    auto known = RecipeNamesRead.constFind(recipe);
    if (known != RecipeNamesRead.cend()) return *known;
    QString name;
    if (ThinOpen(&ThinGetRecipeName, {recipe}) && !ThinGetRecipeName.IsEmpty())
        name = FieldText(ThinGetRecipeName, "RECIPE_NAME");
    RecipeNamesRead.insert(recipe, name);
    return name;
}

QString TFProductionRepDesk::SignedQuantityText(double debit, double credit)
{
    const double q = debit - credit;
    if (q == 0) return QString();
    const QString magnitude = TrimTicketDecimals(QString::asprintf("%9.3f", std::abs(q)).trimmed());
    return (q > 0 ? "+" : "-") + magnitude;
}

QString TFProductionRepDesk::TicketIdText() const
{
    auto& h = const_cast<TThinClientDataSet&>(ThinTicketHeader);
    if (QVN_Login().ProductionPrintFlag) return "PMT " + QString::asprintf("%6.6d", FieldInt(h, "JOB_NO"));
    const QString id = FieldText(h, "TICKET_ID");
    return id.left(2) + " " + FormatTicketIdLabel(id);
}

QString TFProductionRepDesk::ProductMemo(TppDataPipeline* lines, bool dangerous) const
{
    QStringList out;
    if (dangerous) {
        const QString desc = PipeText(lines, "DANGEROUSDESC");
        if (!desc.isEmpty()) out << desc;
    }
    out << PipeText(lines, "PROD_NAME");
    const QString lots = PipeText(lines, "LOTS");
    if (!lots.isEmpty()) out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) out << "Note: " + note;
    if (dangerous || !note.isEmpty()) out << QStringLiteral(" ");
    return out.join(u'\n');
}

void TFProductionRepDesk::BuildReport()
{
    TppReport& r = ppDTReport;
    r.PrinterSetup.PrinterName = "Default";
    r.DataPipeline = DM ? &DM->ppDBThinTicketCopies : nullptr;
    TppGroup* copies = r.AddGroup("ppGroupCopies", "TICKETNO", true, false);
    copies->NewPage = true;
    TppBand* head = copies->HeaderBand;
    head->Height = 2.9;
    head->Dynamic = true;
    auto head_ = [this](const char* f) { return FieldText(ThinTicketHeader, QLatin1String(f)).trimmed(); };
    auto var = [](TppBand* band, const QString& name, double l, double t, double w, std::function<QString()> text) {
        auto* v = band->Add<TppVariable>(name, l, t, w, 0.2);
        v->OnCalc = [text](TppComponent*, QVariant& value) { value = text(); };
        v->OnPrint = [](TppComponent* c) {
            auto* var = static_cast<TppVariable*>(c);
            var->OnCalc(var, var->Value);
        };
        return v;
    };
    auto whole = [](const char* f) { return FieldText(DM->ThinWholeSalers, QLatin1String(f)).trimmed(); };
    var(head, "ppDBTextMudName", 0.3, 0.1, 3.6, [whole] { return whole("MUD_NAME"); });
    var(head, "ppDBTextAddress", 0.3, 0.3, 3.6, [whole] { return whole("ADDRESS"); });
    var(head, "ppDBTextCity", 0.3, 0.5, 3.6,
        [whole] { return (whole("CITY") + ", " + whole("PROVINCE") + "  " + whole("POSTALCODE")).trimmed(); });
    var(head, "ppDBText20", 0.3, 0.7, 3.6, [head_, whole] {
        return "24 Hour Number : " + (head_("USETELFOREMERG") == QLatin1String("T") ? head_("TEL") : whole("TEL"));
    });
    auto* title = head->Add<TppDBText>("ppDBTextTitle", 4.3, 0.1, 3.5, 0.3);
    title->DataField = "TICKETID";
    var(head, "ppDBTicketId", 4.3, 0.4, 3.5, [this] { return TicketIdText(); });
    auto* copy = head->Add<TppDBText>("ppDBText1", 4.3, 0.65, 3.5, 0.2);
    copy->DataField = "TICKETTYPE";
    copy->OnGetText = [](TppComponent*, QString& t) {
        if (QVN_Login().ProductionPrintFlag) t = QStringLiteral("MIXING ORDER");
    };
    var(head, "ppProductionDate", 4.3, 0.9, 3.5, [this] {
        const QDate d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date() : QDate();
        return "PRODUCTION DATE  " + (d.isValid() ? QLocale(QLocale::English).toString(d, "MMM dd, yyyy").toUpper() : QString());
    });
    var(head, "ppOrderedBy", 4.3, 1.1, 3.5, [head_] { return "ORDERED BY  " + head_("ORDERBY"); });
    var(head, "ppWarehouse", 4.3, 1.3, 3.5, [head_] { return "WAREHOUSE  " + head_("HOUSELOCATION"); });
    var(head, "ppDBOrder_Ticket_Id", 4.3, 1.5, 3.5, [this] {
        return "Order  " + (QVN_Login().ProductionPrintFlag ? PrintTitle
                                                              : "PMT " + QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "JOB_NO")));
    });
    var(head, "ppLFor", 0.3, 1.1, 3.6, [head_] { return "FOR:  " + head_("CUST_NAME"); });
    var(head, "ppCustAddress", 0.3, 1.3, 3.6, [head_] { return head_("CUST_ADDRESS"); });
    var(head, "ppCustCity", 0.3, 1.5, 3.6, [head_] { return (head_("CUST_CITY") + "  " + head_("CUST_POSTALCODE")).trimmed(); });
    auto* ref = var(head, "ppLReferenceTicket", 0.3, 1.75, 3.5, [head_] { return "REF: " + head_("REF_TICKET_ID"); });
    ref->OnPrint = [ref, head_](TppComponent* c) {
        ref->OnCalc(ref, ref->Value);
        c->Visible = !head_("REF_TICKET_ID").isEmpty();
    };
    var(head, "ppPurchaseOrder", 0.3, 1.95, 3.6, [head_] {
        return QVN_Login().WarehouseOptionFlags.UsePrBatchNo ? "BATCH NO  " + head_("BATCH_NO")
                                                             : "PURCHASE ORDER  " + head_("PURCHASEORDER");
    });
    var(head, "ppWO", 0.3, 2.15, 3.6, [head_] { return "W/O :  " + head_("T_WORKORDERNUMBER") + "    AFE :  " + head_("T_AFENUMBER"); });
    var(head, "ppBOL", 4.3, 1.75, 3.5, [head_] { return head_("BOL").isEmpty() ? QString() : "BOL :  " + head_("BOL"); });
    auto* voided = head->Add<TppLabel>("ppVOID", 4.3, 2.0, 2.5, 0.2);
    voided->Caption = "VOID      VOID";
    voided->OnPrint = [head_](TppComponent* c) { c->Visible = head_("VOID") == QLatin1String("T"); };

    auto lines = [this](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = pipe;
        TppBand* titleBand = c->TitleBand();
        titleBand->Height = 0.4;
        auto cap = [titleBand](const char* name, double l, double w, const QString& text) {
            auto* lb = titleBand->Add<TppLabel>(QLatin1String(name), l, 0.02, w, 0.36);
            lb->Caption = text;
            lb->WordWrap = true;
        };
        cap("ppLQty", 0.1, 1.0, "ADJUSTED QTY");
        cap("ppLCode", 1.2, 0.9, "CODE");
        cap("ppLDesc", 2.2, 2.6, dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
        cap("ppLUnit", 4.9, 0.9, "UNIT WEIGHT (KG)");
        cap("ppLWeight", 5.9, 0.9, "TOTAL WEIGHT (KG)");
        // One header per recipe application.
        TppGroup* group = c->AddGroup(dangerous ? "ppGroupRecipeDanger" : "ppGroupRecipe", "TOTAL_VALUE", true, false);
        TppBand* gh = group->HeaderBand;
        gh->Height = 0.25;
        auto* caption = gh->Add<TppVariable>(dangerous ? "ppLabel5" : "ppLabel3", 0.1, 0.03, 7.5, 0.2);
        caption->OnCalc = [this, pipe](TppComponent*, QVariant& v) {
            const int recipe = int(PipeFloat(pipe, "RECIPE_UNIQUENUM"));
            const QString name = RecipeNameOf(recipe);
            if (!name.isEmpty()) {
                RecipeGroupSeen = true;
                v = "Recipe :  " + name;
            } else {
                v = RecipeGroupSeen ? QStringLiteral("Extra :") : QString();
            }
        };
        caption->OnPrint = [caption, gh](TppComponent* comp) {
            caption->OnCalc(caption, caption->Value);
            comp->Visible = !caption->Value.toString().isEmpty();
            gh->Visible = comp->Visible;
        };
        TppBand* band = c->DetailBand();
        band->Dynamic = true;
        band->Height = 0.25;
        auto* qty = band->Add<TppVariable>(dangerous ? "ppQty" : "ppLabel4", 0.1, 0.02, 1.0, 0.2);
        qty->OnCalc = [pipe](TppComponent*, QVariant& v) {
            v = SignedQuantityText(PipeFloat(pipe, "DEBITQUANTITY"), PipeFloat(pipe, "CREDITQUANTITY"));
        };
        qty->OnPrint = [qty](TppComponent*) { qty->OnCalc(qty, qty->Value); };
        auto* code = band->Add<TppDBText>("ppProdCode", 1.2, 0.02, 0.9, 0.2);
        code->DataPipeline = pipe;
        code->DataField = "PROD_CODE";
        auto* name = band->Add<TppMemo>(dangerous ? "ppDBDangerProd_Name" : "ppDBNoDangerProd_Name", 2.2, 0.02, 2.6, 0.2);
        name->Stretch = true;
        name->OnGetMemo = [this, pipe, dangerous](TppComponent*, QStringList& out) {
            out = ProductMemo(pipe, dangerous).split(u'\n');
        };
        // A product name prints the customer's history of that product, once at a time.
        name->OnDrawCommandCreate = [pipe](TppComponent*, TppDrawCommand& cmd) {
            if (!QVN_Login().ShowingCustomerProducts) cmd.Tag = pipe->GetFieldValue(QStringLiteral("PROD_UNIQUENUM"));
        };
        name->OnDrawCommandClick = [this](TppComponent*, TppDrawCommand& cmd) {
            TQVN_Session& s = QVN_Login();
            if (s.ShowingCustomerProducts || s.ProductReportFromDesk || s.ReprintFromTransactions) return;
            if (!HasNamedWindow(QStringLiteral("TFCustomer_Products"))) return;
            QWidget* w = CreateNamedWindow(QStringLiteral("TFCustomer_Products"), this);
            if (!w) return;
            s.ProductReportFromDesk = true;
            w->setProperty("LinkedTicketId", FieldText(ThinTicketHeader, "TICKET_ID"));
            w->setProperty("ReportCustomerKey", FieldInt(ThinTicketHeader, "CUST_UNIQUENUM"));
            w->setProperty("ReportShipToSiteKey", 0);
            w->setProperty("ReportProductKey", cmd.Tag.toInt());
            if (cmd.Tag.toInt() > 0) QMetaObject::invokeMethod(w, "CustomerProductsPrint");
            s.ProductReportFromDesk = false;
            w->deleteLater();
        };
        auto* unit = band->Add<TppDBText>("ppUnitWeight", 4.9, 0.02, 0.9, 0.2);
        unit->DataPipeline = pipe;
        unit->DataField = "UNITWEIGHT";
        unit->DisplayFormat = "#0.00";
        auto* weight = band->Add<TppVariable>(dangerous ? "ppDBCalc3" : "ppDBCalc5", 5.9, 0.02, 0.9, 0.2);
        weight->OnCalc = [pipe](TppComponent*, QVariant& v) {
            const double w = PipeFloat(pipe, "WEIGHT");
            const QString t = QLocale(QLocale::English).toString(std::abs(w), 'f', 2);
            v = PipeFloat(pipe, "DEBITQUANTITY") > 0 ? t : "(" + t + ")";
        };
        weight->OnPrint = [weight](TppComponent*) { weight->OnCalc(weight, weight->Value); };
        if (!dangerous) {
            auto* pal = band->Add<TppVariable>("ppDBQtyPallet", 6.9, 0.02, 1.0, 0.2);
            pal->OnCalc = [pipe](TppComponent*, QVariant& v) {
                const double qp = PipeFloat(pipe, "QTYPALLET");
                v = qp > 0 && PipeFloat(pipe, "DEBITQUANTITY") - PipeFloat(pipe, "CREDITQUANTITY") > 0 &&
                            PipeFloat(pipe, "RECIPE_UNIQUENUM") != 0
                        ? QString::number(qp) + " / Pallet"
                        : QString();
            };
            pal->OnPrint = [pal](TppComponent*) { pal->OnCalc(pal, pal->Value); };
        }
    };
    TppBand* d = r.DetailBand();
    d->Dynamic = true;
    d->Height = 1.2;
    auto* danger = d->Add<TppSubReport>("ppSubReport2", 0, 0, 8, 0.3);
    danger->Stretch = true;
    danger->OnPrint = [this](TppComponent* c) { c->Visible = ThinTicketItemsDanger.Active() && !ThinTicketItemsDanger.IsEmpty(); };
    lines(danger, &ppDBThinTicketItemsDanger, true);
    auto* other = d->Add<TppSubReport>("ppSubReport4", 0, 0.35, 8, 0.3);
    other->Stretch = true;
    other->OnPrint = [this](TppComponent* c) {
        c->Visible = ThinTicketItemsNoDanger.Active() && !ThinTicketItemsNoDanger.IsEmpty();
    };
    lines(other, &ppDBThinTicketItemsNoDanger, false);
    auto memo = [d, head_](const char* name, double top, const char* field, const QString& caption) {
        auto* m = d->Add<TppMemo>(QLatin1String(name), 0.3, top, 7.5, 0.2);
        m->Stretch = true;
        m->OnGetMemo = [head_, field, caption](TppComponent* c, QStringList& out) {
            const QString text = head_(field);
            c->Visible = !text.isEmpty();
            if (c->Visible) out << caption + text;
        };
    };
    memo("ppDBMemoPickComment", 0.7, "PICKCOMMENT", QString());
    memo("ppMemoBatches", 0.9, "WORKPERFORMED", QStringLiteral("Batches / Lots: "));
    memo("ppDBMemoComments", 1.1, "DESCRIPTION", QStringLiteral("Comments: "));

    TppBand* foot = r.FooterBand();
    foot->Height = 1.0;
    auto* produced = foot->Add<TppLabel>("ppLProducedBy", 0.3, 0.05, 3.5, 0.2);
    produced->Caption = "PRODUCED BY ______________________";
    var(foot, "ppTicketKey", 0.3, 0.35, 1.2, [head_] { return head_("TICKET_UNIQUENUM"); });
    var(foot, "ppLabel32", 1.5, 0.35, 2.5, [head_] {
        QString who = head_("LASTUSER_NAME");
        if (who.isEmpty() && head_("PRINTED") != QLatin1String("T")) who = QVN_Login().UserFullName;
        return "Created by " + who;
    });
    var(foot, "ppLB2Completed", 4.1, 0.35, 2.5, [this] {
        QDateTime at = QVN_Login().CompletedDateTime;
        if (!at.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
            at = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return at.isValid() ? "Completed " + QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm AP") : QString();
    });
    var(foot, "ppPrintedDate", 6.6, 0.35, 1.4, [] {
        return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy");
    });
    var(foot, "ppRelease", 0.3, 0.55, 3.5, [head_] {
        return QVN_Login().WarehouseOptionFlags.ManufacturePlant
                   ? " Release No : " + head_("MANUFACTURE_RELEASENO") +
                         (head_("MANUFACTURE_PREPAID") == QLatin1String("T") ? "   Prepaid" : QString())
                   : QString();
    });
    var(foot, "ppGeneratedBy", 0.3, 0.75, 7.5, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
}

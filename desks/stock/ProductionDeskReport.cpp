// The production report ticket (and the mixing order it also prints): one page group per
// copy, the letterhead with the logo, the production header, the dangerous and the other
// lines grouped by recipe application and summed per product, unit weight and tank with
// their signed quantities, and the footer.

#include "desks/stock/ProductionDesk.h"
#include "desks/stock/StockTicketReport.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

using namespace qvn::report;
using namespace StockReport;

namespace {

// Reads the header at the moment of the call, so callbacks set up in BuildReport print the row
// that is open at print time, including one reopened after posting.
QString Head(const TFProductionRepDesk* d, const char* field) { return HeadText(d->ThinTicketHeader, field); }

// Job 123 prints as "PMT 000123". An empty or unreadable number becomes 0 and prints as "PMT
// 000000".
QString JobNoText(const TFProductionRepDesk* d) { return "PMT " + QString::asprintf("%6.6d", Head(d, "JOB_NO").toInt()); }

// Returns an empty text if the header is closed, the field does not exist or its value is null.
// Month names are English whatever the computer's language: 5 March 2024 with "MMM dd, yyyy" gives
// "MAR 05, 2024".
QString DateText(const TThinClientDataSet& header, const char* field, const char* format)
{
    const TField* f = header.Active() ? header.FindField(QLatin1String(field)) : nullptr;
    if (!f || f->IsNull()) return {};
    return QLocale(QLocale::English).toString(f->AsDateTime(), QLatin1String(format)).toUpper();
}

// Variables with an OnPrint handler of their own call this first, so their value is current before
// they print or test it. The component must be a TppVariable with OnCalc set, since the cast is
// not checked.
void Recalc(TppComponent* c)
{
    auto* v = static_cast<TppVariable*>(c);
    v->OnCalc(v, v->Value);
}

}  // namespace

// Looks each recipe up once per print and remembers the result, including an empty name when the
// query fails or finds nothing. Callers treat an empty name as no recipe. BtPrintClick clears the
// memory before each print.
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

// A mixing order shows the job number. The report shows the first two letters of the ticket ID, a
// space, and the label made from the whole ID.
QString TFProductionRepDesk::TicketIdText() const
{
    if (QVN_Login().ProductionPrintFlag) return JobNoText(this);
    const QString id = Head(this, "TICKET_ID");
    return id.left(2) + " " + FormatTicketIdLabel(id);
}

// Lays out the bands and attaches callbacks; no ticket data is read here. The callbacks fetch the
// header, session flags and line values while printing, so one layout serves both the report and
// the mixing order. Local component pointers are captured by value and stay valid only as long as
// the report owns those components.
void TFProductionRepDesk::BuildReport()
{
    TppReport& r = ppDTReport;
    TppGroup* copies = AddCopiesGroup(r, true);
    TppBand* head = copies->HeaderBand;
    head->Height = 3.2;
    head->Dynamic = true;
    // Every copy prints its recipe headers alike.
    head->BeforePrint = [this](TppBand*) { RecipeGroupSeen = false; };

    const auto var = AddText;
    const auto label = AddCaption;
    const QColor yellow(255, 255, 160);
    // Letterhead: the logo and the mud company.
    AddTicketLogo(head, 0.1, 0.05, 1.5, 0.95);
    auto* name = var(head, "ppDBTextMudName", 1.75, 0.05, 3.6, [] { return Wholesaler("MUD_NAME"); });
    name->Font.Size = 12;
    name->Font.Bold = true;
    var(head, "ppDBTextAddress", 1.75, 0.3, 3.6, [] { return Wholesaler("ADDRESS"); });
    var(head, "ppDBTextCity", 1.75, 0.48, 3.6, [] { return (Wholesaler("CITY") + ", " + Wholesaler("PROVINCE")).trimmed(); });
    var(head, "ppDBTextPostal", 1.75, 0.66, 3.6,
        [] { return (Wholesaler("COUNTRY") + "  " + Wholesaler("POSTALCODE")).trimmed(); });
    // The ticket's own number is used only when its flag is "T"; an empty flag falls back to the
    // wholesaler's. The fax line below follows the same rule.
    auto* emergency = var(head, "ppDBText20", 1.75, 0.84, 3.6, [this] {
        return "24 Hour Number : " +
               (Head(this, "USETELFOREMERG") == QLatin1String("T") ? Head(this, "TEL") : Wholesaler("TEL"));
    });
    emergency->Font.Bold = true;
    var(head, "ppDBText21", 1.75, 1.02, 3.6, [this] {
        return "Fax: " + (Head(this, "USEFAXFORTICKET") == QLatin1String("T") ? Head(this, "FAX") : Wholesaler("FAX"));
    });
    // The copy's box: its title, the copy type and the ticket number.
    auto* box = head->Add<TppShape>("ppShapeTicket", 5.6, 0.05, 2.3, 0.9);
    box->BrushColor = yellow;
    auto* title = head->Add<TppDBText>("ppDBTextTitle", 5.6, 0.08, 2.3, 0.24);
    title->DataField = "TICKETID";
    title->Font.Size = 12;
    title->Font.Bold = true;
    title->TextAlignment = TppAlignment::Center;
    auto* copy = head->Add<TppDBText>("ppDBText1", 5.6, 0.33, 2.3, 0.2);
    copy->DataField = "TICKETTYPE";
    copy->TextAlignment = TppAlignment::Center;
    // Replaces the copy type on every copy of a mixing order; otherwise the text from the copies
    // data is left as it is.
    copy->OnGetText = [](TppComponent*, QString& t) {
        if (QVN_Login().ProductionPrintFlag) t = QStringLiteral("MIXING ORDER");
    };
    auto* id = var(head, "ppDBTicketId", 5.6, 0.56, 2.25, [this] { return TicketIdText(); });
    id->Font.Size = 12;
    id->Font.Bold = true;
    id->TextAlignment = TppAlignment::Right;
    auto* page = head->Add<TppSystemVariable>("ppPageNo", 5.6, 0.98, 2.3, 0.2);
    page->VarType = TppVarType::PageNoDesc;
    page->TextAlignment = TppAlignment::Right;
    // Returns an empty text, and so prints nothing, if either option is on or the house has no
    // name. Runs of spaces in the name are reduced to one.
    var(head, "ppLabelCO", 0.1, 1.25, 5.4, [this] {
        const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
        if (o.UseWarehouseLogoForAllTickets || o.NoCompanyOnTickets || Head(this, "HOUSENAME").isEmpty()) return QString();
        return "C/O :  " + Head(this, "HOUSENAME").simplified();
    });
    // Produced for.
    auto* forBox = head->Add<TppShape>("ppShapeFor", 0.1, 1.5, 0.8, 0.2);
    forBox->BrushColor = yellow;
    label(head, "ppLFor", 0.15, 1.5, 0.7, "FOR:");
    var(head, "ppCustName", 0.1, 1.72, 3.8, [this] { return Head(this, "CUST_NAME"); })->Font.Bold = true;
    var(head, "ppCustAddress", 0.1, 1.9, 3.8, [this] { return Head(this, "CUST_ADDRESS"); });
    var(head, "ppCustCity", 0.1, 2.08, 3.8, [this] { return Head(this, "CUST_CITY"); });
    var(head, "ppCustPostal", 0.1, 2.26, 3.8, [this] { return Head(this, "CUST_POSTALCODE"); });
    // References.
    auto* ref = var(head, "ppLReferenceTicket", 4.3, 1.5, 3.6, [this] { return "REF:  " + Head(this, "REF_TICKET_ID"); });
    // The text carries its "REF:" caption, so without a reference the whole line is hidden. The
    // BOL line below works the same way.
    ref->OnPrint = [this](TppComponent* c) {
        Recalc(c);
        c->Visible = !Head(this, "REF_TICKET_ID").isEmpty();
    };
    auto* orderLabel = label(head, "ppLOrderTicket", 4.3, 1.68, 0.6, "Order");
    orderLabel->OnGetText = [](TppComponent*, QString& t) { t = QStringLiteral("Order"); };
    // The two papers point at each other: the report shows the mixing order's number, and the
    // mixing order shows the ticket's ID and date.
    var(head, "ppDBOrder_Ticket_Id", 4.9, 1.68, 3.0,
        [this] { return QVN_Login().ProductionPrintFlag ? PrintTitle : JobNoText(this); });
    auto* po = label(head, "ppLPurchaseOrder", 4.3, 1.86, 1.3, "PURCHASE ORDER");
    // The caption and the value beside it test the same option in separate callbacks, so a change
    // to one must be made in the other.
    po->OnPrint = [](TppComponent* c) {
        static_cast<TppLabel*>(c)->Caption =
            QVN_Login().WarehouseOptionFlags.UsePrBatchNo ? QStringLiteral("BATCH NO") : QStringLiteral("PURCHASE ORDER");
    };
    var(head, "ppDBPurchaseOrder", 5.6, 1.86, 2.3, [this] {
        return Head(this, QVN_Login().WarehouseOptionFlags.UsePrBatchNo ? "BATCH_NO" : "PURCHASEORDER");
    });
    var(head, "ppWO", 4.3, 2.04, 3.6, [this] { return "W/O :  " + Head(this, "T_WORKORDERNUMBER"); });
    var(head, "ppAFE", 4.3, 2.22, 3.6, [this] { return "AFE :  " + Head(this, "T_AFENUMBER"); });
    auto* bol = var(head, "ppBOL", 4.3, 2.4, 3.6, [this] { return "BOL :  " + Head(this, "BOL"); });
    bol->OnPrint = [this](TppComponent* c) {
        Recalc(c);
        c->Visible = !Head(this, "BOL").isEmpty();
    };
    // The title bar: production date, who ordered it, the warehouse.
    auto* bar = head->Add<TppShape>("ppShapeTitleBar", 0.1, 2.65, 7.8, 0.2);
    bar->BrushColor = yellow;
    // Shared by the captions and by the three values under them, which keeps each value aligned
    // with its title.
    const double cols[] = {0.15, 2.8, 5.3};
    const char* titles[] = {"PRODUCTION DATE", "ORDERED BY", "WAREHOUSE"};
    for (int i = 0; i < 3; ++i) label(head, QStringLiteral("ppLTitle%1").arg(i), cols[i], 2.65, 2.4, QLatin1String(titles[i]));
    var(head, "ppIssueDate", cols[0], 2.87, 2.5, [this] { return DateText(ThinTicketHeader, "ISSUEDATE", "MMM dd, yyyy"); });
    var(head, "ppOrderBy", cols[1], 2.87, 2.4, [this] { return Head(this, "ORDERBY"); });
    var(head, "ppHouseLocation", cols[2], 2.87, 2.6, [this] { return Head(this, "HOUSELOCATION"); });
    auto* voided = label(head, "ppVOID", 1.0, 1.2, 6.0, "VOID      VOID");
    voided->Font.Size = 72;
    voided->Font.Bold = true;
    voided->Font.Color = QColor(0xDD, 0, 0);
    voided->Height = 1.1;
    voided->OnPrint = [this](TppComponent* c) { c->Visible = Head(this, "VOID") == QLatin1String("T"); };
    auto* voidedAt = var(head, "ppDBDateTimeVoided", 3.0, 2.3, 2.2,
                         [this] { return DateText(ThinTicketHeader, "DATETIMEVOIDED", "MMM dd, yyyy HH:mm"); });
    voidedAt->Font.Size = 12;
    voidedAt->Font.Bold = true;
    // The value is calculated before its emptiness is tested; otherwise the test would see the
    // result of an earlier print. A void ticket without a stored time shows the large mark alone.
    voidedAt->OnPrint = [this](TppComponent* c) {
        Recalc(c);
        c->Visible = Head(this, "VOID") == QLatin1String("T") && !static_cast<TppVariable*>(c)->Value.toString().isEmpty();
    };
    // Called after the band has received all its components, as for the line footer and the page
    // footer further down.
    CalcOnPrint(head);

    // Lines: one row per product, tank and unit weight within each recipe application.
    auto lines = [this, label](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = pipe;
        // Filled in nesting order, and later code relies on the positions: the first group carries
        // the column captions, index 2 is the recipe and the last one prints the line. A field
        // added before RECIPE_UNIQUENUM would shift that index.
        std::vector<TppGroup*> groups;
        for (const char* f :
             {"DANGEROUSGOODS", "TOTAL_VALUE", "RECIPE_UNIQUENUM", "PROD_CODE", "PROD_NAME", "TANK_UNIQUENUM", "UNITWEIGHT"}) {
            const QLatin1String field(f);
            // Only the outermost group and the recipe group get a header, and only UNITWEIGHT gets
            // a footer. The groups between them just break the sums, so a change in any of these
            // fields starts a new printed line.
            const bool header = groups.empty() || field == QLatin1String("RECIPE_UNIQUENUM");
            groups.push_back(
                c->AddGroup(QStringLiteral("ppGroup") + field, field, header, field == QLatin1String("UNITWEIGHT")));
            if (field == QLatin1String("TANK_UNIQUENUM")) groups.back()->KeepTogether = true;
        }
        // Column captions.
        TppBand* titles = groups.front()->HeaderBand;
        titles->Height = 0.4;
        AddLinesTitleShape(titles, dangerous, 0.1, 0.0, 7.8, 0.38);
        auto cap = [titles](const char* name, double l, double w, const QString& text) {
            auto* lb = titles->Add<TppLabel>(QLatin1String(name), l, 0.02, w, 0.36);
            lb->Caption = text;
            lb->WordWrap = true;
            lb->Font.Size = 8;
            lb->Font.Bold = true;
            return lb;
        };
        cap("ppLQty", 0.15, 0.85, "ADJUSTED QTY");
        cap("ppLCode", 1.1, 0.9, "CODE");
        cap("ppLDesc", 2.05, 2.5, dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
        cap("ppLUnit", 4.6, 0.8, "UNIT WEIGHT (KG)");
        cap("ppLWeight", 5.45, 0.9, "TOTAL WEIGHT (KG)");
        // These captions use the space from 6.45 onwards, where the other list prints its pallet
        // quantity.
        if (dangerous)
            AddDangerousCaptions(titles, 6.45, 0.02, 0.36, [](TppLabel* lb) {
                lb->Font.Size = 8;
                lb->Font.Bold = true;
            });

        // The recipe header of each recipe application; a first group without one prints none.
        TppBand* recipeHead = groups[2]->HeaderBand;
        recipeHead->Height = 0.24;
        auto* recipeQty = label(recipeHead, "ppLRecipeQty", 0.15, 0.03, 0.85, QString());
        recipeQty->OnGetText = [](TppComponent*, QString& t) { t.clear(); };
        auto* caption = label(recipeHead, dangerous ? "ppLabel5" : "ppLabel3", 1.1, 0.03, 0.9, "Recipe :");
        caption->Font.Bold = true;
        auto* recipeName = label(recipeHead, dangerous ? "ppRecipeNameDanger" : "ppRecipeName", 2.05, 0.03, 4.0, QString());
        recipeName->Font.Bold = true;
        // Takes the name of the group's recipe, or treats the group as extra goods. With groups 0,
        // 7 and 0, where 7 has a name, the first header is hidden, the second prints "Recipe :"
        // with the name and the third prints "Extra :". The flag belongs to the desk, so it
        // carries over from one list of lines to the other within a copy.
        recipeHead->BeforePrint = [this, pipe, caption, recipeName](TppBand* band) {
            const int recipe = int(PipeFloat(pipe, "RECIPE_UNIQUENUM"));
            const QString name = RecipeNameOf(recipe);
            // Shown again for each group, because a header hidden for an earlier group would
            // otherwise stay hidden.
            band->Visible = true;
            if (!name.isEmpty()) {
                caption->Caption = QStringLiteral("Recipe :");
                recipeName->Caption = name;
                RecipeGroupSeen = true;
                return;
            }
            caption->Caption = QStringLiteral("Extra :");
            recipeName->Caption.clear();
            if (!RecipeGroupSeen) {
                // The caption is cleared as well as hidden because the pallet column reads it:
                // lines of a leading group without a recipe may show their pallet quantity, lines
                // under "Extra :" may not.
                caption->Caption.clear();
                band->Visible = false;
            }
        };

        // Detail rows only feed the sums; the line prints as its unit weight group ends.
        TppBand* detail = c->DetailBand();
        detail->Height = 0;
        detail->Visible = false;
        TppGroup* unit = groups.back();
        TppBand* foot = unit->FooterBand;
        foot->Dynamic = true;
        foot->Height = 0.25;
        // Adds an invisible total that starts again with each unit weight group. Two rows with
        // DEBITQUANTITY 5 and 7 give 12 on one printed line. The visible variables in this footer
        // read these totals.
        auto sum = [unit, pipe, foot](const char* name, const char* field) {
            auto* calc = foot->Add<TppDBCalc>(QLatin1String(name), 0, 0, 0.1, 0.1);
            calc->DataPipeline = pipe;
            calc->DataField = QLatin1String(field);
            calc->ResetGroup = unit;
            calc->Visible = false;
            return calc;
        };
        TppDBCalc* debit = sum(dangerous ? "ppDangerDebit" : "ppNoDangerDebit", "DEBITQUANTITY");
        TppDBCalc* credit = sum(dangerous ? "ppDangerCredit" : "ppNoDangerCredit", "CREDITQUANTITY");
        TppDBCalc* weightSum = sum(dangerous ? "ppDangerWeight" : "ppNoDangerWeight", "WEIGHT");
        auto* qty = foot->Add<TppVariable>(dangerous ? "ppQty" : "ppLabel4", 0.15, 0.02, 0.85, 0.2);
        qty->TextAlignment = TppAlignment::Right;
        qty->Font.Bold = true;
        // Debit and credit are summed separately and combined only here, so the sign reflects the
        // whole line and not a single row.
        qty->OnCalc = [debit, credit](TppComponent*, QVariant& v) {
            v = SignedQuantityText(debit->Value().toDouble(), credit->Value().toDouble());
        };
        auto* code = foot->Add<TppDBText>("ppProdCode", 1.1, 0.02, 0.9, 0.2);
        code->DataPipeline = pipe;
        code->DataField = "PROD_CODE";
        auto* name = foot->Add<TppMemo>(dangerous ? "ppDBDangerProd_Name" : "ppDBNoDangerProd_Name", 2.05, 0.02, 2.5, 0.2);
        name->Stretch = true;
        // The product text comes back as one string and is split at its line breaks, as the memo
        // takes a list of lines. The memo stretches and the footer is dynamic, so a long text
        // makes the row taller.
        name->OnGetMemo = [this, pipe, dangerous](TppComponent*, QStringList& out) {
            out = ProductMemo(pipe, dangerous).split(u'\n');
        };
        // A product name prints the customer's history of that product, once at a time.
        name->OnDrawCommandCreate = [pipe](TppComponent*, TppDrawCommand& cmd) {
            // The product key is stored with the drawn text because by the time of a click the
            // data has moved on to other rows.
            if (!QVN_Login().ShowingCustomerProducts) cmd.Tag = pipe->GetFieldValue(QStringLiteral("PROD_UNIQUENUM"));
        };
        // Opens the customer's history for the clicked product without a compile-time link: the
        // window is created by name and receives its input as properties, which must be set before
        // its print method is invoked. Nothing happens if the window is not registered.
        name->OnDrawCommandClick = [this](TppComponent*, TppDrawCommand& cmd) {
            TQVN_Session& s = QVN_Login();
            if (s.ShowingCustomerProducts || s.ProductReportFromDesk || s.ReprintFromTransactions) return;
            if (!HasNamedWindow(QStringLiteral("TFCustomer_Products"))) return;
            QWidget* w = CreateNamedWindow(QStringLiteral("TFCustomer_Products"), this);
            if (!w) return;
            // Stays on while the history prints, so another click in the meantime returns at the
            // first test. The invoked method runs directly, as both windows live in the same
            // thread, and so finishes before the flag is lowered.
            s.ProductReportFromDesk = true;
            w->setProperty("LinkedTicketId", FieldText(ThinTicketHeader, "TICKET_ID"));
            w->setProperty("ReportCustomerKey", FieldInt(ThinTicketHeader, "CUST_UNIQUENUM"));
            w->setProperty("ReportShipToSiteKey", 0);
            w->setProperty("ReportProductKey", cmd.Tag.toInt());
            // Text drawn without a product key has an empty tag, which converts to 0 and prints
            // nothing.
            if (cmd.Tag.toInt() > 0) QMetaObject::invokeMethod(w, "CustomerProductsPrint");
            s.ProductReportFromDesk = false;
            // The window is removed once control is back in the event loop, not in the middle of
            // this handler.
            w->deleteLater();
        };
        // The mark beside a name that can be clicked: only on the screen's preview.
        auto* mark = foot->Add<TppShape>(dangerous ? "ppShape1" : "ppShape21", 1.98, 0.06, 0.05, 0.12);
        mark->BrushColor = QColor(0, 0, 0xDD);
        mark->PenColor = mark->BrushColor;
        mark->OnPrint = [this](TppComponent* c) {
            const TQVN_Session& s = QVN_Login();
            c->Height = 0.12;
            // Two of these conditions repeat tests from the click and tag handlers, so the mark
            // does not stand beside names that would ignore a click. It also needs an order row
            // without a reference ticket.
            c->Visible = FieldText(ThinOrders, "REF_TICKET_ID").trimmed().isEmpty() && s.TicketDeviceType.isEmpty() &&
                         !s.ShowingCustomerProducts && !s.ReprintFromTransactions;
        };
        auto* unitWeight = foot->Add<TppDBText>("ppUnitWeight", 4.6, 0.02, 0.8, 0.2);
        unitWeight->DataPipeline = pipe;
        unitWeight->DataField = "UNITWEIGHT";
        unitWeight->DisplayFormat = "#0.00";
        unitWeight->TextAlignment = TppAlignment::Right;
        auto* weight = foot->Add<TppVariable>(dangerous ? "ppDBCalc3" : "ppDBCalc5", 5.45, 0.02, 0.9, 0.2);
        weight->TextAlignment = TppAlignment::Right;
        // A consumed line's weight prints in brackets.
        weight->OnCalc = [pipe, weightSum](TppComponent*, QVariant& v) {
            const QString t = QLocale(QLocale::English).toString(std::abs(weightSum->Value().toDouble()), 'f', 2);
            v = PipeFloat(pipe, "DEBITQUANTITY") > 0 ? t : "(" + t + ")";
        };
        if (dangerous) {
            AddDangerousColumns(foot, pipe, 6.45, 0.02);
        } else {
            auto* pallet = foot->Add<TppVariable>("ppDBQtyPallet", 6.45, 0.02, 1.4, 0.2);
            // A quantity of 40 prints as "40 / Pallet"; an empty field leaves the column blank
            // instead of printing the suffix alone.
            pallet->OnCalc = [pipe](TppComponent*, QVariant& v) {
                const QString t = PipeText(pipe, "QTYPALLET");
                v = t.isEmpty() ? QString() : t + " / Pallet";
            };
            // Shows the pallet quantity only for a line with a positive net amount that is not
            // under "Extra :". Debit 10 and credit 4 leave 6, so it prints; debit 4 and credit 10
            // leave -6, so it is hidden.
            pallet->OnPrint = [pipe, caption, debit, credit](TppComponent* comp) {
                Recalc(comp);
                comp->Visible = caption->Caption != QLatin1String("Extra :") && PipeFloat(pipe, "QTYPALLET") > 0 &&
                                debit->Value().toDouble() - credit->Value().toDouble() > 0;
            };
        }
        // The tank text starts at 0.22, just under the product's first line, and the dynamic
        // footer grows to hold it.
        AddTankRow(foot, pipe, dangerous, 2.05, 0.22, 3.0);
        CalcOnPrint(foot);
    };

    // Passes the line layout above to the helper and gets back the band that receives the three
    // memos below.
    TppBand* d = AddLineSubreports(r, 1.2, lines);
    // Adds a memo that prints a header field after its caption and disappears when the field is
    // empty. The field name is captured as a bare pointer, so it must be a string literal or
    // something else that outlives the report.
    auto memo = [this, d](const char* name, double top, const char* field, const QString& caption) {
        auto* m = d->Add<TppMemo>(QLatin1String(name), 0.3, top, 7.5, 0.2);
        m->Stretch = true;
        m->Font.Size = 9;
        m->OnGetMemo = [this, field, caption](TppComponent* c, QStringList& out) {
            const QString text = Head(this, field);
            // Set in both directions, so a memo hidden for one ticket returns for the next one
            // that has text.
            c->Visible = !text.isEmpty();
            if (c->Visible) out << caption + text;
        };
    };
    memo("ppDBMemoPickComment", 0.7, "PICKCOMMENT", QString());
    memo("ppMemoBatches", 0.9, "WORKPERFORMED", QStringLiteral("Batches / Lots: "));
    memo("ppDBMemoComments", 1.1, "DESCRIPTION", QStringLiteral("Comments: "));

    TppBand* foot = r.FooterBand();
    foot->Height = Mm(24.3);
    auto* sign = foot->Add<TppShape>("ppShapeSignature", 4.3, 0.02, 3.6, 0.25);
    sign->BrushColor = yellow;
    label(foot, "ppLProducedBy", 4.35, 0.05, 3.5, "PRODUCED BY");
    // The caption is part of the value, so a ticket without a county leaves no orphaned "COUNTY :"
    // in the footer.
    var(foot, "ppCounty", 0.1, 0.05, 3.5, [this] {
        return Head(this, "COUNTY_NAME").isEmpty() ? QString() : "COUNTY :  " + Head(this, "COUNTY_NAME");
    });
    // At a manufacture plant the release row and the "Prepaid" box come first.
    AddFooterCheckRow(r, foot, [this] { return " Release No : " + Head(this, "MANUFACTURE_RELEASENO"); },
                      [this] { return Head(this, "MANUFACTURE_PREPAID") == QLatin1String("T"); });
    var(foot, "ppTicketKey", 0.1, 0.35, 1.0, [this] { return Head(this, "TICKET_UNIQUENUM"); });
    // The signed-in user stands in for a missing name only while the ticket is unprinted. A
    // printed ticket without a stored name does not get the name of whoever reprints it.
    var(foot, "ppLabel32", 1.0, 0.35, 2.6, [this] {
        QString who = Head(this, "LASTUSER_NAME");
        if (who.isEmpty() && Head(this, "PRINTED") != QLatin1String("T")) who = QVN_Login().UserFullName;
        return "Created by " + who;
    });
    // The session's time, which PostTicketOnPrint sets, comes before the stored one. If neither is
    // valid the text is empty. Otherwise it reads like "Completed Mar 05, 2024 02:30 PM", with the
    // month not in capitals as it is elsewhere.
    var(foot, "ppLB2Completed", 3.7, 0.35, 2.7, [this] {
        QDateTime at = QVN_Login().CompletedDateTime;
        if (!at.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
            at = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return at.isValid() ? "Completed " + QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm AP") : QString();
    });
    // Uses the computer's date on the day of printing, so a reprint shows its own date. Only the
    // date is put in capitals, as in "Printed MAR 05, 2024".
    var(foot, "ppPrintedDate", 6.4, 0.35, 1.5, [] {
        return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy").toUpper();
    });
    // Without a login form the line stays empty.
    auto* generated = var(foot, "ppGeneratedBy", 0.1, 0.55, 7.8,
                          [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
    generated->Font.Size = 7;
    generated->TextAlignment = TppAlignment::Center;
    // Covers the footer's variables, including those added after the check row.
    CalcOnPrint(foot);
}

#include "SampleReports.h"

#include <QBuffer>
#include <QPainter>

namespace samples {

QByteArray LogoPng() {
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(QColor(0, 90, 160));
    p.drawEllipse(10, 5, 100, 50);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

TicketSample::TicketSample(int copies, int dangerLines, int otherLines) {
    for (int i = 1; i <= copies; ++i)
        Copies.AppendRow({"DELIVERY TICKET", i == 1 ? QString("ORIGINAL") : QString("COPY %1").arg(i - 1), i});
    Header.AppendRow({1001, "NORTHERN MUD LTD", LogoPng()});
    Header.First();
    for (int i = 0; i < dangerLines; ++i)
        Danger.AppendRow({QString("DANGER PRODUCT %1").arg(i + 1), i < dangerLines / 2 ? "CLASS 8" : "CLASS 9", 2 + i, 10.5 * (i + 1)});
    for (int i = 0; i < otherLines; ++i)
        Other.AppendRow({QString("BARITE %1").arg(i + 1), i < 2 ? "BAGS" : "PAILS", 1 + i, 25.25});

    auto& r = Report;
    r.DataPipeline = &Copies;
    r.MarginLeft = r.MarginRight = 0.25;
    r.MarginTop = r.MarginBottom = 0.3;
    TppGroup* copy = r.AddGroup("ppGroupCopy", "TICKETNO", false, false);
    copy->NewPage = true;

    TppBand* h = r.HeaderBand();
    h->Height = 1.3;
    auto* logo = h->Add<TppDBImage>("ppLogo", 0, 0, 1.2, 0.6);
    logo->DataPipeline = &Header;
    logo->DataField = "LOGO";
    auto* title = h->Add<TppDBText>("ppTicketTitle", 2.5, 0.05, 3, 0.3);
    title->DataField = "TICKETID";
    title->Font.Size = 14;
    title->Font.Bold = true;
    title->TextAlignment = TppAlignment::Center;
    auto* caption = h->Add<TppDBText>("ppCopyCaption", 2.5, 0.4, 3, 0.25);
    caption->DataField = "TICKETTYPE";
    caption->TextAlignment = TppAlignment::Center;
    auto* noLabel = h->Add<TppLabel>("ppLabelTicketNo", 5.8, 0.05, 1, 0.2);
    noLabel->Caption = "Ticket No:";
    auto* no = h->Add<TppDBText>("ppDBTicketNo", 6.8, 0.05, 1.2, 0.2);
    no->DataPipeline = &Header;
    no->DataField = "TICKET_NO";
    no->DisplayFormat = "000000";
    auto* cust = h->Add<TppDBText>("ppDBCustomer", 0, 0.8, 4, 0.2);
    cust->DataPipeline = &Header;
    cust->DataField = "CUSTOMER";
    auto* stamp = h->Add<TppLabel>("ppPreviewPrint", 5.8, 0.5, 2, 0.3);
    stamp->Caption = "PREVIEW";
    stamp->Font.Size = 16;
    stamp->OnPrint = [this](TppComponent* s) { s->Visible = Report.DeviceType == "Screen"; };
    h->Add<TppLine>("ppHeaderLine", 0, 1.25, 8, 0.05);

    TppBand* d = r.DetailBand();
    d->Height = 2.2;
    auto makeSub = [&](const QString& name, double top, TppTablePipeline* pipe, const QString& groupField,
                       const QString& heading) {
        auto* sub = d->Add<TppSubReport>(name, 0, top, 8, 0.5);
        TppChildReport* c = sub->Report();
        c->DataPipeline = pipe;
        TppBand* t = c->TitleBand();
        t->Height = 0.3;
        auto* th = t->Add<TppLabel>(name + "Title", 0, 0.05, 4, 0.2);
        th->Caption = heading;
        th->Font.Bold = true;
        TppGroup* g = c->AddGroup(name + "Group", groupField);
        g->HeaderBand->Height = 0.22;
        auto* gh = g->HeaderBand->Add<TppDBText>(name + "GroupName", 0.1, 0.02, 3, 0.18);
        gh->DataField = groupField;
        gh->Font.Italic = true;
        TppBand* det = c->DetailBand();
        det->Height = 0.2;
        auto* pn = det->Add<TppDBText>(name + "Prod", 0.3, 0, 3.5, 0.18);
        pn->DataField = "PROD_NAME";
        auto* q = det->Add<TppDBText>(name + "Qty", 4, 0, 1, 0.18);
        q->DataField = "QTY";
        q->TextAlignment = TppAlignment::Right;
        auto* w = det->Add<TppDBText>(name + "Weight", 5.5, 0, 1.5, 0.18);
        w->DataField = "WEIGHT";
        w->DisplayFormat = "#,0.00";
        w->TextAlignment = TppAlignment::Right;
        g->FooterBand->Height = 0.25;
        auto* gl = g->FooterBand->Add<TppLabel>(name + "GroupSumLabel", 3, 0.03, 1.2, 0.18);
        gl->Caption = "Group weight";
        auto* gs = g->FooterBand->Add<TppDBCalc>(name + "GroupSum", 5.5, 0.03, 1.5, 0.18);
        gs->DataField = "WEIGHT";
        gs->ResetGroup = g;
        gs->DisplayFormat = "#,0.00";
        gs->TextAlignment = TppAlignment::Right;
        TppBand* sum = c->SummaryBand();
        sum->Height = 0.3;
        auto* tl = sum->Add<TppLabel>(name + "TotalLabel", 3, 0.05, 1.2, 0.2);
        tl->Caption = "Total weight";
        auto* ts = sum->Add<TppDBCalc>(name + "Total", 5.5, 0.05, 1.5, 0.2);
        ts->DataField = "WEIGHT";
        ts->DisplayFormat = "#,0.00";
        ts->TextAlignment = TppAlignment::Right;
        ts->Font.Bold = true;
        return sub;
    };
    Sub1 = makeSub("ppSubReport2", 0.05, &Danger, "CLASS", "Dangerous goods");
    Sub2 = makeSub("ppSubReport4", 0.6, &Other, "GRP", "Other products");
    Emergency = d->Add<TppMemo>("ppMemoEmergency", 0, 1.2, 5, 0.2);
    Emergency->Stretch = true;
    Emergency->OnGetMemo = [this](TppComponent*, QStringList& lines) {
        ++GetMemoCalls;
        lines << "24 Hours Emergency 555-0100" << "Drive Safely";
    };
    d->Dynamic = true;
    HiddenRegion = d->Add<TppRegion>("ppRegionHidden", 0, 1.7, 8, 0.4);
    auto* hiddenText = d->Add<TppLabel>("ppLabelHidden", 0.1, 1.75, 4, 0.2);
    hiddenText->Caption = "HIDDEN REGION TEXT";
    d->PutInRegion(HiddenRegion, hiddenText);
    HiddenRegion->OnPrint = [](TppComponent* s) { s->Visible = false; };

    TppBand* f = r.FooterBand();
    f->Height = 0.4;
    f->Add<TppLine>("ppFooterLine", 0, 0, 8, 0.05);
    auto* pg = f->Add<TppSystemVariable>("ppPageNo", 5, 0.1, 3, 0.2);
    pg->VarType = TppVarType::PageNoDesc;
    pg->TextAlignment = TppAlignment::Right;
}

ListSample::ListSample(int rows) {
    for (int i = 0; i < rows; ++i) {
        const double qty = (i % 7) + 1;
        Rows.AppendRow({QString("REGION %1").arg(i / 400 + 1), QString("HOUSE %1").arg(i / 40 + 1),
                        QString("GROUP %1").arg(i / 10 + 1), QString("PRODUCT %1").arg(i + 1), qty});
        ExpectedTotal += qty;
    }
    auto& r = Report;
    r.DataPipeline = &Rows;
    r.Orientation = TppOrientation::Landscape;
    r.MarginTop = r.MarginBottom = r.MarginLeft = r.MarginRight = 0.4;
    TppBand* title = r.TitleBand();
    title->Height = 0.4;
    auto* tl = title->Add<TppLabel>("ppListTitle", 0, 0.05, 10, 0.3);
    tl->Caption = "Stock by region";
    tl->Font.Size = 14;
    tl->Font.Bold = true;
    TppBand* h = r.HeaderBand();
    h->Height = 0.3;
    auto* ph = h->Add<TppLabel>("ppHeaderProduct", 3, 0.05, 2, 0.2);
    ph->Caption = "Product";
    ph->Font.Bold = true;
    const char* fields[] = {"REGION", "HOUSE", "GRP"};
    for (int lvl = 0; lvl < 4; ++lvl) {
        const QString field = lvl < 3 ? fields[lvl] : QString("PROD");
        TppGroup* g = r.AddGroup(QString("ppGroup%1").arg(field), field, lvl < 3, lvl < 3);
        if (lvl == 1) { g->KeepTogether = true; g->ReprintOnSubsequentPage = true; }
        if (lvl >= 3) continue;  // a break-only group
        g->HeaderBand->Height = 0.25;
        auto* name = g->HeaderBand->Add<TppDBText>(QString("ppGroupName%1").arg(field), 0.3 * lvl, 0.03, 3, 0.2);
        name->DataField = field;
        name->Font.Bold = true;
        g->FooterBand->Height = 0.25;
        auto* lab = g->FooterBand->Add<TppDBText>(QString("ppGroupTotalName%1").arg(field), 3, 0.03, 3, 0.2);
        lab->DataField = field;
        lab->OnGetText = [](TppComponent*, QString& t) { t = "Total " + t; };
        auto* sum = g->FooterBand->Add<TppDBCalc>(QString("ppGroupTotal%1").arg(field), 7, 0.03, 1.5, 0.2);
        sum->DataField = "QTY";
        sum->ResetGroup = g;
        sum->DisplayFormat = "#,0.000";
        sum->TextAlignment = TppAlignment::Right;
    }
    TppBand* d = r.DetailBand();
    d->Height = 0.2;
    auto* prod = d->Add<TppDBText>("ppDBProd", 3, 0.01, 3, 0.18);
    prod->DataField = "PROD";
    auto* qty = d->Add<TppDBText>("ppDBQty", 7, 0.01, 1.5, 0.18);
    qty->DataField = "QTY";
    qty->DisplayFormat = "#,0.000";
    qty->TextAlignment = TppAlignment::Right;
    TppBand* s = r.SummaryBand();
    s->Height = 0.35;
    auto* gl = s->Add<TppLabel>("ppGrandLabel", 3, 0.05, 2, 0.2);
    gl->Caption = "Grand total";
    GrandTotal = s->Add<TppDBCalc>("ppGrandTotal", 7, 0.05, 1.5, 0.2);
    GrandTotal->DataField = "QTY";
    GrandTotal->DisplayFormat = "#,0.000";
    GrandTotal->TextAlignment = TppAlignment::Right;
    TppBand* f = r.FooterBand();
    f->Height = 0.3;
    auto* pg = f->Add<TppSystemVariable>("ppPageNo", 7, 0.05, 2.2, 0.2);
    pg->VarType = TppVarType::PageNoDesc;
    pg->TextAlignment = TppAlignment::Right;
}

}  // namespace samples

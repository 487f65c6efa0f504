#include "desks/common/TicketHeading.h"

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/LogoCache.h"
#include "app/Session.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QLocale>
#include <QWidget>

using namespace qvn::report;

namespace TicketHeading {

namespace {

// The heading's texts are worked out as the band prints, from the ticket being printed.
TppVariable* AddText(TppBand* band, const QString& name, double left, double top, double width,
                     std::function<QString()> text)
{
    auto* v = band->Add<TppVariable>(name, left, top, width, 0.2);
    v->OnCalc = [text](TppComponent*, QVariant& value) { value = text(); };
    v->OnPrint = [](TppComponent* c) {
        auto* self = static_cast<TppVariable*>(c);
        self->OnCalc(self, self->Value);
        c->Visible = !self->Value.toString().isEmpty();
    };
    return v;
}

QDateTime VoidedAt(const TThinClientDataSet& header)
{
    const TField* f = header.Active() ? header.FindField(QStringLiteral("DATETIMEVOIDED")) : nullptr;
    return f && !f->IsNull() ? f->AsDateTime() : QDateTime();
}

}  // namespace

QString HeaderText(const TThinClientDataSet& header, const char* field)
{
    if (!header.Active() || !header.FindField(QLatin1String(field))) return {};
    return FieldText(header, QLatin1String(field)).trimmed();
}

QString CompanyText(const char* wholesalerField, const char* warehouseField)
{
    if (!DM) return {};
    TQVN_Session& s = QVN_Login();
    if (s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets) {
        TThinClientDataSet& houses = DM->ThinWarehouses;
        if (houses.Active() && (FieldInt(houses, "HOUSE_UNIQUENUM") == s.CurrentHouseUniqueNum ||
                                houses.Locate("HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum, {})))
            return FieldText(houses, QLatin1String(warehouseField)).trimmed();
        return {};
    }
    return FieldText(DM->ThinWholeSalers, QLatin1String(wholesalerField)).trimmed();
}

QString CareOfText(const QString& houseName)
{
    const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
    if (o.UseWarehouseLogoForAllTickets || o.NoCompanyOnTickets || houseName.trimmed().isEmpty()) return {};
    return "C/O : " + houseName.trimmed();
}

TppImage* AddLogo(TppBand* band, const QString& name, double left, double top, double width, double height)
{
    auto* logo = band->Add<TppImage>(name, left, top, width, height);
    logo->MaintainAspectRatio = true;
    return logo;
}

void FillTicketLogos(std::initializer_list<TppCustomReport*> reports)
{
    TQVN_Session& s = QVN_Login();
    QImage logo;
    try {
        const bool house = s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets;
        if (house) LogoCache().LoadWarehouseLogo(s.CurrentHouseUniqueNum, true);
        else LogoCache().LoadMudLogo(DM ? FieldInt(DM->ThinAltWholeSalers, "MUD_UNIQUENUM") : 0, true);
        if (TField* f = LogoCache().Cache(house ? lkWarehouse : lkMud).FindField(QStringLiteral("LOGO")))
            logo.loadFromData(f->AsBytes());
    } catch (const std::exception&) {
    }
    for (TppCustomReport* r : reports)
        for (TppComponent* c : r->AllComponents())
            if (auto* img = dynamic_cast<TppImage*>(c); img && c->Name.endsWith(QLatin1String("Logo"))) img->Picture = logo;
}

double AddCompanyBlock(TppBand* band, double left, double top, double width)
{
    AddText(band, "ppDBTextMudName", left, top, width, [] { return CompanyText("MUD_NAME", "HOUSE_NAME"); })->Font.Bold = true;
    AddText(band, "ppDBTextAddress", left, top + 0.2, width, [] { return CompanyText("ADDRESS", "ADDRESS"); });
    AddText(band, "ppDBTextCity", left, top + 0.4, width, [] {
        const QString city = CompanyText("CITY", "CITY"), province = CompanyText("PROVINCE", "PROVINCE");
        return city.isEmpty() || province.isEmpty() ? city + province : city + ", " + province;
    });
    AddText(band, "ppDBTextPostal", left, top + 0.6, width, [] {
        return (CompanyText("POSTALCODE", "POSTALCODE") + "  " + CompanyText("COUNTRY", "COUNTRY")).trimmed();
    });
    return top + 0.8;
}

TppSystemVariable* AddPageNumber(TppBand* band, double left, double top, double width)
{
    auto* page = band->Add<TppSystemVariable>("ppPageNo", left, top, width, 0.2);
    page->VarType = TppVarType::PageNo;
    page->OnGetText = [](TppComponent*, QString& t) { t = "Page " + t; };
    return page;
}

TppVariable* AddBol(TppBand* band, const TThinClientDataSet& header, double left, double top, double width)
{
    return AddText(band, "ppBOL", left, top, width, [&header] {
        const QString bol = HeaderText(header, "BOL");
        return bol.isEmpty() ? QString() : "BOL : " + bol;
    });
}

void AddVoidMark(TppBand* band, const TThinClientDataSet& header, double left, double top, const QString& labelName)
{
    auto* frame = band->Add<TppShape>("ppShape19", left, top, 3.5, 0.3);
    frame->BrushClear = true;
    frame->PenColor = QColor(0xDD, 0, 0);
    frame->PenWidth = 2;
    frame->OnPrint = [&header](TppComponent* c) {
        c->Visible = HeaderText(header, "VOID") == QLatin1String("T") && VoidedAt(header).isValid();
    };
    auto* label = band->Add<TppLabel>(labelName, left + 0.08, top + 0.04, 1.7, 0.22);
    label->Caption = "VOID      VOID";
    label->Font.Bold = true;
    label->Font.Size = 12;
    label->Font.Color = QColor(0xDD, 0, 0);
    label->OnPrint = [&header](TppComponent* c) { c->Visible = HeaderText(header, "VOID") == QLatin1String("T"); };
    auto* at = AddText(band, "ppDBDateTimeVoided", left + 1.85, top + 0.05, 1.6, [&header] {
        if (HeaderText(header, "VOID") != QLatin1String("T")) return QString();
        const QDateTime when = VoidedAt(header);
        return when.isValid() ? QLocale(QLocale::English).toString(when, QStringLiteral("MMM dd, yyyy HH:mm")).toUpper()
                              : QString();
    });
    at->Font.Bold = true;
}

TppLabel* AddColumnCaption(TppBand* band, const QString& name, double left, double width, const QString& text)
{
    auto* l = band->Add<TppLabel>(name, left, 0.02, width, 0.3);
    l->Caption = text;
    l->WordWrap = true;
    l->Font.Size = 7;
    l->Font.Bold = true;
    return l;
}

TppMemo* AddLoadedStamp(TppBand* band, const TThinClientDataSet& header, double left, double top, double width)
{
    auto* stamp = band->Add<TppMemo>("ppMemoLoadedStamp", left, top, width, 0.6);
    stamp->Transparent = false;
    stamp->Color = QColor(0xF0, 0xF0, 0xF0);
    stamp->Font.Bold = true;
    stamp->OnGetMemo = [&header](TppComponent* c, QStringList& lines) {
        c->Visible = HeaderText(header, "LOADED_STAMP") == QLatin1String("T");
        if (c->Visible) lines = {QStringLiteral("LOADED"), QStringLiteral("DATE ______________"), QStringLiteral("BY ______________")};
    };
    return stamp;
}

TppShape* AddDangerHeadingShape(TppBand* band, double left, double top, double width, double height)
{
    auto* shape = band->Add<TppShape>("ppShapeDanger", left, top, width, height);
    shape->OnPrint = [](TppComponent* c) {
        auto* sh = static_cast<TppShape*>(c);
        const TQVN_Session& s = QVN_Login();
        const bool red = s.WarehouseOptionFlags.DangerousInRed && s.PrintInColor;
        sh->BrushColor = red ? QColor(0xFF, 0, 0) : QColor(0xE4, 0xE4, 0xE4);
        sh->PenColor = sh->BrushColor;
        bool after = false;
        for (const auto& item : sh->Band->Objects) {
            if (item.get() == sh) after = true;
            else if (after && item->HasFont()) item->Font.Color = red ? QColor(Qt::white) : QColor(Qt::black);
        }
    };
    return shape;
}

void AddProductReportLink(QWidget* owner, TppBand* band, TppComponent* name, TppDataPipeline* lines,
                          const TThinClientDataSet& header, const QString& markName)
{
    name->OnDrawCommandCreate = [lines](TppComponent*, TppDrawCommand& cmd) {
        if (!QVN_Login().ShowingCustomerProducts) cmd.Tag = lines->GetFieldValue(QStringLiteral("PROD_UNIQUENUM"));
    };
    name->OnDrawCommandClick = [owner, &header](TppComponent*, TppDrawCommand& cmd) {
        TQVN_Session& s = QVN_Login();
        if (s.ShowingCustomerProducts || s.ProductReportFromDesk || s.ReprintFromTransactions) return;
        if (!HasNamedWindow(QStringLiteral("TFCustomer_Products"))) return;
        QWidget* form = CreateNamedWindow(QStringLiteral("TFCustomer_Products"), owner);
        if (!form) return;
        // One report from a ticket at a time, whichever way the print ends.
        struct TRunning {
            TQVN_Session& S;
            QWidget* Form;
            ~TRunning()
            {
                S.ProductReportFromDesk = false;
                Form->hide();
                Form->deleteLater();
            }
        } running{s, form};
        s.ProductReportFromDesk = true;
        form->setProperty("LinkedTicketId", HeaderText(header, "TICKET_ID"));
        form->setProperty("ReportCustomerKey", HeaderText(header, "CUST_UNIQUENUM").toInt());
        form->setProperty("ReportShipToSiteKey", HeaderText(header, "SHIPTOSITE_UNIQUENUM").toInt());
        form->setProperty("ReportProductKey", cmd.Tag.toInt());
        if (cmd.Tag.toInt() > 0) QMetaObject::invokeMethod(form, "CustomerProductsPrint");
    };
    auto* mark = band->Add<TppShape>(markName, name->Left - 0.07, name->Top + 0.04, 0.05, 0.12);
    mark->BrushColor = QColor(0, 0, 0xDD);
    mark->PenColor = mark->BrushColor;
    mark->OnPrint = [&header](TppComponent* c) {
        const TQVN_Session& s = QVN_Login();
        const TppCustomReport* r = c->Report();
        while (r && r->Parent) r = r->Parent;
        const auto* root = dynamic_cast<const TppReport*>(r);
        c->Height = 0.12;
        c->Visible = HeaderText(header, "REF_TICKET_ID").isEmpty() && root && root->DeviceType == QLatin1String("Screen") &&
                     !s.ShowingCustomerProducts && !s.ReprintFromTransactions;
    };
}

void AddDangerColumnLines(TppBand* captions, TppBand* row, const QString& prefix, const TDangerColumns& at,
                          double captionTop, double captionHeight)
{
    auto line = [](TppBand* band, const QString& name, double left, double top, double height) {
        auto* l = band->Add<TppLine>(name, left, top, 0.01, height);
        l->Position = TppLinePosition::Left;
        l->Weight = 0.5;
        l->PenColor = QColor(0x80, 0x80, 0x80);
        l->ParentHeight = band != nullptr && band->Kind != TppBandKind::Title;
        return l;
    };
    line(captions, prefix + "DangerSubClass2LineHeader", at.SubCaption(), captionTop, captionHeight);
    line(captions, prefix + "DangerUNLineHeader", at.UnLine, captionTop, captionHeight);
    line(captions, prefix + "DangerPackageGroupLineHeader", at.Right(), captionTop, captionHeight);
    line(row, prefix + "DangerSubClass2Line", at.UnLine - at.Shift() / 2, 0, row->Height);
    line(row, prefix + "DangerUNLine", at.UnLine, 0, row->Height);
    line(row, prefix + "DangerPackageGroupLine", at.PgLine(), 0, row->Height);
}

}  // namespace TicketHeading

/*
 * Builds the whole layout in the constructor and leaves the row-dependent parts to handlers that
 * run while the report prints. The rows reach the bands through FSource and FPipeline, while the
 * handlers read their flags and dates straight from the data set behind FSource. The user band's
 * handlers choose the wording, the rights headings and the expired mark; the detail handlers show
 * the matching marks and the last logon. The two bands share FFirstDetail, which limits the logon
 * line to the first detail row under a user heading. The rows must arrive sorted, because the
 * groups break on changes between neighbouring rows.
 */
#include "masterdata/UserAccessRightsReport.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QLocale>

using namespace qvn::report;

namespace {

// The C locale keeps month names and AM/PM in English whatever language the machine is set to.
QString Stamp(const QDateTime& at, const char* format) { return QLocale::c().toString(at, QLatin1String(format)); }

}  // namespace

TUserAccessRightsReport::TUserAccessRightsReport(TDataSet* rows, const QDateTime& asOf)
{
    // The pipeline takes the address of FSource, and the handlers below keep this, so the object
    // must stay in place until printing is over.
    FSource.SetDataSet(rows);
    FPipeline = std::make_unique<TppDBPipeline>(QStringLiteral("ppDBPipelineUserAccessRights"), &FSource);
    Report.DataPipeline = FPipeline.get();
    Report.PrintWhenEmpty = false;

    TppBand* header = Report.HeaderBand();
    header->Height = 0.75;
    auto* title = header->Add<TppLabel>("ppLabelTitle", 0, 0, 6, 0.25);
    title->Caption = QStringLiteral("Active Warehouse User Access Rights as of ") + Stamp(asOf, "MMM dd, yyyy");
    title->Font.Size = 12;
    title->Font.Bold = true;
    header->Add<TppLabel>("ppLabelPage", 6.6, 0, 0.4, 0.2)->Caption = QStringLiteral("Page");
    header->Add<TppSystemVariable>("ppPageNo", 7.05, 0, 0.8, 0.2)->VarType = TppVarType::PageNo;
    header->Add<TppLabel>("ppLabelPrinted", 5.6, 0.25, 0.6, 0.2)->Caption = QStringLiteral("Printed");
    header->Add<TppLabel>("ppPrintedAt", 6.2, 0.25, 1.8, 0.2)->Caption =
        Stamp(QDateTime::currentDateTime(), "hh:mm AP MM/dd/yy");
    auto* house = header->Add<TppDBText>("ppDBTextHouseName", 0, 0.3, 5, 0.22);
    house->DataField = QStringLiteral("HOUSE_NAME");
    house->Font.Bold = true;

    // The CREATE_TICKETS group stands outside the user groups, so users who may create tickets and
    // those who may only re-print them form separate blocks. This works because the rows are
    // sorted on that flag ahead of the names.
    Report.AddGroup(QStringLiteral("ppGroupCreateTickets"), QStringLiteral("CREATE_TICKETS"), false, false);
    TppGroup* users = Report.AddGroup(QStringLiteral("ppGroupUserFullName"), QStringLiteral("USER_FULLNAME"), true, false);
    Report.AddGroup(QStringLiteral("ppGroupUserName"), QStringLiteral("USER_NAME"), false, false);

    TppBand* user = users->HeaderBand;
    user->Name = QStringLiteral("ppGroupHeaderBand65");
    user->Height = 0.62;
    user->Add<TppLabel>("ppLabelUser", 0, 0.05, 0.4, 0.2)->Caption = QStringLiteral("User");
    user->Add<TppDBText>("ppDBTextUserName", 0.45, 0.05, 1.2, 0.2)->DataField = QStringLiteral("USER_NAME");
    user->Add<TppDBText>("ppDBTextUserFullName", 1.7, 0.05, 3, 0.2)->DataField = QStringLiteral("USER_FULLNAME");
    auto* expired = user->Add<TppLabel>("ppImageExpired", 6.25, 0.05, 0.8, 0.2);
    expired->Caption = QStringLiteral("expired");
    expired->Font.Color = Qt::red;
    expired->Font.Bold = true;
    user->Add<TppLabel>("ppLabelMudCompany", 0.45, 0.38, 1.05, 0.2)->Caption = QStringLiteral("Mud Company");
    auto* can = user->Add<TppLabel>("ppLabel58", 1.55, 0.38, 2.0, 0.2);
    // One entry describes one rights column: the two heading lines in the user band, the flag
    // field behind the mark, and the left edge shared by both bands. The name also ends the
    // component names, so it must differ between entries.
    struct TRight { const char* name; const char* top; const char* bottom; const char* field; double left; };
    const TRight rights[] = {{"Sub", "Sub", "Admin", "IS_SUBADMIN", 3.6},
                             {"TT", "Create TT", "Services", "IS_CANADDTRUCKINGSERVICES", 4.25},
                             {"LSD", "Correct", "LSD's", "IS_CANCORRECTLSDS", 4.9},
                             {"Posted", "Set Date", "Posted", "IS_CANSETDATEPOSTED", 5.55}};
    std::vector<TppComponent*> captions, marks;
    TppBand* detail = Report.DetailBand();
    detail->Name = QStringLiteral("ppDetailBand37");
    detail->Height = 0.2;
    detail->Add<TppDBText>("ppDBTextMudName", 0.45, 0, 3.1, 0.2)->DataField = QStringLiteral("MUD_NAME");
    for (const TRight& r : rights) {
        auto* top = user->Add<TppLabel>(QStringLiteral("ppLabelTop") + r.name, r.left, 0.24, 0.65, 0.17);
        auto* bottom = user->Add<TppLabel>(QStringLiteral("ppLabelBottom") + r.name, r.left, 0.41, 0.65, 0.17);
        top->Caption = QLatin1String(r.top);
        bottom->Caption = QLatin1String(r.bottom);
        top->Font.Size = bottom->Font.Size = 8;
        captions.push_back(top);
        captions.push_back(bottom);
        // The mark is set in by 0.2 to sit under its heading. For the first column the heading
        // runs from 3.6 to 4.25 and the mark from 3.8 to 4.1.
        auto* mark = detail->Add<TppLabel>(QStringLiteral("ppMark") + r.name, r.left + 0.2, 0, 0.3, 0.2);
        // The lambda copies the pointer to the field name, not the table entry. The name is a
        // string literal, so it stays valid after the constructor has returned and the local table
        // is gone. A field that is absent or holds anything but "T" prints as blank.
        mark->OnGetText = [this, field = QLatin1String(r.field)](TppComponent*, QString& text) {
            TField* f = FSource.DataSet() ? FSource.DataSet()->FindField(field) : nullptr;
            text = f && f->AsString() == QLatin1String("T") ? QStringLiteral("X") : QString();
        };
        marks.push_back(mark);
    }
    auto* lastLogonText = detail->Add<TppLabel>("ppLastLogon", 6.25, 0, 1.75, 0.2);
    lastLogonText->Font.Size = 7;

    auto field = [this](const char* name) -> TField* {
        return FSource.DataSet() ? FSource.DataSet()->FindField(QLatin1String(name)) : nullptr;
    };
    // The handler copies the component pointers, the caption list and the field helper, because
    // these locals end with the constructor. The components themselves belong to the bands of
    // Report.
    user->BeforePrint = [=](TppBand*) {
        TField* create = field("CREATE_TICKETS");
        const bool creates = create && create->AsString() == QLatin1String("T");
        can->Caption = creates ? QStringLiteral("Can create tickets for") : QStringLiteral("Can only re-print tickets for");
        for (TppComponent* c : captions) c->Visible = creates;
        TField* last = field("LASTDATETIMEON");
        // A user without a logon date gets an invalid time here and so is not marked expired. With
        // the limit of 180 days, a last logon 181 days ago is marked and one 179 days ago is not.
        const QDateTime at = last && !last->IsNull() ? last->AsDateTime() : QDateTime();
        expired->Visible = at.isValid() && at < QDateTime::currentDateTime().addDays(-ExpiredAfterDays);
    };
    // Set after the heading has printed, so the next detail row counts as the first one of this
    // user.
    user->AfterPrint = [this](TppBand*) { FFirstDetail = true; };
    detail->BeforePrint = [=](TppBand*) {
        TField* create = field("CREATE_TICKETS");
        const bool creates = create && create->AsString() == QLatin1String("T");
        for (TppComponent* m : marks) m->Visible = creates;
        TField* last = field("LASTDATETIMEON");
        // The label shares its band with the mud company name, so the logon appears beside the
        // first company and is hidden for the rows after it. A null date hides it on the first row
        // too.
        if (FFirstDetail && last && !last->IsNull()) {
            lastLogonText->Caption = QStringLiteral("Last Logon : ") + Stamp(last->AsDateTime(), "MMM dd,yyyy hh:mm AP");
            lastLogonText->Visible = true;
        } else {
            lastLogonText->Visible = false;
        }
    };
    detail->AfterPrint = [this](TppBand*) { FFirstDetail = false; };
}

/*
 * Holds the state that the forms share: the rights block, the session object, program-wide
 * variables and the colour set. At login, ApplyLoginInfo reads the server's reply and sets the
 * superuser right. LoadUserRights then needs that right in place, because it combines it with the
 * user's row to fill the flag bytes. HasRight later answers from those bytes through whichever
 * session QVN_Login returns.
 */
#include "app/Session.h"

#include "platform/ui/Colors.h"

#include <cmath>

// ---- Rights block ----

int TRightsBlock::ByteOfRight(int right)
{
    // Right number -> byte; -1 where a right has no byte of its own.
    static constexpr int map[36] = {
        0,  2,  1,  3,  4,  6,  9,  10, -1, 13,  // 0..9
        14, 11, 12, 7,  -1, 15, -1, 16, 17, 18,  // 10..19
        21, 22, 23, 24, 25, 26,                  // 20..25
        28, 29, 30, 31, 32, 33, 34, 35, 36, 37,  // 26..35
    };
    if (right < 0 || right > 35)
        return -1;
    // The order differs from the right numbers in places: right 1 is byte 2, right 2 is byte 1 and
    // right 13 is byte 7. Bytes 8, 19, 20 and 27 are skipped because they hold the session flags,
    // so a new right must not be mapped onto them.
    return map[right];
}

// Rights 8, 14 and 16 are worked out on each call, the others read from their byte. Right 8 is the
// negation of right 21, so a cleared block answers true for it.
bool TRightsBlock::Has(int right) const
{
    switch (right) {
    case urCannotEditCustomers:
        return !Byte(ByteOfRight(urCanEditCustomers));
    case urNever:
        return false;
    case urCanMakeAdjustmentTickets:
        return Byte(ByteOfRight(urWarehouseUser)) && AdjustmentTicketsAllowed();
    default:
        break;
    }
    const int index = ByteOfRight(right);
    return index >= 0 && Byte(index);
}

bool TRightsBlock::Set(int right, bool on)
{
    const int index = ByteOfRight(right);
    if (index < 0)
        return false;
    SetByte(index, on);
    return true;
}

// An index outside the block is ignored, which matches Byte() reading such an index as false.
void TRightsBlock::SetByte(int index, bool on)
{
    if (index >= 0 && index < Size)
        FBytes[index] = on ? 1 : 0;
}

// ---- Session ----

namespace {

// Dataset field names are case-insensitive; so is this lookup.
QVariant Column(const QVariantMap& row, const char* name)
{
    const QString key = QString::fromLatin1(name);
    auto it = row.constFind(key);
    if (it != row.constEnd())
        return *it;
    // The exact key is tried first; this scan runs only when the row spells the name in another
    // case. A column that is absent gives an invalid QVariant, which reads as empty text, 0 or an
    // invalid date.
    for (auto i = row.constBegin(); i != row.constEnd(); ++i)
        if (i.key().compare(key, Qt::CaseInsensitive) == 0)
            return i.value();
    return {};
}

// Grants only on exactly "T": an empty or absent column, or a lower-case "t", refuses.
bool IsT(const QVariantMap& row, const char* name)
{
    return Column(row, name).toString() == QLatin1String("T");
}

// The opposite default to IsT: everything except exactly "F" grants, an absent column included.
bool NotF(const QVariantMap& row, const char* name)
{
    return Column(row, name).toString() != QLatin1String("F");
}

TQVN_Session* gInstalled = nullptr;

}  // namespace

int TQVN_Session::ApplyLoginInfo(const QString& loginInfo)
{
    LoginInfoText = loginInfo.trimmed();
    // Cleared before parsing, so a superuser mark from an earlier login does not survive a reply
    // without the marker.
    RightsBlock.Set(urSuperUser, false);
    QString number = LoginInfoText;
    const qsizetype blank = LoginInfoText.indexOf(u' ');
    if (blank >= 0) {
        number = LoginInfoText.left(blank);
        const QString after = LoginInfoText.mid(blank + 1);
        // Only the first character after the first blank counts, in either case: "42 S" and "42 s"
        // give user 42 with the superuser right, while "42" gives user 42 without it.
        if (!after.isEmpty() && after.at(0).toUpper() == SuperUserLoginMarker)
            RightsBlock.Set(urSuperUser, true);
    }
    bool ok = false;
    const int user = number.toInt(&ok);
    return ok ? user : 0;
}

void TQVN_Session::LoadUserIdentity(const QVariantMap& usersRow)
{
    UserUniqueNum = Column(usersRow, "USER_UNIQUENUM").toInt();
    UserName = Column(usersRow, "USER_NAME").toString();
    WarehouseStatusFilter = QStringLiteral("%");
    UserFullName = Column(usersRow, "USER_FULLNAME").toString();
    PreviousLoginTime = Column(usersRow, "PREVDATETIMEON").toDateTime();
}

void TQVN_Session::LoadUserRights(const QVariantMap& row)
{
    TRightsBlock& r = RightsBlock;
    // No column is read for this right; only the superuser step below turns it on.
    r.Set(urWarehouseStaff, false);
    r.SetCanPreviewTickets(false);

    r.Set(urWarehouseUser, IsT(row, "IS_WAREHOUSE"));
    r.Set(urMudCompanyUser, IsT(row, "IS_MUDCOMPANY"));
    r.Set(urSubAdmin, IsT(row, "IS_SUBADMIN"));
    r.Set(urCanAddTruckingServices, IsT(row, "IS_CANADDTRUCKINGSERVICES"));
    r.Set(urCanVoidTickets, IsT(row, "IS_CANVOIDTICKETS"));
    r.SetCustomerUser(IsT(row, "IS_CUSTOMER"));
    r.Set(urCanEditProductValues, IsT(row, "IS_CANEDITPRODUCTVALUES"));
    r.Set(urCanCorrectLSDs, IsT(row, "IS_CANCORRECTLSDS"));
    r.Set(urWebUser, IsT(row, "IS_WEB"));
    r.Set(urCanSetDatePosted, IsT(row, "IS_CANSETDATEPOSTED"));
    r.Set(urCanUpdateDatePosted, IsT(row, "IS_CANUPDATEDATEPOSTED"));
    r.Set(urCanDeleteProducts, IsT(row, "IS_CANDELETEPRODUCTS"));
    r.Set(urManager, IsT(row, "IS_MANAGER"));
    r.Set(urCanCorrectTickets, IsT(row, "IS_CANCORRECTTICKETS"));
    r.Set(urCanFreezeTickets, IsT(row, "IS_CANFREEZETICKETS"));
    r.SetPartnerCompanyUser(IsT(row, PartnerCompanyColumn));

    // Ticket families are granted unless refused outright: an empty column grants.
    r.Set(urCanMakeDT, NotF(row, "IS_CANMAKEDT"));
    r.Set(urCanMakeST, NotF(row, "IS_CANMAKEST"));
    r.Set(urCanMakeCT, NotF(row, "IS_CANMAKECT"));
    r.Set(urCanMakeMR, NotF(row, "IS_CANMAKEMR"));
    r.Set(urCanMakeAT, NotF(row, "IS_CANMAKEAT"));
    r.Set(urCanMakeFT, NotF(row, "IS_CANMAKEFT"));
    r.Set(urCanMakePR, NotF(row, "IS_CANMAKEPR"));
    r.Set(urCanMakeTT, NotF(row, "IS_CANMAKETT"));
    r.Set(urCanMakeVT, NotF(row, "IS_CANMAKEVT"));
    r.Set(urCanMakePO, NotF(row, "IS_CANMAKEPO"));

    // Runs after the columns so that it overrides them, refused ticket families included. Rights 1
    // and 17 to 19 are not in the lists and stay as the row gave them. Clearing the customer flag
    // keeps the customer step below from taking these rights away again.
    if (r.Has(urSuperUser)) {
        for (int right : {2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 15})
            r.Set(right, true);
        for (int right = 20; right <= 35; ++right)
            r.Set(right, true);
        r.SetCustomerUser(false);
    }

    // Stored rather than worked out on demand, so a later change to right 2 or 4 does not update
    // it. It follows the superuser step, which sets both, so a superuser gets false here.
    r.Set(urNeitherSubAdminNorStaff, !r.Has(urSubAdmin) && !r.Has(urWarehouseStaff));

    // A customer user loses the listed rights whatever the row says, but becomes a warehouse user
    // with adjustment tickets allowed, the two conditions Has() needs to grant right 16. Ticket
    // families keep their values from the row.
    if (r.CustomerUser()) {
        for (int right : {2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 15})
            r.Set(right, false);
        r.Set(urWarehouseUser, true);
        r.SetAdjustmentTicketsAllowed(true);
    }
}

// The built-in session is created on the first call, so it does not depend on the start-up order
// of other globals. A reference kept across InstallSession still points to the earlier object.
TQVN_Session& QVN_Login()
{
    static TQVN_Session builtIn;
    return gInstalled ? *gInstalled : builtIn;
}

// Stores only the pointer: nothing is copied from the session in use, and ownership stays with the
// caller, who must install nullptr or another session before destroying this one.
void InstallSession(TQVN_Session* session)
{
    gInstalled = session;
}

bool HasRight(int right)
{
    return QVN_Login().RightsBlock.Has(right);
}

// ---- Program-wide state ----

int HttpPort = 80;
int RawPort = 81;
int LanPort = 9000;
QString WanServer1Address;
QString WanServer2Address;
QString TransportLabel;
int ServerId = 0;
QString ServerIdText;
qint64 ConnectStartTick = 0;
QString CanutecCaption;
QString CanutecStatement1;
QString CanutecStatement2;
QString ChemtrecCaption;
QString ChemtrecStatement1;
QString ChemtrecStatement2;
QString UsaDotStatement1;
int DesktopLeft = 0;
int DesktopRight = 0;
int DesktopTop = 0;
int DesktopBottom = 0;
int InstanceNumber = 0;
QString PositionLeftName = QStringLiteral("FLeft");
QString PositionTopName = QStringLiteral("FTop");
int ScreenZoom = 100;
QString CurrentDatabaseName;
bool ArchiveReadOnly = false;
QDate ArchiveStartDate;
QDate ArchiveEndDate;
bool ApplicationMinimized = false;
QString LastServerError;
QString LastShownServerError;
bool SQLErrorRaised = false;
int PrintMode = 0;
int ReprintBatchActive = 0;
QString EmailSubjectPrefix;
int OutputFolderKind = 3;
QString PdfDocumentTitle;

// Multiplies as double, so a large n cannot overflow int, and halves round away from zero: 5 at
// 150 percent is 7.5 and gives 8.
int Zoomed(int n)
{
    return static_cast<int>(std::lround(static_cast<double>(n) * ScreenZoom / 100.0));
}

// ---- Colour set ----

quint32 AlertButtonFontColor = 0xFFFFFF;
// Blue is the high byte and red the low one, the reverse of the usual RRGGBB notation: 0xFF0000 is
// blue and 0x0000FF is red.
quint32 AlertButtonBlue = 0xFF0000;
quint32 AlertButtonRed = 0x0000FF;
quint32 YesButtonColor = 0xCAFFCA;
quint32 YesButtonColorEnd = 0xA4FFA4;
quint32 ButtonFontColor = 0x000000;
quint32 ButtonBorderColor = 0x808080;
quint32 ButtonOverColor = 0xFFEAD5;
quint32 ButtonFaceColor = 0xDADADA;
quint32 ButtonFaceColorEnd = 0xFFE1C4;
quint32 ButtonDownColor = 0xFFFFFF;
int ButtonGradientStyle = 0;
int ButtonSpacing = 0;
quint32 ActiveTabColor = 0xFFFFFF;
quint32 GridTitleColor = 0xA4FFA4;
quint32 InactiveTabColor = 0xFFFFFF;
quint32 GridTitleColorAlt = 0xFFE1C4;
quint32 LookupEditColor = 0x9DFFFF;
quint32 LookupFoundColor = 0xA4FFA4;
quint32 MarkedRowColor = 0xDDDDDD;
quint32 MsdsButtonColor = 0xFFFF80;
quint32 HighlightRowColor = 0xFFFF80;
quint32 InactiveTextColor = 0x000080;

// Repeats the initial values above, so a changed or added colour must be entered in both places,
// or it will differ once this has run.
void AssignColourSet()
{
    AlertButtonFontColor = 0xFFFFFF;
    AlertButtonBlue = 0xFF0000;
    AlertButtonRed = 0x0000FF;
    YesButtonColor = 0xCAFFCA;
    YesButtonColorEnd = 0xA4FFA4;
    ButtonFontColor = 0x000000;
    ButtonBorderColor = 0x808080;
    ButtonOverColor = 0xFFEAD5;
    ButtonFaceColor = 0xDADADA;
    ButtonFaceColorEnd = 0xFFE1C4;
    ButtonDownColor = 0xFFFFFF;
    ButtonGradientStyle = 0;
    ButtonSpacing = 0;
    ActiveTabColor = 0xFFFFFF;
    GridTitleColor = 0xA4FFA4;
    InactiveTabColor = 0xFFFFFF;
    GridTitleColorAlt = 0xFFE1C4;
    LookupEditColor = 0x9DFFFF;
    LookupFoundColor = 0xA4FFA4;
    MarkedRowColor = 0xDDDDDD;
    MsdsButtonColor = 0xFFFF80;
    HighlightRowColor = 0xFFFF80;
    InactiveTextColor = 0x000080;
}

QColor BgrColor(quint32 bgr)
{
    return ToQColor(bgr);
}

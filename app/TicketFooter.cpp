/*
 * Adds items to a ticket's footer band and arranges them to suit the warehouse options. Footer
 * items are found by tag: 0 to 5 for the check row and the items it pushes down, 10 to 22 for the
 * statement block. Bits in the band's own Tag record shifts already made, so laying out twice does
 * not move items twice. Saving and restoring share one list that holds positions together with
 * that Tag. The dangerous goods columns are found by name instead, and their new places are worked
 * out from the old ones.
 */
#include "app/TicketFooter.h"

#include <QtMath>
#include <cmath>
#include <optional>
#include <exception>
#include <vector>

#include "app/MyMessages.h"
#include "app/Session.h"

using namespace qvn::report;

// One instance is made at the first call and shared from then on. The hooks are looked up at each
// use, so replacing one takes effect at the next lookup.
TFooterData& FooterData()
{
    static TFooterData data;
    return data;
}

namespace {

// The right edge of the printable width the templates are drawn for.
constexpr double kRightEdge = 8.0;
constexpr double kRowHeight = 0.25;

// A hook that is not set gives empty text, so a test against "T" fails and the option counts as
// off.
QString WarehouseColumn(const char* column)
{
    const auto& f = FooterData().WarehouseColumn;
    return f ? f(QString::fromLatin1(column)) : QString();
}

QString MudCompanyColumn(const char* column)
{
    const auto& f = FooterData().MudCompanyColumn;
    return f ? f(QString::fromLatin1(column)) : QString();
}

// The pointers are borrowed from the band, which keeps ownership, and are valid only while it
// holds those items.
std::vector<TppComponent*> Tagged(TppBand* band, int tag)
{
    std::vector<TppComponent*> out;
    for (const auto& c : band->Objects)
        if (c->Tag == tag)
            out.push_back(c.get());
    return out;
}

TppComponent* FirstTagged(TppBand* band, int tag)
{
    for (const auto& c : band->Objects)
        if (c->Tag == tag)
            return c.get();
    return nullptr;
}

// The bands a ticket's footer design may sit in: page footers and group footers, of
// the report and of its subreports.
std::vector<TppBand*> FooterBands(TppCustomReport& report)
{
    std::vector<TppBand*> out = report.FindBands(TppBandKind::Footer);
    for (TppBand* b : report.FindBands(TppBandKind::GroupFooter))
        out.push_back(b);
    return out;
}

// Two items give five numbers: top and height of the first, top and height of the second, then the
// band's height. Band serves only for comparing addresses and is not followed.
struct TSavedBand {
    const TppBand* Band = nullptr;
    int Tag = 0;
    std::vector<qint64> Numbers;  // top, height per item, then the band's height; x 10000
};

std::vector<TSavedBand>& SavedFooters()
{
    static std::vector<TSavedBand> saved;
    return saved;
}

// Keeps four decimals: 0.25 becomes 2500 and returns as 0.25, while finer digits are rounded away.
qint64 Scaled(double v) { return qRound64(v * 10000.0); }

// Empty text leaves a memo with no lines at all, not with one blank line. Components other than
// memos and labels are ignored.
void SetItemText(TppComponent* item, const QString& text)
{
    if (auto* memo = dynamic_cast<TppMemo*>(item)) {
        memo->Lines = text.isEmpty() ? QStringList() : QStringList{text};
    } else if (auto* label = dynamic_cast<TppLabel*>(item)) {
        label->Caption = text;
    }
}

}  // namespace

// Clears the list first, so it describes the last report saved and no other. If reading fails
// midway, the bands stored up to then remain and can still be restored.
void SaveFooterLayout(TppCustomReport& report)
{
    auto& saved = SavedFooters();
    saved.clear();
    try {
        for (TppBand* band : FooterBands(report)) {
            TSavedBand entry;
            entry.Band = band;
            entry.Tag = band->Tag;
            for (const auto& item : band->Objects) {
                entry.Numbers.push_back(Scaled(item->Top));
                entry.Numbers.push_back(Scaled(item->Height));
            }
            entry.Numbers.push_back(Scaled(band->Height));
            saved.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        // A layout that cannot be read is printed as it stands.
    }
}

// Puts back tops, heights and the band's Tag; Left, Width and visibility are not saved and stay as
// the layout left them.
void RestoreFooterLayout(TppCustomReport& report)
{
    try {
        for (TppBand* band : FooterBands(report)) {
            for (const TSavedBand& entry : SavedFooters()) {
                const size_t n = band->Objects.size();
                // The count guards the indexing below: a band with 3 items needs 7 numbers. A band
                // that gained or lost items since the save is skipped whole.
                if (entry.Band != band || entry.Numbers.size() != 2 * n + 1)
                    continue;
                for (size_t k = 0; k < n; ++k) {
                    band->Objects[k]->Top = entry.Numbers[2 * k] / 10000.0;
                    band->Objects[k]->Height = entry.Numbers[2 * k + 1] / 10000.0;
                }
                band->Height = entry.Numbers[2 * n] / 10000.0;
                // Must go back together with the positions. It drops the marks set since the save,
                // so the next layout makes its shifts again; with the old mark kept, the row would
                // get no room.
                band->Tag = entry.Tag;
            }
        }
    } catch (const std::exception&) {
    }
}

void LayoutFooterCheckRow(TppBand* band, bool checked)
{
    if (!band)
        return;
    const TQVN_Session& s = QVN_Login();
    // Without the plant option all tagged items are hidden, those of the statement block included.
    // LayoutFooterStatements therefore has to run after this for its items to show.
    if (!s.WarehouseOptionFlags.ManufacturePlant) {
        for (const auto& item : band->Objects)
            if (item->Tag != 0)
                item->Visible = false;
        return;
    }
    // The row is added once; a second report start (print after preview) only
    // refreshes what it shows.
    const bool placed = (band->Tag & FooterCheckRowPlaced) != 0;
    // The band grows by the same 0.25 that the untagged items move down in the loop, which frees a
    // strip at the top. An item at 0.10 goes to 0.35 once and stays there on later runs.
    if (!placed) {
        band->Tag |= FooterCheckRowPlaced;
        band->Height += kRowHeight;
    }
    const bool flatbed = s.WarehouseOptionFlags.ShowFlatbedStrapped;
    double boxLeft = kRightEdge;
    // Tags must be taken in rising order, because tag 3 is placed from the left edge that tag 2
    // sets. A box 0.2 wide starts at 7.8, so a caption 0.6 wide starts at 7.8 - 0.6 - 0.02 = 7.18.
    // Without a box the caption lines up with the right edge.
    for (int tag = 0; tag <= 5; ++tag) {
        for (TppComponent* item : Tagged(band, tag)) {
            switch (tag) {
            case 0:
                if (!placed)
                    item->Top += kRowHeight;
                break;
            case 1:
                item->Top = 0.02;
                item->Visible = true;
                break;
            case 2:
                item->Top = 0;
                item->Left = kRightEdge - item->Width;
                if (auto* box = dynamic_cast<TppCheckBox*>(item))
                    box->Checked = checked;
                item->Visible = true;
                boxLeft = item->Left;
                break;
            case 3:
                item->Top = 0.02;
                item->Left = boxLeft - item->Width - 0.02;
                item->Visible = true;
                break;
            case 4:
                item->Top = 0.02;
                item->Left = (kRightEdge - item->Width) / 2;
                item->Visible = flatbed;
                break;
            case 5:
                item->Visible = flatbed;
                break;
            }
        }
    }
}

// The items start hidden, and LayoutFooterCheckRow shows and places them through their tags 1 to
// 3. The release text is fetched when the variable is calculated, so whatever the function refers
// to must live as long as the band.
void AddFooterCheckRow(TppBand* band, const QString& suffix, std::function<QString()> releaseText)
{
    auto* release = band->Add<TppVariable>("ppReleaseNo" + suffix, 0.3, 0, 2.6, 0.2);
    release->Tag = 1;
    release->Visible = false;
    release->OnCalc = [text = std::move(releaseText)](TppComponent*, QVariant& v) { v = text(); };
    auto* prepaid = band->Add<TppCheckBox>("ppPrepaidBox" + suffix, 7.8, 0, 0.2, 0.2);
    prepaid->Tag = 2;
    prepaid->Visible = false;
    auto* caption = band->Add<TppLabel>("ppLPrepaid" + suffix, 7.0, 0, 0.6, 0.2);
    caption->Caption = QStringLiteral("Prepaid");
    caption->Tag = 3;
    caption->Visible = false;
}

void AddFooterStatements(TppBand* band, const QString& suffix, double left, double top, double width, double height)
{
    // A thin label without a caption that marks where the block begins. The layout places the box
    // and the memo 0.04 below it, the same offset used here.
    auto* anchor = band->Add<TppLabel>("ppStatementTop" + suffix, left, top, width, 0.02);
    anchor->Tag = 10;
    auto* box = band->Add<TppCheckBox>("ppDotBox" + suffix, left, top + 0.04, 0.14, 0.14);
    box->Tag = 11;
    box->Visible = false;
    auto* memo = band->Add<TppMemo>("ppDotStatement" + suffix, left + 0.2, top + 0.04, width - 0.2, height);
    memo->Tag = 12;
    memo->Visible = false;
    memo->Font.Size = 6;
}

// Works in two steps: a pass over tags 10 to 22 that shifts and shows, then, for bands that have
// the memo with tag 12, a reset and a rebuilding of the statement block.
void LayoutFooterStatements(TppBand* band)
{
    if (!band)
        return;
    const TQVN_Session& s = QVN_Login();
    const bool canutec = WarehouseColumn("CANUTEC") == "T";
    const bool dotWanted = WarehouseColumn("ADD_USA_DOT_STATEMENT") == "T";
    // The CANUTEC option wins: with both columns set to "T", the statement is not printed.
    const bool dot = !canutec && dotWanted;
    const bool plant = s.WarehouseOptionFlags.ManufacturePlant;
    // Makes up for the row that LayoutFooterCheckRow opens on a plant's footer, and does so once
    // per band until the Tag is restored.
    const bool moveDown = plant && (band->Tag & FooterStatementsMoved) == 0;
    if (moveDown)
        band->Tag |= FooterStatementsMoved;

    TppComponent* anchor = nullptr;
    // Rising order matters here too: tag 10 has its final top before 11 and 12 are set from it. An
    // anchor at 0.50 moves to 0.75 and the box goes to 0.79.
    for (int tag = 10; tag <= 22; ++tag) {
        for (TppComponent* item : Tagged(band, tag)) {
            switch (tag) {
            case 11:
            case 12:
                item->Visible = true;
                if (dot) {
                    if (TppComponent* ten = anchor ? anchor : FirstTagged(band, 10))
                        item->Top = ten->Top + 0.04;
                }
                break;
            case 20:
                // Holds only for bands without a tag 12 item; in the others the second step sets
                // tag 20 anew.
                item->Visible = !canutec && !dotWanted;
                break;
            default:
                if (moveDown)
                    item->Top += kRowHeight;
                item->Visible = true;
                if (tag == 10 && !anchor)
                    anchor = item;
                break;
            }
        }
    }

    TppComponent* twelve = FirstTagged(band, 12);
    if (!twelve)
        return;
    auto setVisible = [band](int tag, bool on) {
        for (TppComponent* item : Tagged(band, tag))
            item->Visible = on;
    };
    // Hides and blanks the block first, so a statement from an earlier run does not linger when
    // the option is now off.
    setVisible(11, false);
    setVisible(12, false);
    setVisible(20, false);
    SetItemText(twelve, QString());
    if (!dot)
        return;
    setVisible(22, false);
    if (!plant)
        setVisible(20, true);
    setVisible(11, true);
    setVisible(12, true);
    TppComponent* i10 = FirstTagged(band, 10);
    TppComponent* i13 = FirstTagged(band, 13);
    TppComponent* i15 = FirstTagged(band, 15);
    TppComponent* i16 = FirstTagged(band, 16);
    TppComponent* i19 = FirstTagged(band, 19);
    if (i13) {
        // Tag 13 gets a fixed top and the items below are derived from it, so a repeated run gives
        // the same result.
        i13->Top = 0.85;
        if (i16) {
            i16->Top = i13->Top + 0.02;
            for (int tag : {17, 18})
                for (TppComponent* item : Tagged(band, tag))
                    item->Top = i16->Top;
        }
        for (TppComponent* item : Tagged(band, 14)) {
            item->Top = i13->Top;
            // Stretches the item from tag 13 down to tag 15: with tag 15 at 1.10 the height is
            // 1.10 - 0.85 = 0.25.
            if (i15)
                item->Height = i15->Top - i13->Top;
        }
        // Spans the distance from the anchor to tag 13, for instance 0.85 - 0.50 = 0.35. It has to
        // come before the loop on tag 21, which copies this height.
        if (i19 && i10)
            i19->Height = i13->Top - i10->Top;
        for (TppComponent* item : Tagged(band, 21)) {
            item->Top = i13->Top;
            if (i19)
                item->Height = i19->Height;
        }
    }
    SetItemText(twelve, UsaDotStatement1);
}

// Later choices replace earlier ones: the phone line beats the two emergency statements, and these
// beat the greeting. If the phone is wanted but TEL is empty, the earlier lines stay. The memo
// ends up empty when the greeting is suppressed and neither of the others applies.
void FillEmergencyFooterMemo(TppMemo* memo)
{
    if (!memo)
        return;
    const TQVN_Session& s = QVN_Login();
    memo->Lines.clear();
    if (!s.UsaDotStatementWanted)
        memo->Lines << QStringLiteral("Drive Safely");
    if (s.CanutecWanted) {
        memo->Lines.clear();
        memo->Lines << s.EmergencyStatement1 << s.EmergencyStatement2;
    }
    if (s.EmergencyPhoneOnTickets) {
        const QString tel = MudCompanyColumn("TEL");
        if (!tel.isEmpty()) {
            memo->Lines.clear();
            memo->Lines << QStringLiteral("24 Hours Emergency ") + tel;
        }
    }
}

// Rearranges the unit weight, UN and package group columns, headers included, for warehouses
// outside the USA. It works from the present positions and leaves no mark of having run, so it
// should run once on a freshly loaded report.
void PrepareDangerousGoodsBands(TppCustomReport& report, const QString& prefix)
{
    if (!QVN_Login().WarehouseOptionFlags.NotInUSA)
        return;
    const QString p = prefix.toUpper();
    if (p != "PP" && p != "PL")
        return;
    try {
        const std::vector<TppComponent*> all = report.AllComponents();
        // Matches the whole name regardless of case and returns all matches, so copies in several
        // bands move together.
        auto named = [&](const char* name) {
            std::vector<TppComponent*> out;
            const QString full = prefix + QLatin1String(name);
            for (TppComponent* c : all)
                if (c->Name.compare(full, Qt::CaseInsensitive) == 0)
                    out.push_back(c);
            return out;
        };
        // Gives 0 when nothing matches, which the check below takes as missing. With several
        // matches the last one counts.
        auto leftOf = [&](const char* name) {
            double v = 0;
            for (TppComponent* c : named(name))
                v = c->Left;
            return v;
        };
        auto widthOf = [&](const char* name) {
            double v = 0;
            for (TppComponent* c : named(name))
                v = c->Width;
            return v;
        };
        // All old positions are read before the first move, because the formulas below mix
        // columns; reading later would pick up places already changed.
        const double WHl = leftOf("DangerUnitWeightHeader"), WHw = widthOf("DangerUnitWeightHeader");
        const double SHl = leftOf("DangerSubClass2LineHeader");
        const double UHl = leftOf("DangerUNHeader");
        const double ULHl = leftOf("DangerUNLineHeader");
        const double PHl = leftOf("DangerPackageGroupHeader"), PHw = widthOf("DangerPackageGroupHeader");
        const double PLHl = leftOf("DangerPackageGroupLineHeader");
        const double Wl = leftOf("DangerUnitWeight"), Ww = widthOf("DangerUnitWeight");
        const double Sl = leftOf("DangerSubClass2Line");
        const double Ul = leftOf("DangerUN"), Uw = widthOf("DangerUN");
        const double ULl = leftOf("DangerUNLine");
        const double Pl = leftOf("DangerPackageGroup");
        const double PLl = leftOf("DangerPackageGroupLine");

        const std::pair<double, const char*> checks[] = {
            {WHl, "ppDangerUnitWeightHeader"},   {WHw, "ppDangerUnitWeightHeader"},
            {SHl, "ppDangerSubClass2LineHeader"}, {UHl, "ppDangerUNHeader"},
            {ULHl, "ppDangerUNLineHeader"},       {PHl, "ppDangerPackageGroupHeader"},
            {PHw, "ppDangerPackageGroupHeader"},  {PLHl, "ppDangerPackageGroupLineHeader"},
            {Wl, "ppDangerUnitWeight"},           {Ww, "ppDangerUnitWeight"},
            {Sl, "ppDangerSubClass2Line"},        {Ul, "ppDangerUN"},
            {Uw, "ppDangerUN"},                   {ULl, "ppDangerUNLine"},
            {Pl, "ppDangerPackageGroup"},         {PLl, "ppDangerPackageGroupLine"},
        };
        // Only informs the user; the columns are still moved afterwards.
        for (const auto& [value, name] : checks)
            if (value == 0)
                ShowMessageBox(QStringLiteral("Missing Object: ") + QLatin1String(name), mtInformation, mbOK);

        // How much wider the weight column is than the UN column. With widths 0.8 and 0.6, D is
        // 0.2, and what follows the narrower UN column moves left by that much.
        const double D = Ww - Uw;
        // Without a width only the left edge changes, as for the separator lines.
        auto set = [&](const char* name, double left, std::optional<double> width = std::nullopt) {
            for (TppComponent* c : named(name)) {
                c->Left = left;
                if (width)
                    c->Width = *width;
            }
        };
        set("DangerUnitWeightHeader", SHl + PLHl - ULHl - D / 2, ULHl - SHl);
        set("DangerUNHeader", WHl, WHw);
        set("DangerUNLineHeader", SHl + PLHl - ULHl - D);
        set("DangerPackageGroupHeader", PHl - ULHl + SHl, PHw - D);
        set("DangerUnitWeight", Ul + PLl - ULl - D, Ww);
        set("DangerUN", Wl, Uw);
        set("DangerUNLine", Sl + PLl - ULl - D);
        set("DangerPackageGroup", Ul);
    } catch (const std::exception&) {
    }
}

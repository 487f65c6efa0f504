// Ticket footer layouts on the fixture template: check row, statements, emergency memo,
// save and restore per band, and the dangerous-goods columns.

#include "TicketFixture.h"

namespace {

// These tests run the footer and dangerous-goods layout functions on small reports and compare the
// resulting positions, sizes, visibility and text with fixed numbers. The functions read their
// options from the session and the footer data, so a test sets those first and then lays out the
// report. Layouts change the report in place, so table-driven cases that move items build a new
// report each time. Where a preview is followed by a print, the function is called twice and must
// give the result of one call.
double Top(TicketReport& t, const char* name) { return t.Item(name)->Top; }
bool Shown(TicketReport& t, const char* name) { return t.Item(name)->Visible; }

}  // namespace

// Items with a nonzero Tag are the ones hidden here, and everything else stays visible. Nothing
// moves: the signature keeps its 0.1, the height is unchanged, and the band's own Tag stays 0, so
// the row does not count as placed.
TEST_F(PrintingFixture, CheckRowHiddenOutsideManufacturePlants)
{
    TicketReport t;
    const double height = t.Footer->Height;
    LayoutFooterCheckRow(t.Footer, true);
    for (const auto& item : t.Footer->Objects)
        EXPECT_EQ(item->Visible, item->Tag == 0) << item->Name.toStdString();
    EXPECT_DOUBLE_EQ(Top(t, "ppSignature"), 0.1);
    EXPECT_DOUBLE_EQ(t.Footer->Height, height);
    EXPECT_EQ(t.Footer->Tag, 0);
}

TEST_F(PrintingFixture, CheckRowPlacedOnceAtEachReportStart)
{
    QVN_Login().WarehouseOptionFlags.ManufacturePlant = true;
    for (bool flatbed : {false, true}) {
        SCOPED_TRACE(flatbed ? "flatbed text shown" : "no flatbed text");
        QVN_Login().WarehouseOptionFlags.ShowFlatbedStrapped = flatbed;
        TicketReport t;
        // preview, then print: the second start must not move anything again
        LayoutFooterCheckRow(t.Footer, false);
        LayoutFooterCheckRow(t.Footer, true);
        // The row adds 0.25 once: the design height 2.2 becomes 2.45 and the signature goes from
        // 0.1 to 0.35. If the second call placed it again, these would read 2.7 and 0.6.
        EXPECT_DOUBLE_EQ(t.Footer->Height, 2.45);
        // Only the one bit is compared, so other bits in the band's Tag would not upset the check.
        // This bit is the mark that the row is already in place.
        EXPECT_EQ(t.Footer->Tag & FooterCheckRowPlaced, FooterCheckRowPlaced);
        EXPECT_DOUBLE_EQ(Top(t, "ppSignature"), 0.35);
        EXPECT_DOUBLE_EQ(Top(t, "ppRowText"), 0.02);
        EXPECT_TRUE(t.Box->Checked);
        EXPECT_DOUBLE_EQ(t.Box->Top, 0);
        EXPECT_DOUBLE_EQ(t.Box->Left, 7.8);
        // The label sits directly left of the check box: 7.8 less 1.5 and a gap of 0.02 gives
        // 6.28.
        EXPECT_DOUBLE_EQ(t.Item("ppPrepaidLabel")->Left, 7.8 - 1.5 - 0.02);
        EXPECT_DOUBLE_EQ(t.Item("ppTarped")->Left, 2.5);
        // The flatbed option only switches the text and its line on or off; the positions checked
        // above are the same for both values.
        EXPECT_EQ(Shown(t, "ppTarped"), flatbed);
        EXPECT_EQ(Shown(t, "ppTarpedLine"), flatbed);
        EXPECT_TRUE(Shown(t, "ppPrepaidLabel"));
    }
}

TEST_F(PrintingFixture, SaveAndRestoreEachFooterBand)
{
    QVN_Login().WarehouseOptionFlags.ManufacturePlant = true;
    TicketReport t;
    // The save has to come before the first layout call, because the restore brings back whatever
    // positions and heights the bands had at this moment.
    SaveFooterLayout(t.Report);
    LayoutFooterCheckRow(t.Footer, true);
    LayoutFooterCheckRow(t.Group, true);
    LayoutFooterStatements(t.Footer);
    // Proves that the layouts really changed both bands; otherwise the restore checks below would
    // pass even if the restore did nothing.
    ASSERT_NE(t.Footer->Height, 2.2);
    ASSERT_NE(t.Group->Height, 0.5);
    RestoreFooterLayout(t.Report);
    EXPECT_DOUBLE_EQ(t.Footer->Height, 2.2);
    EXPECT_DOUBLE_EQ(t.Group->Height, 0.5);
    EXPECT_DOUBLE_EQ(t.GroupLine->Top, 0.1);
    EXPECT_DOUBLE_EQ(Top(t, "ppSignature"), 0.1);
    EXPECT_DOUBLE_EQ(Top(t, "ppLowerTop"), 1.2);
    // The placed mark goes back with the positions. If it stayed set, the next layout would take
    // the row as present and skip it.
    EXPECT_EQ(t.Footer->Tag, 0);
    EXPECT_EQ(t.Group->Tag, 0);

    // a band whose items changed since the save is left alone
    SaveFooterLayout(t.Report);
    LayoutFooterCheckRow(t.Group, true);
    t.Group->Add<TppLabel>("ppExtra", 0, 0, 1, 0.2);
    RestoreFooterLayout(t.Report);
    // The row raised the group from 0.5 to 0.75. The label added after the save makes the band's
    // items differ from the saved ones, so the height stays at 0.75 instead of returning to 0.5.
    EXPECT_DOUBLE_EQ(t.Group->Height, 0.75);
}

TEST_F(PrintingFixture, StatementLayoutsByWarehouseColumns)
{
    struct Case {
        const char* name;
        QString canutec, dot;
        bool plant;
        bool plainItem, dotShown, notDotShown;
        double lowerTop;
    };
    // CANUTEC is decided first, so T in both columns gives the plain layout. That layout leaves
    // the lower part at its design top of 1.2, or 1.45 at a plant, where the check row's 0.25 is
    // added. The DOT layout puts it at 0.85 with or without a plant. The plain-only item shows
    // just for DOT outside a plant.
    const Case cases[] = {
        // with a DOT memo on the template, item 20 belongs to the DOT layout
        {"plain", "F", "F", false, false, false, true, 1.2},
        {"canutec", "T", "F", false, false, false, true, 1.2},
        {"canutec wins over DOT", "T", "T", false, false, false, true, 1.2},
        {"US DOT", "F", "T", false, true, true, false, 0.85},
        {"US DOT at a plant", "F", "T", true, false, true, false, 0.85},
        {"plain at a plant", "F", "F", true, false, false, true, 1.45},
    };
    UsaDotStatement1 = "In case of emergency call the DOT line";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVN_Login().WarehouseOptionFlags.ManufacturePlant = c.plant;
        // Answers the two columns with the values of the current case and any other column with an
        // empty string. It is set anew in each round, before the layout reads it.
        FooterData().WarehouseColumn = [&c](const QString& col) {
            return col == "CANUTEC" ? c.canutec : col == "ADD_USA_DOT_STATEMENT" ? c.dot : QString();
        };
        TicketReport t;
        LayoutFooterStatements(t.Footer);
        LayoutFooterStatements(t.Footer);  // preview then print
        EXPECT_EQ(Shown(t, "ppPlainOnly"), c.plainItem);
        EXPECT_EQ(Shown(t, "ppDotMemo"), c.dotShown);
        EXPECT_EQ(Shown(t, "ppDotCaption"), c.dotShown);
        EXPECT_EQ(Shown(t, "ppNotDot"), c.notDotShown);
        EXPECT_DOUBLE_EQ(Top(t, "ppLowerTop"), c.lowerTop);
        // Exactly one line after two calls shows that the memo is refilled, not appended to. In
        // the other layouts it stays empty.
        EXPECT_EQ(t.Dot->Lines, c.dotShown ? QStringList{UsaDotStatement1} : QStringList());
        if (c.dotShown) {
            // The DOT layout hangs on the top of ppStatementTop. The memo starts 0.04 below it,
            // and the upper boxes stretch from it down to 0.85. The lower box begins there and
            // ends at ppLowerEnd, so the boxes meet without a gap, and the items inside start 0.02
            // lower, at 0.87.
            const double anchor = Top(t, "ppStatementTop");
            EXPECT_DOUBLE_EQ(t.Dot->Top, anchor + 0.04);
            EXPECT_DOUBLE_EQ(Top(t, "ppBelow16"), 0.87);
            EXPECT_DOUBLE_EQ(Top(t, "ppBelow18"), 0.87);
            EXPECT_DOUBLE_EQ(Top(t, "ppLowerBox"), 0.85);
            EXPECT_DOUBLE_EQ(t.Item("ppLowerBox")->Height, Top(t, "ppLowerEnd") - 0.85);
            EXPECT_DOUBLE_EQ(t.Item("ppUpperBox")->Height, 0.85 - anchor);
            EXPECT_DOUBLE_EQ(t.Item("ppUpperBox2")->Height, 0.85 - anchor);
        }
    }
}

TEST_F(PrintingFixture, EmergencyMemoLaterRulesReplaceEarlier)
{
    struct Case {
        const char* name;
        bool dot, canutec, phone;
        QString tel;
        QStringList lines;
    };
    // The rules run in order and a later one replaces the whole text. The memo begins as "Drive
    // Safely", or empty when the DOT statement is wanted; CANUTEC then puts in its two lines, and
    // the phone line replaces those. Without a TEL value the phone rule does nothing, so the
    // earlier text stands.
    const Case cases[] = {
        {"nothing wanted", false, false, false, "", {"Drive Safely"}},
        {"DOT statement wanted", true, false, false, "", {}},
        {"canutec", false, true, false, "", {"CANUTEC 1", "CANUTEC 2"}},
        {"phone with TEL", false, true, true, "555-0100", {"24 Hours Emergency 555-0100"}},
        {"phone without TEL keeps canutec", false, true, true, "", {"CANUTEC 1", "CANUTEC 2"}},
        {"phone without TEL keeps drive safely", false, false, true, "", {"Drive Safely"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQVN_Session& s = QVN_Login();
        s.UsaDotStatementWanted = c.dot;
        s.CanutecWanted = c.canutec;
        s.EmergencyPhoneOnTickets = c.phone;
        s.EmergencyStatement1 = "CANUTEC 1";
        s.EmergencyStatement2 = "CANUTEC 2";
        FooterData().MudCompanyColumn = [&c](const QString& col) { return col == "TEL" ? c.tel : QString(); };
        TppMemo memo("ppEmergency");
        // Starts with text that no case expects, so every case, even the one ending empty, proves
        // that the memo was rewritten.
        memo.Lines = {"design text"};
        FillEmergencyFooterMemo(&memo);
        EXPECT_EQ(memo.Lines, c.lines);
    }
}

namespace {

// The dangerous-goods header and line items of a ticket, prefix + name, at distinct lefts.
struct DangerTemplate {
    // Names in leaveOut carry no prefix, and a name listed there is never added, which makes the
    // item missing for the function under test. The lefts differ within a band so that an expected
    // value can be traced back to the item it came from.
    explicit DangerTemplate(const QString& prefix, const QStringList& leaveOut = {})
    {
        TppBand* header = Report.HeaderBand();
        TppBand* detail = Report.DetailBand();
        auto add = [&](TppBand* band, const QString& name, double left, double width) {
            if (!leaveOut.contains(name))
                band->Add<TppLabel>(prefix + name, left, 0, width, 0.2);
        };
        add(header, "DangerUnitWeightHeader", 1.0, 0.8);
        add(header, "DangerSubClass2LineHeader", 2.0, 0.1);
        add(header, "DangerUNHeader", 2.5, 0.6);
        add(header, "DangerUNLineHeader", 3.2, 0.1);
        add(header, "DangerPackageGroupHeader", 3.5, 0.7);
        add(header, "DangerPackageGroupLineHeader", 4.3, 0.1);
        add(detail, "DangerUnitWeight", 1.1, 0.7);
        add(detail, "DangerSubClass2Line", 2.0, 0.1);
        add(detail, "DangerUN", 2.6, 0.5);
        add(detail, "DangerUNLine", 3.2, 0.1);
        add(detail, "DangerPackageGroup", 3.6, 0.6);
        add(detail, "DangerPackageGroupLine", 4.3, 0.1);
    }
    // Looks up names under "pp" only; a template built with another prefix has to be searched
    // through Report directly.
    TppComponent* Item(const QString& name) { return Report.FindComponent("pp" + name); }
    TppReport Report;
};

}  // namespace

TEST_F(PrintingFixture, DangerousGoodsColumnsOutsideTheUsa)
{
    QVN_Login().WarehouseOptionFlags.NotInUSA = true;
    TMessageBoxRecorder boxes;
    DangerTemplate t("pp");
    PrepareDangerousGoodsBands(t.Report, "PP");
    EXPECT_TRUE(boxes.Calls().empty());
    // The columns change from weight, UN, package group to UN, package group, weight. The expected
    // values are built from the design positions, with D = 0.2 taken off the middle column. That
    // column was 4.3 - 3.2 = 1.1 wide, so its closing line lands at 2.0 + 1.1 - 0.2 = 2.9 in the
    // header and in the detail band alike. A move that read an already moved item would miss these
    // numbers.
    const double D = 0.7 - 0.5;
    EXPECT_DOUBLE_EQ(t.Item("DangerUNHeader")->Left, 1.0);
    EXPECT_DOUBLE_EQ(t.Item("DangerUNHeader")->Width, 0.8);
    EXPECT_DOUBLE_EQ(t.Item("DangerUnitWeightHeader")->Left, 2.0 + 4.3 - 3.2 - D / 2);
    EXPECT_DOUBLE_EQ(t.Item("DangerUnitWeightHeader")->Width, 3.2 - 2.0);
    EXPECT_DOUBLE_EQ(t.Item("DangerUNLineHeader")->Left, 2.0 + 4.3 - 3.2 - D);
    // The header keeps its 0.3 distance from the line on its left, which is now the one at 2.0,
    // giving 2.3.
    EXPECT_DOUBLE_EQ(t.Item("DangerPackageGroupHeader")->Left, 3.5 - 3.2 + 2.0);
    EXPECT_DOUBLE_EQ(t.Item("DangerPackageGroupHeader")->Width, 0.7 - D);
    EXPECT_DOUBLE_EQ(t.Item("DangerUnitWeight")->Left, 2.6 + 4.3 - 3.2 - D);
    EXPECT_DOUBLE_EQ(t.Item("DangerUN")->Left, 1.1);
    EXPECT_DOUBLE_EQ(t.Item("DangerUN")->Width, 0.5);
    EXPECT_DOUBLE_EQ(t.Item("DangerUNLine")->Left, 2.0 + 4.3 - 3.2 - D);
    EXPECT_DOUBLE_EQ(t.Item("DangerPackageGroup")->Left, 2.6);
}

TEST_F(PrintingFixture, DangerousGoodsCasesByPlaceAndTemplate)
{
    struct Case {
        const char* name;
        bool notInUsa;
        QString prefix, call;
        QStringList leaveOut;
        QStringList messages;
        bool moved;
    };
    // In the USA nothing is looked up, so even a missing item raises no message. A prefix that is
    // not handled also leaves the report alone. A missing item is reported but does not stop the
    // remaining moves; DangerUN is reported twice. The message names the item with "pp" even when
    // the template uses "PL".
    const Case cases[] = {
        {"USA: as designed", false, "pp", "PP", {"DangerUN"}, {}, false},
        {"other prefix", true, "pp", "XX", {}, {}, false},
        {"pick list prefix, any case", true, "PL", "pl", {}, {}, true},
        {"missing DangerUN", true, "pp", "PP", {"DangerUN"},
         {"Missing Object: ppDangerUN", "Missing Object: ppDangerUN"}, true},
        {"missing pick-list header says pp", true, "PL", "PL", {"DangerUNLineHeader"},
         {"Missing Object: ppDangerUNLineHeader"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVN_Login().WarehouseOptionFlags.NotInUSA = c.notInUsa;
        TMessageBoxRecorder boxes;
        DangerTemplate t(c.prefix, c.leaveOut);
        PrepareDangerousGoodsBands(t.Report, c.call);
        QStringList texts;
        for (const auto& call : boxes.Calls())
            texts << call.Text;
        EXPECT_EQ(texts, c.messages);
        TppComponent* header = t.Report.FindComponent(c.prefix + "DangerUNHeader");
        // The UN header is designed at 2.5 and takes the weight header's 1.0 when the columns
        // move. That value is copied, not calculated, so an exact comparison works. No case leaves
        // this header out, so the pointer can be used unchecked.
        EXPECT_EQ(header->Left == 1.0, c.moved);
    }
}

TEST_F(PrintingFixture, ReportFontReachesSubreports)
{
    TicketReport t;
    auto* sub = t.Report.DetailBand()->Add<TppSubReport>("ppLines", 0, 1.2, 7, 0.3);
    // The subreport owns its child, and the child has bands of its own, so a font change that only
    // walked the outer report's bands would miss the inner label.
    sub->Child = std::make_unique<TppChildReport>("ppLinesReport");
    auto* inner = sub->Child->DetailBand()->Add<TppLabel>("ppInner", 0, 0, 1, 0.2);
    SetReportFontName("Liberation Mono", t.Report);
    EXPECT_EQ(inner->Font.Name, "Liberation Mono");
    EXPECT_EQ(t.Untagged->Font.Name, "Liberation Mono");
    EXPECT_EQ(t.Emergency->Font.Name, "Liberation Mono");
    EXPECT_NE(t.Box->Font.Name, "Liberation Mono");  // a check box has no font
}

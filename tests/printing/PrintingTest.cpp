// Printing of tickets and reports: stored numbers, file names, the copies table,
// posting kept or removed, marking printed, the PDF road, open jobs, secondaries.

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "TicketFixture.h"
#include "ThinNet/wire/ThinParamList.h"
#include "platform/pdf/PdfDocument.h"

namespace {

// ThinTickets as the data module holds it: one row of the current ticket.
struct TicketRow {
    // `printed` goes into the PRINTED column alone; the other columns are the same for each test
    // that makes this row.
    explicit TicketRow(const QString& printed = "F")
    {
        // The column order here is the order in which AppendRecord takes its values, so a field
        // put in the middle shifts each value after it. Columns whose second part is 3 receive
        // integers below, those with 1 receive text.
        Table.FastFields = {"TICKET_UNIQUENUM,3,0", "PRINTED,1,1", "TICKET_TYPE,1,2", "ShipFromLSD,1,20",
                            "ShipToLSD,1,20", "Mud_UniqueNum,3,0", "House_UniqueNum,3,0", "Void,1,1"};
        Table.Open();
        // Tests elsewhere repeat these literals: 4711 in the update statement, 12 and 34 as
        // open-jobs parameters. The ship-from and ship-to sites differ on purpose, so that picking
        // the wrong one shows up in the values.
        Table.AppendRecord({4711, printed, "DT", "01-02-003-04W5", "05-06-007-08W5", 12, 34, "F"});
    }
    TThinDataSet Table;
};

struct WholesalerRow {
    // "T" makes the wholesaler number its ticket copies, "F" leaves the number of copies to the
    // printer.
    explicit WholesalerRow(const QString& sequential)
    {
        Table.FastFields = {"SEQUENTIAL_TICKETS,1,1"};
        Table.Open();
        Table.AppendRecord({sequential});
    }
    TThinDataSet Table;
};

}  // namespace

TEST(PrintingNumbers, CopiesAndMarginsFromStoredText)
{
    // A count is held within 1 to 999. Text that is no whole number ("abc", "2.5", empty) gives 1,
    // as do 0 and "-3", while blanks around a number are ignored. "99999999999" is too large for a
    // 32-bit integer and must still end at 999, not fall back to 1 as unreadable text does.
    const std::pair<QString, int> copies[] = {{"", 1},   {"abc", 1},  {"0", 1},     {"-3", 1},  {"1", 1},
                                              {"3", 3},  {" 7 ", 7},  {"999", 999}, {"1000", 999},
                                              {"99999999999", 999},   {"2.5", 1}};
    for (const auto& [text, n] : copies)
        EXPECT_EQ(CopiesFromText(text), n) << '"' << text.toStdString() << '"';
    // Margins fall back where copies clamp: "40" and "-1" give the default 0.25, not the nearest
    // allowed value. Zero is a valid margin and must not be taken for a missing one.
    const std::pair<QString, double> margins[] = {{"0.5", 0.5}, {"abc", 0.25}, {"", 0.25}, {"-1", 0.25},
                                                  {"40", 0.25}, {"0", 0}};
    for (const auto& [text, m] : margins)
        EXPECT_DOUBLE_EQ(MarginFromText(text), m) << '"' << text.toStdString() << '"';
}

TEST(PrintingNames, CleanFileNameChars)
{
    // ASCII letters, digits, blanks and hyphens stay and the rest is dropped without a
    // replacement. "Ünïcode_ä:*?" loses Ü, ï, the underscore, ä and the punctuation, which leaves
    // "ncode". With dots and slashes gone, a name cannot lead into another folder.
    const std::pair<QString, QString> cases[] = {
        {"DT/000123#4.5", "DT00012345"},
        {"Stock Report - Nisku", "Stock Report - Nisku"},
        {"Ünïcode_ä:*?", "ncode"},
        {"../../etc/passwd", "etcpasswd"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanFileNameChars(in), out) << in.toStdString();
    // The fallback name carries the current date and time, so the test can check its shape but not
    // its exact text.
    const QRegularExpression stamp("^Report \\d{4}-\\d{2}-\\d{2} \\d{6}$");
    // Three ways to end up without a name: a null string, one whose characters are all dropped,
    // and one that has nothing but blanks left.
    for (const QString& nothing : {QString(), QString("###"), QString("  ./ ")})
        EXPECT_TRUE(stamp.match(SafeFileBaseName(nothing)).hasMatch()) << SafeFileBaseName(nothing).toStdString();
    // Blanks at the ends are trimmed, the inner one is kept.
    EXPECT_EQ(SafeFileBaseName(" DT 12 "), "DT 12");
}

// RenameReportFile returns the path at which the report is found after the call: the new path on
// success, the given one when nothing was renamed. Callers can therefore go on with the result in
// either case.
TEST_F(PrintingFixture, RenameReportFileNeverOverwrites)
{
    // The QFile is closed when the lambda returns, so the bytes are on disk and no open handle
    // stands in the way of the rename that follows.
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(Dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    TMessageBoxRecorder boxes;
    const QString first = write("OpenJob 1.pdf", "first");
    // The new name passes through the character filter, so "DT/000123" becomes "DT000123"; the
    // folder and the ".pdf" ending come from the old file.
    const QString renamed = RenameReportFile(first, "DT/000123");
    EXPECT_EQ(renamed, Dir.filePath("DT000123.pdf"));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(boxes.Calls().empty());

    const QString second = write("OpenJob 2.pdf", "second");
    EXPECT_EQ(RenameReportFile(second, "DT 000123"), Dir.filePath("DT 000123.pdf"));  // another name: still free
    // "DT000123.pdf" exists since the first rename. The call must leave both files alone, return
    // the source path and show one message.
    EXPECT_EQ(RenameReportFile(Dir.filePath("DT 000123.pdf"), "DT000123"), Dir.filePath("DT 000123.pdf"));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("Failed to rename \r"));
    EXPECT_TRUE(boxes.Calls()[0].Text.contains("\rto file \r" + renamed));
    // Reading the bytes back proves that the earlier report was not replaced; its mere existence
    // would not tell "first" from "second".
    QFile kept(renamed);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "first");

    // A source that does not exist and a blank new name both return the given path silently. The
    // count below stays at the one message from the name collision.
    EXPECT_EQ(RenameReportFile(Dir.filePath("missing.pdf"), "X"), Dir.filePath("missing.pdf"));
    EXPECT_EQ(RenameReportFile(renamed, "   "), renamed);
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(PrintingFixture, TicketCopiesCaptionsAndPosting)
{
    // `sequential` goes to the wholesaler row, `copies` to the settings store, `mode` to
    // PrintMode. `routineKept` tells whether the posting routine is still attached when the
    // preview opens.
    struct Case {
        const char* name;
        QString sequential, copies, alreadyPrinted, adjustment;
        int mode;
        bool staff, production;
        QStringList captions;
        bool routineKept;
    };
    // A first print numbers its rows from ORIGINAL, so 3 copies give ORIGINAL, COPY 1, COPY 2. A
    // ticket printed before has no original left and gives COPY 1 to COPY 3. Mode 1 gives a single
    // COPY whatever count is stored. In these rows the posting routine survives exactly when the
    // ticket was not printed yet; the staff right makes no difference to that.
    const Case cases[] = {
        {"numbered, 3 copies", "T", "3", "F", "F", 0, false, false, {"ORIGINAL", "COPY 1", "COPY 2"}, true},
        {"numbered, printed before", "T", "3", "T", "F", 0, false, false, {"COPY 1", "COPY 2", "COPY 3"}, false},
        {"adjustment prefix", "T", "2", "F", "T", 0, false, false, {"Adjustment ORIGINAL", "Adjustment COPY 1"}, true},
        {"production: no copy captions", "T", "3", "F", "F", 0, false, true, {"ORIGINAL", "", ""}, true},
        {"copies not a number", "T", "abc", "F", "F", 0, false, false, {"ORIGINAL"}, true},
        {"print queue numbers too", "T", "2", "F", "F", 4, false, false, {"ORIGINAL", "COPY 1"}, true},
        {"wholesaler does not number", "F", "3", "F", "F", 0, false, false, {""}, true},
        {"reprint by non-staff", "T", "3", "T", "F", 1, false, false, {"COPY"}, false},
        {"reprint by staff", "T", "3", "T", "F", 1, true, false, {"COPY"}, false},
        {"staff printing again", "F", "3", "T", "F", 0, true, false, {""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQVN_Session& s = QVN_Login();
        // The session outlives an iteration, so the rights are cleared before the one under test
        // is set; otherwise a staff case would leak into the next.
        s.RightsBlock.Clear();
        s.RightsBlock.Set(urWarehouseStaff, c.staff);
        s.ProductionPrintFlag = c.production;
        PrintMode = c.mode;
        WriteRegistryString("Tk_DTCopies", c.copies);
        WholesalerRow wholesaler(c.sequential);
        // The hook refers to this iteration's row, so each case has to set it again before it
        // prints.
        PrintingHooks().WholeSalers = [&] { return &wholesaler.Table; };
        TicketReport t;
        // What counts here is that a routine is attached, not what it does: the preview looks for
        // it and, with PrintInPreview off, prints nothing.
        SetPostingRoutine(t.Report, [] { return true; });
        // The fixture adds up previews over the whole test, so the count starts again for each
        // case.
        Previews = 0;
        PrintTicket("DT 000123", "DELIVERY TICKET", c.alreadyPrinted, c.adjustment, t.Report, "Tk_DTPrinter",
                    "Tk_DTTray", "Tk_DTCopies");
        EXPECT_EQ(Previews, 1);
        // The captions were read from the copies table while the preview was open, in row order.
        EXPECT_EQ(SeenCaptions, c.captions);
        EXPECT_EQ(SeenRoutine, c.routineKept);
        EXPECT_EQ(PdfDocumentTitle, "DELIVERY TICKET");
        // Tickets use output folder kind 2; PrintReport is expected to set 3.
        EXPECT_EQ(OutputFolderKind, 2);
        // printer copies: the table rows when numbered, else the stored value (1 outside mode 0)
        const bool numbered = c.sequential == "T" && (c.mode == 0 || c.mode == 4);
        // Copies must not be multiplied twice. With three numbered rows the report already has
        // three pages, and a printer count of 3 on top would give nine sheets. An unnumbered
        // ticket in mode 0 has one row and leaves the stored 3 to the printer.
        EXPECT_EQ(t.Report.PrinterSetup.Copies, numbered || c.mode != 0 ? 1 : CopiesFromText(c.copies));
    }
}

TEST_F(PrintingFixture, TicketMarkedPrintedAndStampedOnlyWhenPrinted)
{
    // `applies` counts how often the ticket's changes are sent on, `printedAfter` is the PRINTED
    // value found once the table is opened again, and `stamped` tells whether the completion time
    // is written.
    struct Case {
        const char* name;
        bool printInPreview;
        QString blocked;
        bool dateChosen;
        QString printedAfter;
        int applies;
        bool stamped;
    };
    // The completion time needs three things together: a print, a chosen date and no block.
    // Closing the preview unprinted applies nothing. With the posting date blocked the updates are
    // still applied once, yet PRINTED stays "F" and no time is written.
    const Case cases[] = {
        {"printed with a posting date", true, "F", true, "T", 1, true},
        {"printed without a date", true, "F", false, "T", 1, false},
        {"preview closed unprinted", false, "F", true, "F", 0, false},
        {"posting date blocked", true, "T", false, "F", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketRow ticket;
        QStringList sql;
        int applies = 0, commits = 0;
        PrintingHooks().Tickets = [&] { return &ticket.Table; };
        PrintingHooks().ApplyTicketUpdates = [&] { ++applies; };
        // Statements are collected, not run, so their text and order can be compared below.
        PrintingHooks().ExecSQLAndCommit = [&](const QString& text) { sql << text; };
        PrintingHooks().CommitRetain = [&] { ++commits; };
        QVN_Login().PostingDateBlocked = c.blocked;
        PrintInPreview = c.printInPreview;
        TicketReport t;
        // the posting date the user picks in the preview
        QVN_Login().CompletionDateTime = c.dateChosen ? QDateTime(QDate(2024, 3, 5), QTime(14, 30)) : QDateTime();
        // The completion time was put into the session before this call and has to survive until
        // the print is finished, or the update statement below would have no date to write.
        PrintTicket("DT 000123", "DELIVERY TICKET", "F", "F", t.Report, "Tk_DTPrinter", "Tk_DTTray", "Tk_DTCopies");
        EXPECT_EQ(QVN_Login().ReportPrinted, c.printInPreview);
        EXPECT_FALSE(ticket.Table.Active());  // closed at the end
        // PrintTicket closed the table. Opening it again shows that the change was posted to the
        // row and was not lost with the edit buffer.
        ticket.Table.Open();
        ticket.Table.First();
        EXPECT_EQ(ticket.Table.FieldByName("PRINTED")->AsString(), c.printedAfter);
        EXPECT_EQ(applies, c.applies);
        // Two commits are expected in each case, also when nothing was printed.
        EXPECT_EQ(commits, 2);
        ASSERT_FALSE(sql.isEmpty());
        // The list of secondary tickets is emptied before the other statement, whatever the
        // outcome of the print.
        EXPECT_EQ(sql.first(), "DELETE FROM CREATED_SECONDARY_TICKETS");
        EXPECT_EQ(sql.size(), c.stamped ? 2 : 1);
        // The time is written as month/day/two-digit year, so 5 March 2024 becomes 03/05/24. The
        // condition also reaches the rows that carry 4711 as their orig_ref_uniquenum.
        if (c.stamped)
            EXPECT_EQ(sql.last(), "update Tickets set DateTimeCompleted = '03/05/24 14:30' where Ticket_Uniquenum = "
                                  "4711 or orig_ref_uniquenum = 4711");
        EXPECT_FALSE(QVN_Login().PostingDateAllowed);  // cleared once printing is done
    }
}

TEST_F(PrintingFixture, PostingDateAllowedOnlyForAnUnprintedPostingTicket)
{
    struct Case {
        const char* name;
        bool right;
        QString blocked, printed;
        bool routine, allowed;
    };
    // The first row meets all conditions; each of the others takes away exactly one. A new
    // condition needs a row of its own here.
    const Case cases[] = {
        {"all given", true, "F", "F", true, true},     {"no right", false, "F", "F", true, false},
        {"blocked", true, "T", "F", true, false},      {"printed", true, "F", "T", true, false},
        {"no routine", true, "F", "F", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVN_Login().RightsBlock.Clear();
        QVN_Login().RightsBlock.Set(urCanSetDatePosted, c.right);
        QVN_Login().PostingDateBlocked = c.blocked;
        // The printed flag is given twice, in the ticket row and as an argument to PrintTicket,
        // and both must tell the same story.
        TicketRow ticket(c.printed);
        PrintingHooks().Tickets = [&] { return &ticket.Table; };
        bool allowedInPreview = false;
        // The flag is read while the preview is open, because PrintTicket clears it when printing
        // is done and a look afterwards would find false in each case. This replaces the fixture's
        // preview, so nothing is printed.
        TppReport::PreviewFactory() = [&](TppReport*) { allowedInPreview = QVN_Login().PostingDateAllowed; };
        TicketReport t;
        if (c.routine)
            SetPostingRoutine(t.Report, [] { return true; });
        PrintTicket("DT 1", "DELIVERY TICKET", c.printed, "F", t.Report, "Tk_DTPrinter", "Tk_DTTray", "Tk_DTCopies");
        EXPECT_EQ(allowedInPreview, c.allowed);
    }
}

// The same report object is printed twice to show that one ticket leaves nothing behind that would
// disturb the next.
TEST_F(PrintingFixture, BatchTicketToPdfWithCopiesInfoAndFooterRestored)
{
    // The first ticket of a batch chose "PDFFile" in the print dialog: the next ones
    // go straight to files in the tickets folder (stored blank: the default one).
    TQVN_Session& s = QVN_Login();
    s.TicketPrintMode = 2;
    s.TicketDeviceType = "PDFFile";
    s.WarehouseOptionFlags.ManufacturePlant = true;
    WriteRegistryString("Tk_DTCopies", "3");
    WriteRegistryString("ZandorTicketsPath", "");
    WholesalerRow wholesaler("T");
    // With a numbering wholesaler and a stored count of 3, the copies become pages of the one
    // file.
    PrintingHooks().WholeSalers = [&] { return &wholesaler.Table; };
    PrintingHooks().MainCaption = [] { return QString("QVN - clerk"); };
    PrintingHooks().TicketFontName = [] { return QString("Liberation Serif"); };
    TicketReport t;
    int posted = 0;
    SetPostingRoutine(t.Report, [&] {
        ++posted;
        return true;
    });

    // A footer that was not put back, or a posting routine dropped after the first ticket, would
    // show in the second round.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        PrintTicket("DT/000123", "DELIVERY TICKET", "F", "F", t.Report, "Tk_DTPrinter", "Tk_DTTray", "Tk_DTCopies");
        EXPECT_EQ(Previews, 0);
        ASSERT_TRUE(s.ReportPrinted);
        // The slash is dropped from the file name, while the Subject checked further down keeps
        // the ticket number as it was given.
        const QString expected = UserDocumentsFolder() + "/Zandor/PrintedTickets/DT000123.PDF";
        EXPECT_EQ(s.LastReportFileName, expected);
        // The stored path was blank; the default folder is written back to the settings, without a
        // separator at its end.
        EXPECT_EQ(ReadRegistryString("ZandorTicketsPath"), UserDocumentsFolder() + "/Zandor/PrintedTickets");
        auto pdf = qvn::pdf::PdfDocument::Load(expected);
        ASSERT_TRUE(pdf);
        // One page for each row of the copies table, since the copy group starts a new page.
        ASSERT_EQ(pdf->PageCount(), 3);
        const char* captions[] = {"ORIGINAL", "COPY 1", "COPY 2"};
        for (int p = 0; p < 3; ++p) {
            EXPECT_TRUE(pdf->PageText(p).contains(captions[p])) << pdf->PageText(p).toStdString();
            EXPECT_TRUE(pdf->PageText(p).contains("Signature"));
        }
        EXPECT_EQ(pdf->Info("Producer"), "QVN");
        EXPECT_EQ(pdf->Info("Author"), "QVN - clerk");
        EXPECT_EQ(pdf->Info("Subject"), "DT/000123");
        EXPECT_EQ(pdf->Info("Title"), "DELIVERY TICKET");
        // The year at the end is the ProductYearText that the fixture puts into the session.
        EXPECT_EQ(pdf->Info("Creator"), "Tallyvane 2024");
        // the footer is back as designed, ready for the next ticket
        EXPECT_DOUBLE_EQ(t.Footer->Height, 2.2);
        // These are the numbers of the TicketReport design. The layout run at report start may
        // move items and change band heights, and without a restore the second ticket would be
        // laid out from already shifted positions.
        EXPECT_DOUBLE_EQ(t.Untagged->Top, 0.1);
        EXPECT_DOUBLE_EQ(t.Group->Height, 0.5);
        EXPECT_EQ(t.Untagged->Font.Name, "Liberation Serif");
        // Without this the second round could load the first round's file and pass without having
        // printed anything.
        QFile::remove(expected);
    }
    EXPECT_EQ(posted, 2);  // the engine posts before printing when no preview does
}

TEST_F(PrintingFixture, ReportToPdfFollowUpAndRememberedFolder)
{
    const QString folder = Dir.filePath("chosen");
    // The folder has to exist before the report is written into it.
    QDir().mkpath(folder);
    // PrintReport is given no copies here, so the table is filled by hand; one row makes a
    // one-page report.
    TicketCopiesTable().Open();
    TicketCopiesTable().ClearRecords();
    TicketCopiesTable().AppendRecord({"STOCK", "", 1});
    TicketReport t("ppStockReport");
    int followUps = 0;
    CallerReportPrintingComplete = [&](TppReport* r) {
        ++followUps;
        EXPECT_EQ(r, &t.Report);
    };
    // the user picks another folder in the print dialog
    TppReport::PreviewFactory() = [&](TppReport* r) {
        // The request is a copy. The file chosen here must not find its way back into the report's
        // own PrinterSetup, which is checked at the end.
        TppPrintRequest req = r->PrinterSetup;
        req.DeviceType = "PDFFile";
        req.FileName = folder + "/stock.pdf";
        // The dialog factory is assigned further down, but before PrintReport runs this lambda.
        TppReport::PrintDialogFactory()(r, req);
        r->Print(req);
        r->Print(req);  // printed twice from one preview: the follow-up runs once
    };
    TppReport::PrintDialogFactory() = [](TppReport*, TppPrintRequest&) { return true; };
    PrintReport("Stock Report", t.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");
    EXPECT_EQ(OutputFolderKind, 3);
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(QVN_Login().LastReportFileName, folder + "/stock.pdf");
    // The folder of the printed file is remembered for reports, not the full path.
    EXPECT_EQ(ReadRegistryString("ZandorReportsPath"), folder);
    // The proposed name still points to the default folder and has no ending; the user's choice
    // changed the setting and not the proposal already made.
    EXPECT_EQ(t.Report.PrinterSetup.FileName, UserDocumentsFolder() + "/Zandor/PrintedReports/Stock Report");
    EXPECT_EQ(t.Report.PrinterSetup.PrinterName, "Default");
}

TEST_F(PrintingFixture, PrinterTrayAndCopiesFromTheDocumentKind)
{
    WriteRegistryString("Tk_UserPrinter", "QVN_PDF");
    WriteRegistryString("Tk_UserTray", "Tray2");
    // Above the limit, so mode 0 shows the clamp to 999 while mode 1 ignores the stored count and
    // prints one copy.
    WriteRegistryString("Tk_UserCopies", "1200");
    // NaN is a margin that holds no usable number and must come out as 0.25. Since comparisons
    // with NaN are false, a plain range test such as "below 0 or above the limit" would let it
    // through. The top margin, 0.5, is taken as it is.
    QVN_Login().LeftMargin = std::numeric_limits<double>::quiet_NaN();
    QVN_Login().TopMargin = 0.5;
    TicketReport t("ppStockReport");
    for (int mode : {0, 1}) {
        PrintMode = mode;
        PrintReport("", t.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");
        EXPECT_EQ(t.Report.PrinterSetup.PrinterName, "QVN_PDF");
        EXPECT_EQ(t.Report.PrinterSetup.BinName, "Tray2");
        EXPECT_EQ(t.Report.PrinterSetup.Copies, mode == 0 ? 999 : 1);
        EXPECT_TRUE(t.Report.PrinterSetup.Collate);
        EXPECT_DOUBLE_EQ(t.Report.MarginLeft, 0.25);
        EXPECT_DOUBLE_EQ(t.Report.MarginTop, 0.5);
        EXPECT_EQ(t.Report.DeviceType, "Screen");
        EXPECT_TRUE(t.Report.ShowPrintDialog);
    }
}

TEST_F(PrintingFixture, OpenJobsAtTheTicketsSite)
{
    // `rows` is the number of open jobs the query hook reports; `nothing` means that the user is
    // told so.
    struct Case {
        const char* name;
        QString type, voided, lsd;
        int rows;
        bool printed, nothing;
    };
    // A delivery looks up the jobs at its ship-to site, a field transfer and a credit list at the
    // ship-from site. The void ticket stops before the query, so its 3 rows are never asked for
    // and its site stays blank.
    const Case cases[] = {
        {"delivery: ship-to site", "DT", "F", "05-06-007-08W5", 2, true, false},
        {"field transfer: ship-from site", "FT", "F", "01-02-003-04W5", 1, true, false},
        {"credit list: ship-from site", "CL", "F", "01-02-003-04W5", 1, true, false},
        {"no open jobs", "DT", "F", "05-06-007-08W5", 0, false, true},
        {"void ticket", "DT", "T", "", 3, false, false},
    };
    QVN_Login().UserUniqueNum = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketRow ticket;
        ticket.Table.Edit();
        ticket.Table.FieldByName("TICKET_TYPE")->SetAsString(c.type);
        ticket.Table.FieldByName("Void")->SetAsString(c.voided);
        ticket.Table.Post();
        // The test holds the dataset's statement in this variable. PrintOpenJobs extends it
        // through the hooks and has to put this exact text back.
        QString sql = "SELECT DISTINCT * FROM OPENJOBS (:USER_UNIQUENUM,:MUD_UNIQUENUM,:HOUSE_UNIQUENUM)";
        QString sqlWhenOpened;
        QVariantList values;
        TicketReport jobs("ppReportOpenJobs");
        PrintingHooks().OpenJobsSQL = [&] { return sql; };
        PrintingHooks().SetOpenJobsSQL = [&](const QString& text) { sql = text; };
        // The statement is copied at the moment of opening, since it is restored by the time
        // PrintOpenJobs returns. The returned row count decides between the preview and the
        // message.
        PrintingHooks().OpenOpenJobs = [&](const QVariantList& v) {
            sqlWhenOpened = sql;
            values = v;
            return c.rows;
        };
        PrintingHooks().OpenJobsReport = [&] { return &jobs.Report; };
        TMessageBoxRecorder boxes;
        Previews = 0;
        PrintOpenJobs(ticket.Table);
        EXPECT_EQ(Previews, c.printed ? 1 : 0);
        EXPECT_EQ(boxes.Calls().size(), c.nothing ? 1u : 0u);
        if (c.nothing)
            EXPECT_EQ(boxes.Calls()[0].Text, "Nothing to Print");
        // Checked before the void case leaves the loop, so the restore is also proven where
        // nothing was opened or found.
        EXPECT_EQ(sql, "SELECT DISTINCT * FROM OPENJOBS (:USER_UNIQUENUM,:MUD_UNIQUENUM,:HOUSE_UNIQUENUM)");
        if (c.voided == "T") {
            EXPECT_TRUE(sqlWhenOpened.isEmpty());
            continue;
        }
        EXPECT_EQ(sqlWhenOpened,
                  "SELECT DISTINCT * FROM OPENJOBS (:USER_UNIQUENUM,:MUD_UNIQUENUM,:HOUSE_UNIQUENUM, '') "
                  "WHERE LSD = :LSD");
        // The values go by position: user, mud, house, then the site, in the order in which their
        // names appear in the statement.
        EXPECT_EQ(values, (QVariantList{7, 12, 34, c.lsd}));
        // The 14 digits change from run to run, so a pattern is matched; the slash before
        // "OpenJob" fixes the start of the file name.
        if (c.printed)
            EXPECT_TRUE(QRegularExpression("/OpenJob \\d{14}$").match(jobs.Report.PrinterSetup.FileName).hasMatch())
                << jobs.Report.PrinterSetup.FileName.toStdString();
    }
}

// The site travels as a parameter value, so a quote in it must not end the literal early: O'HARA 1
// has to be sent as 'O''HARA 1'.
TEST_F(PrintingFixture, OpenJobsQuotesInTheLsdAreDoubled)
{
    TicketRow ticket;
    ticket.Table.Edit();
    ticket.Table.FieldByName("ShipToLSD")->SetAsString("O'HARA 1");
    ticket.Table.Post();
    QString opened, sent;
    // The first text set is the extended statement; a later one is the original being put back and
    // must not replace it.
    PrintingHooks().SetOpenJobsSQL = [&](const QString& text) {
        if (opened.isEmpty())
            opened = text;
    };
    // What the dataset sends: its parameters written into the text.
    PrintingHooks().OpenOpenJobs = [&](const QVariantList& values) {
        TThinParamList params;
        params.CreateParamsFromSQL({opened});
        EXPECT_EQ(params.Count(), values.size());
        for (int i = 0; i < params.Count() && i < values.size(); ++i) {
            // Integers are bound as numbers so that they are written without quotes; the site is
            // bound as text and gets them.
            if (values[i].metaType().id() == QMetaType::Int)
                params[i].SetAsInteger(values[i].toInt());
            else
                params[i].SetAsString(values[i].toString());
        }
        sent = params.SubstituteParams({opened}, TThinParamLiteralSettings{});
        // No rows, so no report is made; the message that follows lands in the recorder.
        return 0;
    };
    TicketReport jobs("ppReportOpenJobs");
    PrintingHooks().OpenJobsReport = [&] { return &jobs.Report; };
    TMessageBoxRecorder boxes;
    PrintOpenJobs(ticket.Table);
    // Runs of white space are folded first, so the spacing of the statement does not matter.
    EXPECT_TRUE(sent.simplified().endsWith("WHERE LSD = 'O''HARA 1'")) << sent.toStdString();
}

TEST_F(PrintingFixture, SecondaryTicketsPrintThroughTheirDesksHandlers)
{
    TQVN_Session& s = QVN_Login();
    // The numbers 1, 2 and 3 differ from those of the secondary tickets, so a value left over from
    // a handler would be noticed at the end.
    s.CurrentHouseUniqueNum = 1;
    s.CurrentMudUniqueNum = 2;
    s.CurrentTicketUniqueNum = 3;
    struct Seen {
        QString type;
        int house, ticket, mode;
    };
    std::vector<Seen> seen;
    // A handler finds its ticket through the session, so the session's numbers are copied at the
    // time of the call; afterwards they are set back.
    auto handler = [&](const TReprintRow& row) {
        seen.push_back({row.TicketType, QVN_Login().CurrentHouseUniqueNum, QVN_Login().CurrentTicketUniqueNum, PrintMode});
    };
    RegisterTicketPrintHandler("DT", handler);
    RegisterTicketPrintHandler("F", handler);  // the whole field-transfer family
    // The first number of a row becomes the current ticket and the second the current house, as
    // the checks on 101 and 11 show.
    PrintingHooks().CreatedSecondaryTickets = [] {
        return QList<TReprintRow>{{101, 11, "DT", "DT 101"}, {102, 12, "FT", "FT 102"}, {103, 13, "ZZ", "ZZ 103"}};
    };
    EmailSubjectPrefix = "Queue";

    // With the option off the rows are left alone, although handlers are registered for two of
    // them.
    s.WarehouseOptionFlags.PrintAllSecondaries = false;
    PrintCreatedSecondaryTickets();
    EXPECT_TRUE(seen.empty());

    s.WarehouseOptionFlags.PrintAllSecondaries = true;
    TMessageBoxRecorder boxes;
    PrintCreatedSecondaryTickets();
    // The row without a handler is reported and skipped; it does not stop the run.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, "DT");
    EXPECT_EQ(seen[0].house, 11);
    EXPECT_EQ(seen[0].ticket, 101);
    // Handlers run in mode 1, the mode in which a ticket gets the single caption COPY; mode 0 is
    // back afterwards.
    EXPECT_EQ(seen[0].mode, 1);
    EXPECT_EQ(seen[1].type, "FT");
    EXPECT_EQ(seen[1].ticket, 102);
    ASSERT_EQ(boxes.Calls().size(), 1u);  // no desk prints "ZZ"
    EXPECT_TRUE(boxes.Calls()[0].Text.contains("ZZ 103"));
    EXPECT_EQ(s.CurrentHouseUniqueNum, 1);
    EXPECT_EQ(s.CurrentMudUniqueNum, 2);
    EXPECT_EQ(s.CurrentTicketUniqueNum, 3);
    EXPECT_EQ(PrintMode, 0);
    // The prefix is emptied, not set back to "Queue".
    EXPECT_TRUE(EmailSubjectPrefix.isEmpty());
    // The handlers refer to the local `seen` and the registry outlives this test, so they are
    // taken out before it returns.
    RegisterTicketPrintHandler("DT", nullptr);
    RegisterTicketPrintHandler("F", nullptr);
}

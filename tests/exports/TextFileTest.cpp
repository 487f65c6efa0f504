// The text-file exports: the writer's bytes and failures, the layouts against golden files
// written by hand from the layout rules, and the menu's exports on the demo database.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "exports/OutputFileWriter.h"
#include "exports/SiteProductSummaryFile.h"
#include "exports/TextFileExport.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened gives "<missing>" and not an empty array, so comparing with
    // QByteArray() still tells an empty file from an absent one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The folder comes from the build as a string literal, joined to "/" by the compiler. A golden
// file that is absent reads as "<missing>", and the comparison then fails with that word in its
// output.
QByteArray Golden(const char* name) { return ReadAll(QStringLiteral(QVN_EXPORTS_GOLDEN "/") + QLatin1String(name)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The writer

TEST(OutputFileWriter, TextLeavesInWindows1252)
{
    // Characters the code page has are mapped, such as the euro sign to 0x80 and curly quotes to
    // 0x93 and 0x94. Others become one "?" each: the emoji is two UTF-16 units yet yields a single
    // "?", and U+0081 is replaced too. "\x80" and "5" are separate literals because a hex escape
    // would swallow the digit.
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("ABC 123"), "ABC 123"},
        {QStringLiteral("caf\u00e9"), "caf\xe9"},
        {QStringLiteral("\u20ac5"), "\x80" "5"},
        {QStringLiteral("\u201cq\u201d \u2013 \u0160"), "\x93q\x94 \x96 \x8a"},
        {QStringLiteral("\u03a9"), "?"},
        {QString::fromUtf8("\xf0\x9f\x98\x80!"), "?!"},
        {QStringLiteral("\u0081"), "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bytes, ToWindows1252(c.text)) << c.text.toStdString();
}

// The files' numbers are printf's "%lld" and "%9.3f", made without printf: the same bytes
// for ties, signs, sizes that outgrow the width, and a buffer too short.
TEST(OutputFileWriter, NumbersAreWrittenAsPrintfWritesThem)
{
    // The list holds exact ties such as 0.0625 and 2.0625, which go to the even digit ("0.062",
    // "2.062"), values like 0.0005 that merely look like ties in decimal, negative zero, numbers
    // wider than nine places, and the non-finite values with both signs.
    const double floats[] = {0.0, -0.0, 0.0625, -0.0625, 2.0625, 0.0005, -0.0004, 1.0005, -300, 22.68, 1234567.891,
                             99999.9995, -12345.6785, 1e15, -1e20, 1e300, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    // A width of 9 cannot fit in 8 bytes, so the second pass cuts each float to seven characters
    // and a terminating zero. As with snprintf, the returned length must still be that of the
    // whole text, so a caller can see that it was cut.
    for (const size_t size : {size_t(64), size_t(8)}) {
        for (const double v : floats) {
            char ours[64], theirs[64];
            const int n = FloatBytes(v, ours, size);
            EXPECT_EQ(std::snprintf(theirs, size, "%9.3f", v), n) << v;
            EXPECT_STREQ(theirs, ours) << v << " in " << size;
        }
        // Values of every size, near and exactly on the rounding points.
        std::uint64_t seed = 88172645463325252ull;
        for (int i = 0; i < 200000; ++i) {
            // Three shift and xor steps turn the seed into the next one. The start is fixed, so a
            // failing value turns up again on the next run; it must not be zero, because zero
            // would stay zero for ever.
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            // The scale runs from 2^-60 to 2^49, which covers values that print as zero as well as
            // ones far wider than nine characters.
            const double scale = std::ldexp(1.0, int(seed % 110) - 60);
            // A whole number of thousandths plus a half, from -999.9995 to 1000.0005: the doubles
            // closest to the points where the third decimal turns. Most are not exact ties, so the
            // direction hangs on their last bits.
            const double half = (double(seed % 2000001) - 1000000.0 + 0.5) / 1000.0;
            // Sixteenths of an odd count are exact ties at the third decimal.
            const double tie = (double(seed % 200001) - 100000.0) / 16.0;
            for (const double v : {double(std::int64_t(seed)) / double(1ull << 40) * scale, half, half * scale, tie}) {
                char ours[64], theirs[64];
                const int n = FloatBytes(v, ours, size);
                ASSERT_EQ(std::snprintf(theirs, size, "%9.3f", v), n) << v;
                ASSERT_STREQ(theirs, ours) << v << " in " << size;
            }
        }
        // The smallest qint64 has no positive counterpart of the same type, so code that simply
        // drops the sign would overflow on it. Its 20 characters also overrun the 8-byte buffer.
        for (const qint64 v : {qint64(0), qint64(-7), qint64(42), std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max()}) {
            char ours[64], theirs[64];
            const int n = IntegerBytes(v, ours, size);
            EXPECT_EQ(std::snprintf(theirs, size, "%lld", static_cast<long long>(v)), n) << v;
            EXPECT_STREQ(theirs, ours) << v << " in " << size;
        }
    }
}

// Dates, times and date-times are written as stored, whatever the machine's time zone:
// 02:30 on the morning clocks spring forward in Edmonton is no time there, but it is the
// time the ticket holds.  Cut and padded in a fixed-width line, whole in a delimited one.
TEST(OutputFileWriter, DatesAndTimesAreWrittenAsStored)
{
    TThinDataSet data;
    // An entry gives a field's name, type number and size. As the rows below show, 9 holds a date,
    // 10 a time and 11 a date-time.
    data.FastFields = {QStringLiteral("DAY,9,0"), QStringLiteral("AT,10,0"), QStringLiteral("STAMP,11,0")};
    data.Open();
    // Seconds are cut, not rounded: 14:05:59.999 is written "14:05". A date-time exactly at
    // midnight is written as a date alone, but one millisecond later it gets its "00:00". Years
    // take two digits, so year 1 is "01", and a null is a single blank.
    const struct {
        QVariant day, at, stamp;
        const char* tab;
    } rows[] = {
        {QDate(2011, 3, 31), QTime(14, 5, 59, 999), QDateTime(QDate(2026, 3, 8), QTime(2, 30)), "03/31/11\t14:05\t03/08/26 02:30"},
        {QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(2011, 3, 31), QTime(0, 0, 0, 1)), "01/01/01\t00:00\t03/31/11 00:00"},
        {QDate(1999, 12, 31), QTime(23, 59), QDateTime(QDate(2011, 3, 31), QTime(0, 0)), "12/31/99\t23:59\t03/31/11"},
        {QVariant(), QVariant(), QVariant(), " \t \t "},
    };
    for (const auto& r : rows) data.AppendRecord({r.day, r.at, r.stamp});
    std::vector<TExportColumn> columns;
    // The columns point at the data set's own fields, so a line is built from whatever record is
    // current. That is why First comes before the loop and Next at its end.
    for (TField* f : data.Fields())
        columns.push_back({f, int(columns.size()), true, false, TExportLayout::DisplayWidth(f)});
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/Edmonton");
    // The guard puts the zone back even when a check ends the test early, and removes the variable
    // again if it was not set before. Otherwise later tests would run on Edmonton time.
    const auto restore = qScopeGuard([&zone] { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); });
    TExportLayout tab, fixed;
    fixed.Fixed = true;
    data.First();
    for (const auto& r : rows) {
        QByteArray line;
        tab.AppendRecord(line, columns, 3);
        EXPECT_EQ(QByteArray(r.tab) + "\r\n", line);
        // Fixed width: each value in its display width + 1 (date 10, time 10, date-time 18).
        line.clear();
        fixed.AppendRecord(line, columns, 3);
        // The expected fixed line is made from the delimited one. Trimming turns the null's blank
        // into nothing, and padding with truncation then gives 11, 11 and 19 characters, so
        // "03/31/11" is followed by three blanks in the date column.
        const QList<QByteArray> cells = QByteArray(r.tab).split('\t');
        QByteArray expected;
        for (int c = 0; c < 3; ++c) expected += cells[c].trimmed().leftJustified(c == 2 ? 19 : 11, ' ', true);
        EXPECT_EQ(expected + "\r\n", line);
        data.Next();
    }
}

TEST(OutputFileWriter, FileHoldsExactlyItsTextAndReplacesTheOldOneOnlyWhenClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    TOutputFileWriter w;
    w.OutputFileName = path;
    w.MyOpenFile(path);
    w.MyCloseFile();
    // Opening and closing without a write leaves an existing file of zero bytes, which ReadAll
    // tells apart from a missing one.
    EXPECT_EQ(QByteArray(), ReadAll(path));

    w.MyOpenFile(path);
    w.MyWrite(QStringLiteral("A"));
    // An empty string adds no bytes, and MyWriteLn without a text adds just the line end, so the
    // three calls together make "A\r\n".
    w.MyWrite(QString());
    w.MyWriteLn();
    w.MyCloseFile();
    EXPECT_EQ(QByteArray("A\r\n"), ReadAll(path));

    // A discarded file leaves the earlier one as it was, and no part file.
    w.MyOpenFile(path);
    w.MyWriteLn(QStringLiteral("NEW"));
    w.DiscardFile();
    EXPECT_EQ(QByteArray("A\r\n"), ReadAll(path));
    // Listing the whole folder shows that the discarded text did not stay behind under some other
    // name.
    EXPECT_EQ(QStringList{QStringLiteral("out.txt")}, QDir(dir.path()).entryList(QDir::Files));

    // Larger than any buffer: 12 MB written in pieces arrive whole.
    w.MyOpenFile(path);
    const QString line(999, QLatin1Char('x'));
    for (int i = 0; i < 12000; ++i) w.MyWriteLn(line);
    w.MyCloseFile();
    // A line is 999 characters plus CR and LF, so 12000 lines make 12012000 bytes. The size proves
    // that nothing was lost or doubled where one buffer ended and the next began.
    EXPECT_EQ(12000LL * 1001, QFileInfo(path).size());
}

TEST(OutputFileWriter, AFileThatCannotBeCreatedIsReportedWithItsReason)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A missing folder and a plain file used as a folder fail for different reasons. Both must
    // raise EOutputFileError with the path on the first line and a reason after the first CR, and
    // leave the writer closed.
    for (const QString& path : {dir.filePath(QStringLiteral("gone/out.txt")), dir.filePath(QStringLiteral("plain/out.txt"))}) {
        TOutputFileWriter w;
        w.OutputFileName = path;
        try {
            w.MyOpenFile(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const EOutputFileError& e) {
            const QString message = QString::fromStdString(e.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create file ") + path)) << message.toStdString();
            EXPECT_GT(message.section(QLatin1Char('\r'), 1).size(), 3) << "no reason: " << message.toStdString();
        }
        EXPECT_FALSE(w.IsOpen());
    }
}

TEST(OutputFileWriter, AWriteFailingMidFileLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("OLD");
    }
    // The size limit is set in a child process because it lowers the hard limit too, which an
    // ordinary process cannot raise again. In the test program itself it would hit all later
    // tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit makes the write fail with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        TOutputFileWriter w;
        w.OutputFileName = path;
        // The exit code is all the parent learns: 3 means no error was raised, 4 an error with
        // another text, and 0 the expected "Cannot write file". The close is inside the try
        // because buffered bytes may reach the disk only then.
        int code = 3;
        try {
            w.MyOpenFile(path);
            const QString line(99, QLatin1Char('y'));
            // 100000 lines of 101 bytes are about 10 MB against a limit of 1 MB (1 << 20), so the
            // failure comes well before the end.
            for (int i = 0; i < 100000; ++i) w.MyWriteLn(line);
            w.MyCloseFile();
        } catch (const EOutputFileError& e) {
            code = QString::fromStdString(e.what()).startsWith(QStringLiteral("Cannot write file ")) ? 0 : 4;
        }
        // _exit ends the child at once, without the exit handlers and buffered output inherited
        // from the test program, which would otherwise run or appear twice.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(QByteArray("OLD"), ReadAll(path));
    EXPECT_EQ(QStringList{QStringLiteral("big.txt")}, QDir(dir.path()).entryList(QDir::Files));
}

// The long run only (QVN_LONG_TESTS=1): a 300 MB file written and read back whole.
TEST(OutputFileWriter, ThreeHundredMegabytesArriveWhole)
{
    if (qEnvironmentVariable("QVN_LONG_TESTS") != QLatin1String("1")) GTEST_SKIP() << "long run only";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    TOutputFileWriter w;
    w.OutputFileName = path;
    w.MyOpenFile(path);
    const int lines = 300 * 1000;
    // The line number is padded with zeros to 998 characters, which makes 1000 bytes with CR and
    // LF. Line i therefore starts at byte 1000 * i, so the reading loop can take blocks of 1000
    // and name the first line that is lost, doubled or out of place.
    for (int i = 0; i < lines; ++i) w.MyWriteLn(QStringLiteral("%1").arg(i, 998, 10, QLatin1Char('0')));
    w.MyCloseFile();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_EQ(qint64(lines) * 1000, f.size());
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = f.read(1000);
        ASSERT_EQ(QByteArray::number(i).rightJustified(998, '0') + "\r\n", line) << "line " << i;
    }
}

// ---------------------------------------------------------------------------------------
// The engine on the menu

/// The program's own statement that puts a ticket on the run's lock list: a low user may
/// take only his own connection's locks off it, so the test's locks are made as his.
QString LockTicketText(int ticket)
{
    return StatementText(QStringLiteral("Update_OR"), {}, {{QStringLiteral("TICKET_UNIQUENUM"), ticket}});
}

class TextFileTest : public ExportsFixture {
protected:
    // The base fixture is set up first, so the hooks placed here stand over whatever it installed.
    // The clock's 2011-03-31 14:05:09 turns up later in file names and titles, for instance as
    // "140509" or "02:05:09 PM".
    void SetUp() override
    {
        ExportsFixture::SetUp();
        TextExportClock() = [] { return QDateTime(QDate(2011, 3, 31), QTime(14, 5, 9)); };
        TextSaveDialog() = [this](const TTextSaveRequest& r) {
            TextAsked << r;
            // Answers are used up from the front. Once the list is empty the dialog answers with
            // an empty name, which means Cancel, so a test that expects one question can't have a
            // second one answered by accident.
            return TextAnswers.isEmpty() ? QString() : TextAnswers.takeFirst();
        };
        OpenListedFile() = [this](const QString& f) { Opened << f; };
    }
    // The hooks hold this fixture or locals of a finished test, so they are cleared before the
    // base fixture is taken down and can't be called afterwards.
    void TearDown() override
    {
        ColumnsChooserHook() = nullptr;
        TextSaveDialog() = nullptr;
        ExportsFixture::TearDown();
    }

    /// The layout fixture: a null of each type, a negative float, a date-time at midnight
    /// and one with a time, "!" at both ends, a text longer than its export width, an integer.
    void MakeFixture(const QString& name)
    {
        Data.Name = name;
        Data.FastFields = {QStringLiteral("NAME,1,8"),  QStringLiteral("COUNT,3,0"),  QStringLiteral("AMOUNT,6,0"),
                           QStringLiteral("DAY,9,0"),   QStringLiteral("STAMP,11,0"), QStringLiteral("NOTE,1,12")};
        Data.Open();
        Data.AppendRecord({QStringLiteral("!BAR!ITE!"), 42, -1.5, QDate(2011, 3, 31), QDateTime(QDate(2011, 3, 31), QTime(0, 0)),
                           QStringLiteral("ABCDEFGHIJ")});
        Data.AppendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        Data.AppendRecord({QStringLiteral("A|B\tC\r\nD"), -7, 1234567.891, QDate(2011, 3, 1),
                           QDateTime(QDate(2011, 3, 31), QTime(14, 5)), QStringLiteral("\u00e9\u20ac\u03a9")});
    }

    /// Writes the fixture through the engine as a run of the kind would, into file.
    QByteArray Export(const QString& file, bool fixed, bool navision, bool ax, bool delimitedOnly = false,
                      bool allTickets = false)
    {
        // The layout choice comes from the user's stored setting and not from a flag on the
        // engine, so it is written before the run begins.
        WriteRegistryString(QStringLiteral("FixedLengthExport"), fixed ? QStringLiteral("T") : QStringLiteral("F"));
        TTextFileExport& e = TTextFileExport::Of(&Menu());
        // The run's kind flags are set after BeginRun, in the same order as in the tests that
        // drive the engine directly.
        e.BeginRun(false);
        e.NavisionExportRun = navision;
        e.AxExportRun = ax;
        e.DelimitedOnly = delimitedOnly;
        e.AllTicketsRun = allTickets;
        e.NavisionTicketKind = e.AxTicketKind = QStringLiteral("DT");
        e.ExportTimeStamp = TextExportClock()();
        e.ReportStartDate = QDate(2011, 3, 1);
        e.ReportEndDate = QDate(2011, 3, 31);
        // Stands for the user at the column chooser, who accepts the columns as shown and clicks
        // "Export File" straight away. DoExportColumns can thus finish the file before it returns.
        ColumnsChooserHook() = [&e] { e.BtDoExportFileClick(); };
        const QString path = Dir.filePath(file);
        EXPECT_TRUE(e.OpenOutput(path));
        e.ExportDataSet = &Data;
        e.ExportDataSetName = Data.Name;
        e.DoExportColumns();
        // The engine belongs to the menu and is shared by all runs on it. A flag left on would
        // give the next case the wrong layout.
        e.NavisionExportRun = e.AxExportRun = e.DelimitedOnly = e.AllTicketsRun = false;
        return ReadAll(path);
    }

    // The engine keeps a pointer to this set in ExportDataSet after a run, so it is a member and
    // not a local of the helper that fills it.
    TThinDataSet Data;
    QList<TTextSaveRequest> TextAsked;
    QStringList TextAnswers;
};

TEST_F(TextFileTest, LayoutsWriteTheGoldenFilesBytes)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    MakeFixture(QStringLiteral("ThinFixture"));
    // NOTE exported shorter than its column; the accounting files always write it whole.
    WriteRegistryString(QStringLiteral("Reports_ThinFixture_NOTE_W"), QStringLiteral("5"));
    // The fixed flag is the user's setting, and delimitedOnly overrides it: "navision_bar.txt" is
    // expected both with fixed off and with fixed on plus delimitedOnly. Rows that leave out
    // allTickets get false. The seven cases write f1.txt to f7.txt, which is why f7.txt is looked
    // for below.
    const struct {
        const char* golden;
        bool fixed, navision, ax, delimitedOnly, allTickets;
    } cases[] = {
        {"monthly_fixed.txt", true, false, false, false},  {"monthly_tab.txt", false, false, false, false},
        {"navision_fixed.txt", true, true, false, false},  {"navision_bar.txt", false, true, false, false},
        {"navision_bar.txt", true, true, false, true},     {"ax_bar.txt", true, false, true, true},
        // All tickets: the TAB-delimited monthly layout whatever "FixedLengthExport" says.
        {"monthly_tab.txt", true, false, false, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QByteArray got = Export(QStringLiteral("f%1.txt").arg(++n), c.fixed, c.navision, c.ax, c.delimitedOnly, c.allTickets);
        EXPECT_EQ(Golden(c.golden).toStdString(), got.toStdString()) << c.golden << " case " << n;
    }
    // Each file is listed by its quoted path, and a click on that line opens the whole path.
    const QStringList lines = LogLines();
    EXPECT_EQ(QStringLiteral("Created Report File \"") + Dir.filePath(QStringLiteral("f7.txt")) + QLatin1Char('"'),
              lines.value(lines.size() - 3));
    EXPECT_EQ(QStringLiteral("Containing 3 Records"), lines.value(lines.size() - 2));
    Menu().ExportListBox->setCurrentRow(lines.size() - 3);
    TTextFileExport::Of(&Menu()).ExportListBoxClick();
    // A click on the "Containing 3 Records" line must open nothing: Opened still holds the single
    // path from the click before.
    Menu().ExportListBox->setCurrentRow(lines.size() - 2);
    TTextFileExport::Of(&Menu()).ExportListBoxClick();
    EXPECT_EQ(QStringList{Dir.filePath(QStringLiteral("f7.txt"))}, Opened);
    // A workbook line opens its whole path, ".xlsx" included.
    Menu().ExportListBox->addItem(QStringLiteral("Created Excel file: /tmp/a.b/Stock.xlsx"));
    Menu().ExportListBox->setCurrentRow(Menu().ExportListBox->count() - 1);
    TTextFileExport::Of(&Menu()).ExportListBoxClick();
    EXPECT_EQ(QStringLiteral("/tmp/a.b/Stock.xlsx"), Opened.value(1));
    // The next main button starts from a clean tab: the list of files does not stay over it.
    ASSERT_TRUE(Menu().ExportListBox->isVisibleTo(&Menu()));
    // isVisibleTo asks whether the list would show if the menu did, so the check holds whether or
    // not the test's window is on screen.
    Menu().ResetView();
    EXPECT_FALSE(Menu().ExportListBox->isVisibleTo(&Menu()));
}

TEST_F(TextFileTest, ExportListLinesKeepThePlainDelegatesSizes)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // Called for its effect on the menu: the delegate it gives the list is the one compared with
    // the plain one below.
    TTextFileExport::Of(&Menu());
    QListWidget* list = Menu().ExportListBox;
    list->clear();
    list->addItems({QString(), QStringLiteral("Export complete."),
                    QStringLiteral("Created Report File \"/tmp/some folder/NISKU WAREHOUSE 2024-01-01 to 2026-12-31.txt\""),
                    QStringLiteral("\u00e9\u20ac\u03a9 and a\ttab"), QStringLiteral("Export complete.")});
    QFont bold = list->font();
    bold.setBold(true);
    // A font is sized either in points or in pixels, and the unit not in use reads as -1. Doubling
    // the one in use makes the last line larger on any platform font.
    if (bold.pointSize() > 0)
        bold.setPointSize(bold.pointSize() * 2);
    else
        bold.setPixelSize(bold.pixelSize() * 2);
    list->item(4)->setFont(bold);  // the same text as line 1, larger
    QStyledItemDelegate plain;
    // Asks a delegate for the size of each line with the same option a view would pass, so both
    // delegates get identical input.
    const auto sizes = [&](QAbstractItemDelegate* d) {
        QList<QSize> out;
        QStyleOptionViewItem o;
        o.initFrom(list);
        o.font = list->font();
        o.widget = list;
        for (int r = 0; r < list->count(); ++r) out << d->sizeHint(o, list->model()->index(r, 0));
        return out;
    };
    // Asked twice (the second time from what was kept), and again after the list's font
    // changed: always the plain delegate's sizes.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2) list->setFont(bold);
        const QList<QSize> expected = sizes(&plain);
        EXPECT_EQ(expected, sizes(list->itemDelegate())) << pass;
        if (pass < 2) EXPECT_NE(expected[1], expected[4]);
    }
}

TEST_F(TextFileTest, OneColumnFileHasNoHeaderAndShowsNoChooser)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Data.Name = QStringLiteral("ThinRigExport");
    Data.FastFields = {QStringLiteral("DATA,1,255")};
    Data.Open();
    Data.AppendRecord({QStringLiteral("RIG 7 LSD 01-02-003-04W5 NORTH")});
    Data.AppendRecord({QStringLiteral("!X!Y!")});
    // The hook still clicks "Export File" if it is called, so a chooser shown by mistake makes the
    // check on asked fail and does not leave the run waiting.
    bool asked = false;
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    e.BeginRun(false);
    ColumnsChooserHook() = [&] { asked = true; e.BtDoExportFileClick(); };
    const QString path = Dir.filePath(QStringLiteral("rig.txt"));
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    EXPECT_FALSE(asked);
    EXPECT_EQ(Golden("rig.txt"), ReadAll(path));
}

TEST_F(TextFileTest, ChosenColumnsAndWidthsAreKeptAndBadWidthsWriteTheFullColumn)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    MakeFixture(QStringLiteral("ThinWidths"));
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    // The last column unticked: a data line then ends with the delimiter, the header without it.
    e.BeginRun(false);
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    // Plays the user in the chooser: finds a column's row by name, changes it and posts it, then
    // clicks "Export File". NOTE is unticked and NAME gets a width of 3. A failed ASSERT leaves
    // just this hook, without the click, so no file is finished.
    ColumnsChooserHook() = [&e] {
        EXPECT_TRUE(e.Menu()->Tab_Columns->TabVisible());
        TThinDataSet& c = e.ThinDBExportColumns;
        ASSERT_TRUE(c.Locate(QStringLiteral("COLUMN_NAME"), QStringLiteral("NOTE"), {}));
        c.Edit();
        c.FieldByName(QStringLiteral("EXPORT"))->SetAsString(QStringLiteral("F"));
        c.Post();
        ASSERT_TRUE(c.Locate(QStringLiteral("COLUMN_NAME"), QStringLiteral("NAME"), {}));
        c.Edit();
        c.FieldByName(QStringLiteral("EXPORT_WIDTH"))->SetAsInteger(3);
        c.Post();
        e.BtDoExportFileClick();
    };
    const QString path = Dir.filePath(QStringLiteral("cols.txt"));
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    // Exclamation marks at the ends go before the width is applied: "!BAR!ITE!" gives "BAR", where
    // cutting first would have given "BA". The TAB inside the third name lies past the cut,
    // leaving "A|B". Numbers keep their nine-place form, -1.5 as "   -1.500", and nulls are
    // blanks.
    EXPECT_EQ(QByteArray("NAME\tCOUNT\tAMOUNT\tDAY\tSTAMP\t\r\n"
                         "BAR\t42\t   -1.500\t03/31/11\t03/31/11\t\r\n"
                         " \t \t \t \t \t\r\n"
                         "A|B\t-7\t1234567.891\t03/01/11\t03/31/11 14:05\t\r\n"),
              ReadAll(path));
    // The choice is remembered per data set and column: "T" or "F" under the column's name, the
    // width under the same name with "_W".
    EXPECT_EQ(QStringLiteral("F"), ReadRegistryString(QStringLiteral("Reports_ThinWidths_NOTE")));
    EXPECT_EQ(QStringLiteral("3"), ReadRegistryString(QStringLiteral("Reports_ThinWidths_NAME_W")));

    // A stored width out of range or not a number writes the full column width.
    for (const char* stored : {"0", "-5", "9999", "abc"}) {
        WriteRegistryString(QStringLiteral("Reports_ThinWidths_NAME_W"), QLatin1String(stored));
        e.BeginRun(false);
        ColumnsChooserHook() = [&e] { e.BtDoExportFileClick(); };
        ASSERT_TRUE(e.OpenOutput(path));
        e.DoExportColumns();
        // With the width of 8 back, the name reads "BAR!ITE": the marks at the ends are gone, the
        // inner one stays. The bad stored value is also replaced by 8, so it does not come back in
        // the next run.
        EXPECT_TRUE(ReadAll(path).contains("\r\nBAR!ITE\t42\t")) << stored;
        EXPECT_EQ(QStringLiteral("8"), ReadRegistryString(QStringLiteral("Reports_ThinWidths_NAME_W"))) << stored;
    }
}

TEST_F(TextFileTest, UnsupportedTypeAndAbortLeaveNoFileAndNoLockedTickets)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    const QString path = Dir.filePath(QStringLiteral("memo.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // An earlier file with known content stands at the target. Both runs below must leave it
        // as it is, which shows that the new text does not go over the old file before the run is
        // complete.
        old.write("EARLIER");
    }
    Data.Name = QStringLiteral("ThinMemo");
    Data.FastFields = {QStringLiteral("TICKET_ID,1,12"), QStringLiteral("NOTES,16,0")};
    Data.Open();
    Data.AppendRecord({QStringLiteral("DT-1"), QStringLiteral("long")});
    TMessageBoxRecorder boxes;
    e.BeginRun(false);
    ColumnsChooserHook() = [&e] { e.BtDoExportFileClick(); };
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    ASSERT_FALSE(boxes.Calls().empty());
    // Field type 16 has no form in a text file. The run names the column and the type to the user
    // and gives up the whole file, so no file appears with a column silently missing.
    EXPECT_EQ(QStringLiteral("NOTES Type 16 not supported"), boxes.Calls().front().Text);
    EXPECT_EQ(QByteArray("EARLIER"), ReadAll(path));
    EXPECT_FALSE(e.LastFileWritten);
    EXPECT_FALSE(LogLines().join(QLatin1Char('\n')).contains(QStringLiteral("Created Report File")));
    // The column grid is locked while a file is written. It must be free again after a failed run
    // too, or the next export could not be set up.
    EXPECT_TRUE(e.DBExportColumns->isEnabled());

    // "Abort Report Creation" on the chooser: nothing is written, the earlier file stays.
    MakeFixture(QStringLiteral("ThinAbort"));
    e.BeginRun(false);
    ColumnsChooserHook() = [&e] { e.BtColumnsAbortClick(); };
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    EXPECT_EQ(QByteArray("EARLIER"), ReadAll(path));
    // The writer is shared by all exports, so an aborted run has to close it. The folder listing
    // that follows shows no half-written file beside the earlier one.
    EXPECT_FALSE(OutputFileWriter().IsOpen());
    EXPECT_EQ(QStringList{QStringLiteral("memo.txt")}, QDir(Dir.path()).entryList(QDir::Files));
}

// Shown again after a form that hid it, the menu starts without the last file's list and
// its bar: a bar left alone under the grids is an empty stray bar.
TEST_F(TextFileTest, ShowingTheMenuAgainPutsAwayTheFilesListAndItsBar)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    TTextFileExport::Of(&m);
    auto* bar = m.findChild<QProgressBar*>(QStringLiteral("ExportListBar"));
    ASSERT_TRUE(bar);
    // As a file run leaves them.
    bar->show();
    m.ExportListBox->show();
    // Lets the first show finish, so what is seen hidden afterwards was put away by the hide and
    // second show and not by an event still waiting.
    QCoreApplication::processEvents();
    m.hide();
    m.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.ExportListBox->isHidden());
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(TextFileTest, ClosingTheMenuMidFileAbortsIt)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Data.Name = QStringLiteral("ThinMany");
    Data.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("NAME,1,20")};
    Data.Open();
    for (int i = 0; i < 3000; ++i) Data.AppendRecord({i, QStringLiteral("ROW")});
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    // Events at every record: the click lands mid-file however fast the file is written.
    e.EventsInterval = 0;
    e.BeginRun(true);
    // Ticket 1 goes on the lock list by hand. It is among the records 0 to 2999 of the run, so the
    // abort must take it off again, as the count at the end checks.
    ExecSQLAndCommit(LockTicketText(1));
    TMessageBoxRecorder boxes;
    const QString path = Dir.filePath(QStringLiteral("many.txt"));
    // The close click lands while the records are written; a second "Export File" click then does nothing.
    int clicks = 0;
    ColumnsChooserHook() = [&] {
        // A zero timer fires the next time events are handled. With EventsInterval at 0 that
        // happens inside the record loop, after the click below has started the file, so Close
        // really arrives in the middle of it.
        QTimer::singleShot(0, &Menu(), [&] {
            ++clicks;
            // The file is already being written, so this second click must not start another
            // export inside the first. It comes before Close, while the run is still going on.
            e.BtDoExportFileClick();
            Menu().BtCloseClick();
        });
        e.BtDoExportFileClick();
    };
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QStringList(), QDir(Dir.path()).entryList(QDir::Files));
    bool told = false;
    // Other messages may come as well, so the abort text is looked for among all of them and not
    // at a fixed place.
    for (const auto& c : boxes.Calls()) told |= c.Text == QStringLiteral("Aborted Export to File ") + path;
    EXPECT_TRUE(told);
    TThinClientDataSet count;
    count.SetThinClientSocket(Socket.get());
    // The lock list is read over the user's own connection, the one the lock was made on.
    count.SetSQLText(QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER)  NOTICKETS FROM PROCESS_LOCKED_TICKETS"));
    ASSERT_TRUE(ThinOpen(&count, {}));
    EXPECT_EQ(0, count.FieldByName(QStringLiteral("NOTICKETS"))->AsInteger());
}

TEST_F(TextFileTest, ClosingTheMenuWindowMidFileAbortsItToo)
{
    // The window's own close, not the Close button: the half-written file goes all the same.
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Data.Name = QStringLiteral("ThinMany");
    Data.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("NAME,1,20")};
    Data.Open();
    for (int i = 0; i < 3000; ++i) Data.AppendRecord({i, QStringLiteral("ROW")});
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    e.EventsInterval = 0;
    e.BeginRun(true);
    TMessageBoxRecorder boxes;
    const QString path = Dir.filePath(QStringLiteral("many.txt"));
    bool closed = false;
    ColumnsChooserHook() = [&] {
        // close() returns true when the window accepts it, so the running file does not keep the
        // window open. It is given up instead, with the same message as after the Close button.
        QTimer::singleShot(0, &Menu(), [&] { closed = Menu().close(); });
        e.BtDoExportFileClick();
    };
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(e.LastFileWritten);
    // The shared writer's flag must fall after an abort as well, since it outlives this run and
    // tells the rest of the program that a file is being written.
    EXPECT_FALSE(OutputFileWriter().ExportInProgress);
    EXPECT_EQ(QStringList(), QDir(Dir.path()).entryList(QDir::Files));
    bool told = false;
    for (const auto& c : boxes.Calls()) told |= c.Text == QStringLiteral("Aborted Export to File ") + path;
    EXPECT_TRUE(told);
}

// ---------------------------------------------------------------------------------------
// The menu's exports on the demo database

namespace {

// A query that cannot be opened gives -1, so a failure doesn't pass for a count of 0. The socket
// decides whose rights apply: the user's own connection or the owner's.
int Count(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet q;
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    return ThinOpen(&q, {}) ? q.Fields()[0]->AsInteger() : -1;
}

// Splits at LF and leaves the CR on each line, which is why callers chop one character. The empty
// piece after the last line end is dropped, so the number of lines is that of the file.
QList<QByteArray> Lines(const QByteArray& file)
{
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

// A run whose file is not written takes its tickets off the lock list, however many it
// held (a key list holds at most 500), and leaves the others' locks alone.
TEST_F(TextFileTest, AnUnwrittenRunsTicketsLeaveTheLockListWhateverTheirNumber)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    e.BeginRun(true);
    // The keys sit on both sides of the 500 limit: 500 and 501, 1000 and 1001, and 1201 in a third
    // part. A group left out, or an edge missed by one, would leave a lock behind. 999999 is not
    // in the run's data and must stay.
    for (int key : {1, 500, 501, 1000, 1001, 1201, 999999})
        ExecSQLAndCommit(LockTicketText(key));
    Data.Name = QStringLiteral("ThinRun");
    Data.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("NAME,1,20")};
    Data.Open();
    // Two rounds give each ticket two lines, as a ticket with several products has, so repeated
    // keys must do no harm. The record added after them has a null ticket, which must not upset
    // the key lists.
    for (int round = 0; round < 2; ++round)
        for (int key = 1; key <= 1201; ++key) Data.AppendRecord({key, QStringLiteral("ROW")});
    Data.AppendRecord({QVariant(), QStringLiteral("NO TICKET")});
    e.ForgetTickets(Data);
    EXPECT_EQ(1, Count(Socket.get(), StatementText(QStringLiteral("ThinCount_Process_Locked_Tickets"))));
    // The one left is 999999: a run of that ticket alone takes the list to empty.
    Data.Close();
    Data.Open();
    Data.AppendRecord({999999, QStringLiteral("ROW")});
    e.ForgetTickets(Data);
    EXPECT_EQ(0, Count(Socket.get(), StatementText(QStringLiteral("ThinCount_Process_Locked_Tickets"))));
}

TEST_F(TextFileTest, MonthlyFileFromTheMenuAndTheLockQuestion)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    // The server checks the lock right too: the owner gives it to the clerk for this test.
    const int user = QVN_Login().UserUniqueNum;
    // Notes whether the clerk already had the right, as the change is made in the shared demo
    // database. The guard below writes the same "T" or "F" back even when an ASSERT ends the test
    // early.
    const int hadIt = Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USER_UNIQUENUM = %1 "
                                                          "AND IS_CANFREEZETICKETS = 'T'").arg(user));
    AsOwner(QStringLiteral("UPDATE USERS SET IS_CANFREEZETICKETS = 'T' WHERE USER_UNIQUENUM = %1").arg(user));
    const auto restore = qScopeGuard([&] {
        AsOwner(QStringLiteral("UPDATE USERS SET IS_CANFREEZETICKETS = '%1' WHERE USER_UNIQUENUM = %2")
                    .arg(hadIt == 1 ? "T" : "F")
                    .arg(user));
    });
    // The session holds its own copy of the right, read at login, so it is set here besides the
    // owner's update in the table.
    QVN_Login().WarehouseOptionFlags.CanLockProcessedTickets = true;
    Menu().ReportStartDate = QDate(2024, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    bool chooserShown = false;
    // With QVN_SHOT_DIR set, pictures of the chooser and of the finished list are saved there.
    // Without it the run is the same and saves none.
    const QString shots = qEnvironmentVariable("QVN_SHOT_DIR");
    ColumnsChooserHook() = [&] {
        chooserShown = Menu().PageControl->ActivePage() == Menu().Tab_Columns;
        if (!shots.isEmpty()) {
            QCoreApplication::processEvents();
            Menu().grab().save(shots + QStringLiteral("/text_export_columns.png"));
        }
        e.BtDoExportFileClick();
    };
    // "No" has to come first: both passes export the same period, and the tickets locked after
    // "Yes" would spoil the check that "No" locks none.
    for (const char* answer : {"No", "Yes"}) {
        const QString path = Dir.filePath(QStringLiteral("Monthly-%1.txt").arg(QLatin1String(answer)));
        TextAnswers = {path};
        TMessageBoxRecorder boxes{QString::fromLatin1(answer)};
        // Locked tickets are counted before the run so that the "Yes" pass can show that exactly
        // this file's tickets were added and no others in the database.
        const int before = Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE PROCESS_LOCK = 'T'"));
        ASSERT_TRUE(HasMenuExport(QStringLiteral("BtMonthlyProductReportOfAllProductsToFileClick")));
        Menu().RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProductsToFile"),
                               Menu().findChild<QObject*>(QStringLiteral("BtMonthlyProductReportOfAllProductsToFile")));
        EXPECT_TRUE(chooserShown);
        ASSERT_EQ(1, TextAsked.size());
        EXPECT_EQ(QStringLiteral("Monthly2026-12-31"), TextAsked.first().FileName);
        EXPECT_EQ(QStringLiteral("NORTHERN MUD LTD Report from 01/01/24 to 12/31/26"), TextAsked.first().Title);
        TextAsked.clear();
        const QList<QByteArray> lines = Lines(ReadAll(path));
        ASSERT_GT(lines.size(), 1) << answer;
        // The first 56 of the 62 columns, by name; a data line ends with a TAB (its last field unwritten).
        const QList<QByteArray> header = lines.first().chopped(1).split('\t');
        // 56 columns give 57 pieces, since the TAB at the line's end leaves an empty last one once
        // the CR is chopped.
        ASSERT_EQ(57, header.size());
        EXPECT_EQ(QByteArray("ACCOUNTID"), header[0]);
        EXPECT_EQ(QByteArray("ADJUSTMENT"), header[55]);
        QSet<int> tickets;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines[i].chopped(1).split('\t');
            ASSERT_EQ(57, cells.size()) << lines[i].toStdString();
            // The second column is the ticket's key. A set is used because a ticket fills one line
            // per product, while the question to the user counts tickets, not lines.
            tickets.insert(cells[1].toInt());
        }
        const QStringList log = LogLines();
        EXPECT_TRUE(log.contains(QStringLiteral("Containing %1 Records").arg(lines.size() - 1))) << log.join('|').toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Export complete.")));
        QString question;
        for (const auto& c : boxes.Calls())
            if (c.Text.startsWith(QStringLiteral("Do you want to Mark"))) question = c.Text;
        EXPECT_EQ(QStringLiteral("Do you want to Mark the Exported %1 Tickets as processed and prevent any further changes "
                                 "to these tickets, like Voiding, Date Changes and more")
                      .arg(tickets.size()),
                  question);
        if (!shots.isEmpty()) {
            QCoreApplication::processEvents();
            Menu().grab().save(shots + QStringLiteral("/text_export_list.png"));
        }
        QStringList keys;
        // The keys found in the file go into the query below, so the locks are checked against
        // what was written and not against what the run meant to write. The check above for more
        // than one line keeps this list from being empty.
        for (int t : tickets) keys << QString::number(t);
        const int locked = Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE PROCESS_LOCK = 'T'"));
        const int lockedOfFile = Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE PROCESS_LOCK = 'T' "
                                                                    "AND TICKET_UNIQUENUM IN (") + keys.join(',') + ')');
        if (QLatin1String(answer) == QLatin1String("No")) {
            EXPECT_EQ(0, lockedOfFile);
        } else {
            EXPECT_EQ(tickets.size(), lockedOfFile);
            EXPECT_EQ(before + tickets.size(), locked);
        }
    }
}

TEST_F(TextFileTest, CancelledOrUnwritableFilesEndWithoutCompletionOrLock)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    QVN_Login().WarehouseOptionFlags.CanLockProcessedTickets = true;
    Menu().ReportStartDate = QDate(2024, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    ColumnsChooserHook() = [this] { TTextFileExport::Of(&Menu()).BtDoExportFileClick(); };
    const QString unwritable = Dir.filePath(QStringLiteral("gone/Monthly.txt"));
    // A cancelled dialog and a path that cannot be created must both end quietly: no "Export
    // complete.", no lock question, nothing on the lock list. Boxes are answered "Yes", so a
    // question asked by mistake would lock tickets and show up in the last count as well.
    for (const QString& answer : {QString(), unwritable}) {
        TextAnswers = {answer};
        TMessageBoxRecorder boxes(QStringLiteral("Yes"));
        Menu().RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProductsToFile"), nullptr);
        for (const auto& c : boxes.Calls()) EXPECT_FALSE(c.Text.startsWith(QStringLiteral("Do you want"))) << c.Text.toStdString();
        EXPECT_FALSE(LogLines().contains(QStringLiteral("Export complete.")));
        if (!answer.isEmpty()) {
            ASSERT_FALSE(boxes.Calls().empty());
            EXPECT_TRUE(boxes.Calls().front().Text.startsWith(QStringLiteral("Cannot create file ") + unwritable));
        }
        EXPECT_EQ(0, Count(Socket.get(), StatementText(QStringLiteral("ThinCount_Process_Locked_Tickets"))));
        EXPECT_EQ(0, Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE PROCESS_LOCK = 'T'")));
    }
}

TEST_F(TextFileTest, AccountingRunsWriteOneFilePerKindIntoOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // The demo keeps one ledger of each kind.
    EXPECT_EQ(1, Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM MUDCOMPANIES WHERE NAVISION_TYPE = 'T'")));
    EXPECT_EQ(1, Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM MUDCOMPANIES WHERE AX_TYPE = 'T'")));
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    Menu().ReportStartDate = QDate(2024, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    TQVN_Session& s = QVN_Login();
    // One row per accounting system: the button, the closing log line, the first line of the
    // delivery ticket file and the start of the header. The clock supplies 03/31/2011 02:05:09 PM
    // in both titles.
    const struct {
        bool navision;
        const char* button;
        const char* done;
        QByteArray firstTitle, header;
    } runs[] = {
        {true, "BTNavisionExport", "Navision Export complete.", "Delivery Ticket 03/31/2011 02:05:09 PM",
         "ticket_uniquenum|warehouse_uniquenum|warehouse_name|"},
        {false, "BTAxExport", "Ax Export complete.",
         "Delivery Tickets exported on 03/31/2011 02:05:09 PM for Period from 01/01/2024 to 12/31/2026",
         "export_ticket_id|ticket_uniquenum|warehouse_uniquenum|"},
    };
    for (const auto& run : runs) {
        // The session flags choose the accounting system, so exactly one is on in each pass. They
        // are cleared at the end because the session is shared.
        s.NavisionExport = run.navision;
        s.AxExport = !run.navision;
        const QString folder = Dir.filePath(QLatin1String(run.button));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The dialog is answered once, for the first file. The files of the other ticket kinds go
        // into the same folder under names the program makes itself, so each pass has a folder of
        // its own to list.
        TextAnswers = {folder + QStringLiteral("/first.txt")};
        TMessageBoxRecorder boxes;
        Menu().RunReportButton(QLatin1String(run.button), Menu().findChild<QObject*>(QLatin1String(run.button)));
        ASSERT_EQ(1, TextAsked.size()) << run.button;
        TextAsked.clear();
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& f : files) {
            // The name joins the report's end date 20261231, the clock's time 140509 and the
            // ticket kind, as in "Nav20261231140509CT.txt". The other system's names carry the
            // period in place of the time.
            if (run.navision && f != QLatin1String("first.txt"))
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^Nav20261231140509(CT|MR|SR)\\.txt$")).match(f).hasMatch()) << f.toStdString();
            if (!run.navision && f != QLatin1String("first.txt"))
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^(CT|MR|SR|ST)S\\.2024-01-01\\.2026-12-31\\.txt$")).match(f).hasMatch())
                    << f.toStdString();
            const QList<QByteArray> lines = Lines(ReadAll(QDir(folder).filePath(f)));
            // At least three lines: a title, the column names and one ticket line. A kind without
            // tickets must therefore leave no file at all, not one with just headers.
            ASSERT_GE(lines.size(), 3) << f.toStdString();
            EXPECT_TRUE(lines[1].startsWith(run.header))
                << lines[1].toStdString();
            // Every column is written, "|" after each name, none after a line's last value.
            const int columns = int(lines[1].count('|'));
            for (qsizetype i = 2; i < lines.size(); ++i) EXPECT_EQ(columns - 1, lines[i].count('|')) << f.toStdString();
        }
        EXPECT_EQ(run.firstTitle, Lines(ReadAll(folder + QStringLiteral("/first.txt"))).value(0).chopped(1));
        EXPECT_TRUE(LogLines().contains(QLatin1String(run.done)));
    }
    s.NavisionExport = s.AxExport = false;
}

TEST_F(TextFileTest, ReportFilesCarryTheirNamesAndColumns)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    Menu().ReportStartDate = QDate(2024, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    ColumnsChooserHook() = [this] { TTextFileExport::Of(&Menu()).BtDoExportFileClick(); };
    // One voided ticket for the void file.
    AsOwner(QStringLiteral("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = (SELECT FIRST 1 TICKET_UNIQUENUM FROM "
                           "TICKETS WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 AND POSTED = 'T' ORDER BY "
                           "TICKET_UNIQUENUM DESC)"));
    // The inventory and warehouse files are named after the fixed clock's day, 2011-03-31, because
    // they show stock as it stands. The void file covers a period and takes the report's end date,
    // 2026-12-31.
    const struct {
        const char* button;
        QString name;
        QByteArray header;
    } cases[] = {
        {"BtInventoryReconciliationToFile", QStringLiteral("MudInventory.NM.NOR 2011-03-31"),
         "PROD_CODE\tPROD_NAME\tUNITWEIGHT\tQTY_ALLOCATED\tQTY_ONRETURN\tQTY_ONHAND\tPROD_GROUP\tPROD_STATUS\tQTYPALLET\t"
         "DANGEROUSGOODS\tHOUSE_NAME\tMUD_NAME\t"},
        {"BtInventoryReconciliationByProdNoToFile", QStringLiteral("MudInventoryByProdNo.NM.NOR 2011-03-31"),
         "PROD_UNIQUENUM\tPROD_CODE\t"},
        {"BTVoidReportToFile", QStringLiteral("Void2026-12-31"), "TICKET_UNIQUENUM\tTICKET_TYPE\tTICKET_ID\tISSUEDATE\t"},
        {"BtInventoryReconciliationAllWarehousestoFileDetail", QStringLiteral("AllWarehouses2011-03-31"), "PROD_GROUP\tPROD_NAME\t"},
    };
    for (const auto& c : cases) {
        const QString path = Dir.filePath(QLatin1String(c.button) + QStringLiteral(".txt"));
        TextAnswers = {path};
        TMessageBoxRecorder boxes;
        Menu().RunReportButton(QLatin1String(c.button), Menu().findChild<QObject*>(QLatin1String(c.button)));
        // A missing request means the report stopped before its save dialog. The first message box
        // is then given as the reason and the loop goes on, so the other reports are still
        // checked.
        if (TextAsked.isEmpty()) {
            ADD_FAILURE() << c.button << ": " << (boxes.Calls().empty() ? std::string("no dialog") : boxes.Calls().front().Text.toStdString());
            continue;
        }
        EXPECT_EQ(c.name, TextAsked.first().FileName) << c.button;
        TextAsked.clear();
        const QList<QByteArray> lines = Lines(ReadAll(path));
        ASSERT_GE(lines.size(), 2) << c.button << ReadAll(path).toStdString() << LogLines().join("|").toStdString() << (boxes.Calls().empty() ? std::string() : boxes.Calls().front().Text.toStdString());
        EXPECT_TRUE(lines[0].startsWith(c.header)) << c.button << " " << lines[0].toStdString();
        EXPECT_TRUE(LogLines().contains(QStringLiteral("Containing %1 Records").arg(lines.size() - 1))) << c.button;
    }
}

TEST_F(TextFileTest, WellSiteCsvQuotesTextsAndDatesInTheMachinesFormats)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Data.Name = QStringLiteral("ThinWellsiteProductsToFile");
    Data.FastFields = {QStringLiteral("NAME,1,40"), QStringLiteral("COUNT,3,0"), QStringLiteral("AMOUNT,6,0"),
                       QStringLiteral("DAY,9,0"),   QStringLiteral("AT,10,0"),   QStringLiteral("STAMP,11,0")};
    Data.Open();
    // The rows hold what a CSV field can trip over: blanks at both ends, a comma, double quotes
    // inside a text, a null of each type, and a date-time at midnight beside one with a time.
    Data.AppendRecord({QStringLiteral("  BARITE 40, SACK "), 42, -1.5, QDate(2011, 3, 31), QTime(14, 5),
                       QDateTime(QDate(2011, 3, 31), QTime(0, 0))});
    Data.AppendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    Data.AppendRecord({QStringLiteral("SAY \"HI\""), -7, 1234567.891, QDate(2011, 3, 1), QTime(0, 0),
                       QDateTime(QDate(2011, 3, 31), QTime(14, 5))});
    // A German locale writes dates and decimal commas unlike the C locale, so the golden file
    // shows that the locale is really used. It is set back to the system's at the end, since the
    // setting is global.
    CsvExportLocale() = QLocale(QLocale::German, QLocale::Germany);
    TMessageBoxRecorder boxes;
    TFExcel_Site_Product_Summary_File_Export form(&Menu(), &Data);
    const QString path = Dir.filePath(QStringLiteral("site.csv"));
    ASSERT_TRUE(form.WriteCsvFile(path));
    EXPECT_EQ(Golden("wellsite.csv").toStdString(), ReadAll(path).toStdString());
    ASSERT_EQ(1u, boxes.Calls().size());
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith(QStringLiteral("Excel Sites Product Summary Exported file saved in folder ")));

    // A file that cannot be written says so and no "saved" message follows.
    TMessageBoxRecorder failed;
    // A second recorder is in place by now, so its single call shows that the failure brings one
    // message and no "saved" box after it.
    EXPECT_FALSE(form.WriteCsvFile(Dir.filePath(QStringLiteral("gone/site.csv"))));
    ASSERT_EQ(1u, failed.Calls().size());
    EXPECT_TRUE(failed.Calls()[0].Text.startsWith(QStringLiteral("Cannot create file ")));
    CsvExportLocale() = QLocale::system();
}

TEST_F(TextFileTest, WellSiteCsvFromTheMenuExportsTheCurrentSite)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Menu().ReportStartDate = QDate(2024, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    QObject* button = Menu().findChild<QObject*>(QStringLiteral("BTWellsitesProductSummaryToCSVFileExport"));
    // The first press is there to open the list of well sites, which the loop needs before it can
    // step through them.
    Menu().RunReportButton(QStringLiteral("BTWellsitesProductSummaryToCSVFileExport"), button);
    ASSERT_TRUE(Menu().ThinWellsites.Active());
    // The first site that has movements in the range.
    bool written = false;
    for (Menu().ThinWellsites.First(); !Menu().ThinWellsites.Eof() && !written; Menu().ThinWellsites.Next()) {
        const QString lsd = Menu().ThinWellsites.FieldByName(QStringLiteral("LSD"))->AsString();
        Answer = Dir.filePath(QStringLiteral("site.csv"));
        Asked.clear();
        TMessageBoxRecorder boxes;
        // The press may move the list's current row, so the place is marked before and restored
        // after it. Without this the loop could skip sites or visit one twice.
        const TBookmark here = Menu().ThinWellsites.GetBookmark();
        Menu().RunReportButton(QStringLiteral("BTWellsitesProductSummaryToCSVFileExport"), button);
        Menu().ThinWellsites.GotoBookmark(here);
        // No save dialog means the current site has no movements in the period, so the next one is
        // tried. The check after the loop makes sure that at least one site was exported.
        if (Asked.isEmpty()) continue;
        written = true;
        EXPECT_TRUE(Asked.first().FileName.startsWith(QStringLiteral("NORTHERN."))) << Asked.first().FileName.toStdString();
        EXPECT_TRUE(Asked.first().FileName.endsWith(CleanFileNamePart(lsd) + QStringLiteral(".2026-12-31.csv")))
            << Asked.first().FileName.toStdString();
        const QList<QByteArray> lines = Lines(ReadAll(Answer));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(QByteArray("\"PRODUCT_NAME\",\"PRODUCT_CODE\",\"UNIT_WEIGHT\",\"DANGEROUSGOODS\",\"LSD\",\"WELLNAME\",\"SPUD_DATE\","
                             "\"COMPLETED\",\"COMP_DATE\",\"CUST_NAME\",\"DEBIT\",\"CREDIT\",\"BALANCE\"\r"),
                  lines[0]);
        EXPECT_TRUE(LogLines().contains(QStringLiteral("Created Excel file: ") + Answer));
    }
    EXPECT_TRUE(written);
}

TEST_F(TextFileTest, TruckTicketFileEndsOnTheWarehouseReportsWithContinue)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    // The warehouse reports have a period of their own, separate from the ReportStartDate and
    // ReportEndDate used by the mud company reports.
    Menu().ReportWHStartDate = QDate(2024, 1, 1);
    Menu().ReportWHEndDate = QDate(2026, 12, 31);
    ColumnsChooserHook() = [this] { TTextFileExport::Of(&Menu()).BtDoExportFileClick(); };
    // Events run at every chance: the first ones come while the list's page is not shown.
    TTextFileExport::Of(&Menu()).EventsInterval = 0;
    const QString path = Dir.filePath(QStringLiteral("tt.txt"));
    TextAnswers = {path};
    TMessageBoxRecorder boxes;
    Menu().RunReportButton(QStringLiteral("BtMonthlyReportOfTTsToFile"), Menu().findChild<QObject*>(QStringLiteral("BtMonthlyReportOfTTsToFile")));
    QStringList texts;
    for (const auto& c : boxes.Calls()) texts << c.Text;
    // With no truck tickets in the period the single allowed outcome is this one message. The rest
    // of the test needs a file and is passed over.
    if (TextAsked.isEmpty()) {
        EXPECT_EQ(QStringList{QStringLiteral("No TT Truck Tickets found")}, texts);
        return;
    }
    // The period asked for ends on 2026-12-31, but the name ends on 2011-03-31, the fixed clock's
    // day: a later end date is brought back to today.
    EXPECT_EQ(QStringLiteral("NISKU WAREHOUSE 2024-01-01 to 2011-03-31"), TextAsked.first().FileName);
    EXPECT_EQ(QStringLiteral("NISKU WAREHOUSE TT Truck Tickets"), TextAsked.first().Title);
    EXPECT_TRUE(texts.contains(QStringLiteral("Continue ?"))) << texts.join('|').toStdString();
    EXPECT_EQ(Menu().Tab_WarehouseReports, Menu().PageControl->ActivePage());
    EXPECT_TRUE(ReadAll(path).startsWith("TICKET_ID\tTICKET_TYPE\tISSUEDATE\t"));
    // Back on the list's page, the list and its progress bar paint again.
    Menu().PageControl->SetActivePage(Menu().Tab_MudCompanyReports);
    for (QWidget* w : {static_cast<QWidget*>(Menu().ExportListBox), Menu().findChild<QWidget*>(QStringLiteral("ExportListBar"))})
        EXPECT_TRUE(w && w->updatesEnabled()) << (w ? w->objectName().toStdString() : "missing");
    // A second press over a period without tickets finds none: nothing of the first stays.
    Menu().ReportWHStartDate = Menu().ReportWHEndDate = QDate(2001, 1, 1);
    TMessageBoxRecorder again;
    TextAsked.clear();
    Menu().RunReportButton(QStringLiteral("BtMonthlyReportOfTTsToFile"), Menu().findChild<QObject*>(QStringLiteral("BtMonthlyReportOfTTsToFile")));
    ASSERT_FALSE(again.Calls().empty());
    EXPECT_EQ(QStringLiteral("No TT Truck Tickets found"), again.Calls().front().Text);
    EXPECT_TRUE(TextAsked.isEmpty());
}

TEST_F(TextFileTest, ClosingTheMenuDoesNotAbortADelimitedOnlyRun)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Data.Name = QStringLiteral("ThinMonthlyAX");
    Data.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("NAME,1,20")};
    Data.Open();
    for (int i = 0; i < 500; ++i) Data.AppendRecord({i, QStringLiteral("ROW")});
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    e.EventsInterval = 0;
    e.BeginRun(false);
    e.AxExportRun = e.DelimitedOnly = true;
    e.AxTicketKind = QStringLiteral("DT");
    bool closed = false;
    // Fires inside the record loop, as in the tests that close the menu, but asks
    // AbortExportingFiles directly. A false return means the run was not aborted, so closed turns
    // true while the file is still written to its end.
    QTimer::singleShot(0, &Menu(), [&] { closed = !AbortExportingFiles(); });
    const QString path = Dir.filePath(QStringLiteral("ax.txt"));
    ASSERT_TRUE(e.OpenOutput(path));
    e.ExportDataSet = &Data;
    e.ExportDataSetName = Data.Name;
    e.DoExportColumns();
    e.AxExportRun = e.DelimitedOnly = false;
    EXPECT_TRUE(closed);
    // 500 records plus a title and a header line make 502, so no record was lost. The file was
    // finished without this test setting a chooser hook.
    EXPECT_EQ(502, Lines(ReadAll(path)).size());
}

TEST_F(TextFileTest, AllTicketsFileIsDelimitedAndLocksNothing)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // Everything is set to tempt the run the wrong way: fixed width is on, the lock right is given
    // and boxes are answered "Yes". The file must come out delimited, and no ticket may be locked.
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("T"));
    QVN_Login().WarehouseOptionFlags.CanLockProcessedTickets = true;
    Menu().ReportStartDate = QDate(2024, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    ColumnsChooserHook() = [this] { TTextFileExport::Of(&Menu()).BtDoExportFileClick(); };
    const QString path = Dir.filePath(QStringLiteral("AllTickets.txt"));
    TextAnswers = {path};
    TMessageBoxRecorder boxes(QStringLiteral("Yes"));
    Menu().RunReportButton(QStringLiteral("BtAllTicketsExport"), Menu().findChild<QObject*>(QStringLiteral("BtAllTicketsExport")));
    ASSERT_EQ(1, TextAsked.size());
    EXPECT_EQ(QStringLiteral("AllTickets2026-12-31"), TextAsked.first().FileName);
    EXPECT_EQ(QStringLiteral("NORTHERN MUD LTD All Tickets Report from 01/01/24 to 12/31/26"), TextAsked.first().Title);
    const QList<QByteArray> lines = Lines(ReadAll(path));
    ASSERT_GT(lines.size(), 1);
    // TAB-delimited although fixed width is set; the header ends with the delimiter, a data
    // line does not; every one of the 62 columns is written, not only the first 56.
    ASSERT_TRUE(lines.first().endsWith("\t\r"));
    // Chopping two characters takes off the CR and the last TAB, so the split gives 62 names and
    // no empty piece after them. Data lines lose just their CR, since they have no closing TAB.
    const QList<QByteArray> header = lines.first().chopped(2).split('\t');
    EXPECT_EQ(62, header.size());
    EXPECT_EQ(QByteArray("BATCH_NO"), header.last());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r'));
        EXPECT_EQ(header.size(), lines[i].chopped(1).split('\t').size()) << lines[i].toStdString();
    }
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Containing %1 Records").arg(lines.size() - 1))) << log.join('|').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Export complete.")));
    // Never the lock question for all tickets, and nothing locked.
    for (const auto& c : boxes.Calls()) EXPECT_FALSE(c.Text.startsWith(QStringLiteral("Do you want"))) << c.Text.toStdString();
    EXPECT_EQ(0, Count(OwnerSocket(), QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE PROCESS_LOCK = 'T'")));
    // The run keeps no column choice of its own.
    EXPECT_TRUE(ReadRegistryString(QStringLiteral("Reports_ThinMonthlyAllTickets_TICKET_UNIQUENUM")).isEmpty());
}

TEST_F(TextFileTest, AWriteFailingMidFileAbortsTheRunAndKeepsTheEarlierFile)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Data.Name = QStringLiteral("ThinMonthlyAllTickets");
    Data.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("NAME,1,100")};
    Data.Open();
    // Some 6 MB: more than the writer holds before its first write to the file.
    const QString name(96, QLatin1Char('N'));
    for (int i = 0; i < 60000; ++i) Data.AppendRecord({i, name});
    const QString path = Dir.filePath(QStringLiteral("AllTickets.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("OLD");
    }
    // Ticket 1001 is among the run's keys 0 to 59999. The failed run must take it off the lock
    // list, as an abort by the user does.
    ExecSQLAndCommit(LockTicketText(1001));
    TTextFileExport& e = TTextFileExport::Of(&Menu());
    e.BeginRun(false);
    e.AllTicketsRun = e.DelimitedOnly = true;
    ColumnsChooserHook() = [&e] { e.BtDoExportFileClick(); };
    TMessageBoxRecorder boxes;
    {
        // Files of this process may not grow past 1 MB while the file is written: the
        // write fails with EFBIG.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Just the soft limit is lowered and the hard one kept, so the process may raise it again
        // afterwards. That lets this run stay in the test program, where the menu and its
        // connection live, instead of a child.
        rlimit limit{1 << 20, saved.rlim_max};
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
        // The limit is lifted before the old signal handling returns. In the other order a write
        // in between could end the program with SIGXFSZ.
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        });
        ASSERT_TRUE(e.OpenOutput(path));
        e.ExportDataSet = &Data;
        e.ExportDataSetName = Data.Name;
        e.DoExportColumns();
    }
    e.AllTicketsRun = e.DelimitedOnly = false;
    EXPECT_FALSE(e.LastFileWritten);
    EXPECT_FALSE(OutputFileWriter().ExportInProgress);
    EXPECT_EQ(QByteArray("OLD"), ReadAll(path));
    EXPECT_EQ(QStringList{QStringLiteral("AllTickets.txt")}, QDir(Dir.path()).entryList(QDir::Files));
    // One box tells the whole story: the aborted file on its first line and the write error as the
    // cause. A separate box for the error would make the count 2.
    ASSERT_EQ(1u, boxes.Calls().size());
    EXPECT_TRUE(boxes.Calls().front().Text.startsWith(QStringLiteral("Aborted Export to File ") + path))
        << boxes.Calls().front().Text.toStdString();
    EXPECT_TRUE(boxes.Calls().front().Text.contains(QStringLiteral("Cannot write file"))) << boxes.Calls().front().Text.toStdString();
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Aborted Export to File ") + path)) << log.join('|').toStdString();
    // The log must not offer the file as created either, because a click on such a line would open
    // the old file as if it were the new one.
    for (const QString& line : log) EXPECT_FALSE(line.startsWith(QStringLiteral("Created Report File"))) << line.toStdString();
    EXPECT_EQ(0, Count(Socket.get(), StatementText(QStringLiteral("ThinCount_Process_Locked_Tickets"))));
    // The chooser is free again: another file can be written.
    EXPECT_TRUE(!e.DBExportColumns || e.DBExportColumns->isEnabled());
}

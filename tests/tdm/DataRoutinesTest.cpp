// ThinOpen's parameter table, its busy refusal and its failures; single statements;
// the SESSION_VARS cache; cancel-and-abort of one row.

#include "Support.h"

#include "ThinNet/ThinCustomDataset.h"
#include "platform/data/DataError.h"

#include <QDate>
#include <QTimer>
#include <functional>

namespace {

// Adds a dataset with three SQL parameters to the shared server fixture. The base class empties
// the recorded SQL errors and lowers the busy flag before each test, so the tests may assert on
// both without resetting them first.
class DataRoutines : public TdmServer {
protected:
    /// A dataset with three parameters over the demo mud companies.
    void Prepare(TThinClientDataSet& ds) {
        ds.Name = QStringLiteral("ThinThree");
        ds.SetThinClientSocket(socket);
        // Params() follows the order of the names in this text: index 0 is :A, 1 is :B and 2 is
        // :C. The value lists given to ThinOpen line up the same way, so changing the order of the
        // conditions changes what each test passes.
        ds.SetSQLText(QStringLiteral("SELECT MUD_UNIQUENUM, MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = :A "
                                     "AND COALESCE(CAST(NULL AS VARCHAR(10)), '') = :B AND MUD_STATUS LIKE :C ORDER BY 1"));
    }
};

// Calls ThinOpen once per table row, on a fresh dataset and with a value for the first parameter
// alone. An accepted type replaces the parameter's text. A refused type leaves it as it was, shows
// one message box and does not stop the query from opening.
TEST_F(DataRoutines, ParameterTypes) {
    struct Case {
        const char* name;
        QVariant value;
        // The VarType number expected for the value; the message for a refused type quotes it as
        // well.
        int code;
        bool accepted;
        QString sent;  // parameter text afterwards
    };
    // Refused rows expect "old", the text set before the call, which shows that the parameter was
    // not touched. The bytes row uses letters outside ASCII, so a wrong decoding would give a
    // different text.
    const Case cases[] = {
        {"null", QVariant(), varNull, true, QString()},
        {"short", QVariant::fromValue<short>(12), varSmallint, true, "12"},
        {"int", 12, varInteger, true, "12"},
        {"uchar", QVariant::fromValue<uchar>(12), varByte, true, "12"},
        {"ushort", QVariant::fromValue<ushort>(12), varWord, true, "12"},
        {"uint", QVariant::fromValue<uint>(12), varLongWord, true, "12"},
        {"int64", QVariant::fromValue<qlonglong>(12), varInt64, true, "12"},
        {"double", 2.5, varDouble, true, "2.5"},
        {"string", QStringLiteral("NORTHERN"), varString, true, "NORTHERN"},
        {"bytes", QByteArray("ÉTÉ"), varString, true, QStringLiteral("ÉTÉ")},
        {"schar", QVariant::fromValue<signed char>(-5), varShortInt, true, "-5"},
        {"float", QVariant::fromValue<float>(1.5f), varSingle, false, "old"},
        {"date", QDate(2024, 3, 1), varDate, false, "old"},
        {"bool", true, varBoolean, false, "old"},
        {"uint64", QVariant::fromValue<qulonglong>(12), varUInt64, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThinOpenVarType(c.value), c.code);
        TThinClientDataSet ds;
        Prepare(ds);
        ds.Params()[0].SetAsString(QStringLiteral("old"));
        TMessageBoxRecorder boxes;
        ThinOpen(&ds, {c.value});
        EXPECT_EQ(ds.Params()[0].AsString(), c.sent);
        EXPECT_FALSE(ds.Params()[0].IsNull()) << "a null goes as an empty text";
        // Must stop the test on a wrong count, because the refused branch below reads Calls()[0].
        ASSERT_EQ(boxes.Calls().size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            // The parts of the message are separated by bare carriage returns, while the SQL lines
            // are joined with CR LF. Parameters are counted from 1 here, so Params()[0] appears as
            // Parameter 1; the date row ends in "VarType 7 (varDate)".
            const QString expected = QStringLiteral("function ThinOpen\r\r") + ds.SQL().join("\r\n") +
                                     QStringLiteral("\rInvalid Parameter 1 = VarType %1 (%2)")
                                         .arg(c.code)
                                         .arg(ThinOpenVarTypeName(c.code));
            EXPECT_EQ(boxes.Calls()[0].Text, expected);
            EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
            EXPECT_TRUE(ds.Active()) << "the query still runs";
        }
    }
    EXPECT_EQ(ThinOpenVarTypeName(7), "varDate");
    EXPECT_EQ(ThinOpenVarTypeName(16), "varWord") << "the list's entries from 14 on";
    EXPECT_EQ(ThinOpenVarTypeName(21), "varAny");
    // Numbers past the named ones give an empty text instead of failing: 21 still has a name, 22
    // and 256 have none.
    EXPECT_EQ(ThinOpenVarTypeName(22), "");
    EXPECT_EQ(ThinOpenVarTypeName(256), "");
}

// Both calls share one dataset, because the second depends on what the first left in its
// parameters. The recorder also spans both, so a count of one shows that the accepted integer
// raised no box.
TEST_F(DataRoutines, DateValueShowsTheMessageAndTheQueryStillRuns) {
    TThinClientDataSet ds;
    Prepare(ds);
    TMessageBoxRecorder boxes;
    EXPECT_TRUE(ThinOpen(&ds, {10, QString(), QStringLiteral("%")}));
    EXPECT_TRUE(ThinOpen(&ds, {QDate(2024, 1, 2), QString(), QStringLiteral("%")}))
        << "the first parameter keeps 10, the rows come back";
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.endsWith("Invalid Parameter 1 = VarType 7 (varDate)"));
    EXPECT_EQ(ds.FieldByName("MUD_UNIQUENUM")->AsInteger(), 10);
}

// Parameters beyond the given values keep what they held, so the "T" set on :C still filters when
// two values are passed. The result reports rows, not a successful open: the "X" filter gives
// false although the dataset is active.
TEST_F(DataRoutines, FewerValuesLeaveTheRestAndANullMatchesAnEmptyText) {
    TThinClientDataSet ds;
    Prepare(ds);
    ds.Params()[2].SetAsString(QStringLiteral("T"));
    // COALESCE(NULL,'') = :B holds only when the null went as an empty text, not as NULL.
    EXPECT_TRUE(ThinOpen(&ds, {10, QVariant()}));
    EXPECT_EQ(ds.Params()[2].AsString(), "T");
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_FALSE(ThinOpen(&ds, {10, QVariant(), QStringLiteral("X")})) << "no row: false";
    EXPECT_TRUE(ds.Active());
    // A failing statement makes ThinOpen return false too, so this shows that the false above came
    // from an empty result.
    EXPECT_TRUE(sqlErrors().isEmpty()) << sqlErrors().join('\n').toStdString();
}

// Problems found on the client side raise, unlike errors reported by the server. The busy flag
// must be down after each one, since ThinOpen refuses to run while it is set and the following
// calls would be turned away.
TEST_F(DataRoutines, FailuresRaiseWithBusyCleared) {
    TThinClientDataSet ds;
    Prepare(ds);
    // Four values for three parameters.
    EXPECT_ANY_THROW(ThinOpen(&ds, {10, QString(), QStringLiteral("%"), 4}));
    EXPECT_FALSE(QVN_Login().ThinOpenBusy);
    // 1LL << 40 is 1099511627776. Its low 32 bits are all zero, so a silent cut would query for 0.
    // The type itself is accepted, as the int64 row with 12 shows; it is the size of the value
    // that raises.
    EXPECT_THROW(ThinOpen(&ds, {QVariant::fromValue<qlonglong>(1LL << 40)}), EDatabaseError)
        << "no silent cut to 32 bits";
    EXPECT_FALSE(QVN_Login().ThinOpenBusy);
    // A raise must not leave the dataset's controls disabled, or bound controls would stop
    // following it.
    EXPECT_FALSE(ds.ControlsDisabled());
    // A server SQL error does not raise: the socket's handler shows it.
    TThinClientDataSet bad;
    bad.Name = QStringLiteral("ThinBad");
    bad.SetThinClientSocket(socket);
    bad.SetSQLText(QStringLiteral("SELECT * FROM NO_SUCH_TABLE WHERE X = :X"));
    EXPECT_FALSE(ThinOpen(&bad, {1}));
    // This statement does reach the server, so its error lands in the list filled by the fixture's
    // OnSQLError handler.
    EXPECT_FALSE(sqlErrors().isEmpty());
    EXPECT_FALSE(QVN_Login().ThinOpenBusy);
}

// ThinOpen can be entered again from an event it processes itself. The inner dataset is opened on
// row 11 first, so that a nested call with 10 would leave a trace if it got through: the
// parameter, the record count and the field are all compared afterwards.
TEST_F(DataRoutines, NestedCallIsRefusedAndLeavesItsDatasetUntouched) {
    TThinClientDataSet outer, inner;
    Prepare(outer);
    Prepare(inner);
    inner.Name = QStringLiteral("ThinInner");
    ASSERT_TRUE(ThinOpen(&inner, {11, QString(), QStringLiteral("%")}));
    int nestedCalls = 0;
    // Starts as true, so a false at the end can only have come from the nested call.
    bool nestedResult = true;
    // A timer firing from the events ThinOpen processes while it runs (ThinOpen first
    // processes what is pending before it counts as busy: the timer waits for that).
    std::function<void()> tick = [&] {
        // On the first firing the flag is down and the count is 0, so the tick queues itself again
        // and counts 1. On the second the count is no longer 0, so it calls ThinOpen whatever the
        // flag says and counts 2. Allowing one retry keeps the timer from queueing itself without
        // end if the flag never rises.
        if (!QVN_Login().ThinOpenBusy && nestedCalls == 0) {
            QTimer::singleShot(0, tick);
            ++nestedCalls;
            return;
        }
        ++nestedCalls;
        nestedResult = ThinOpen(&inner, {10});
    };
    QTimer::singleShot(0, tick);
    EXPECT_TRUE(ThinOpen(&outer, {10, QString(), QStringLiteral("%")}));
    ASSERT_EQ(nestedCalls, 2);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(inner.Params()[0].AsInteger(), 11);
    EXPECT_EQ(inner.RecordCount(), 1);
    EXPECT_EQ(inner.FieldByName("MUD_UNIQUENUM")->AsInteger(), 11);
    EXPECT_FALSE(QVN_Login().ThinOpenBusy);
}

// Opening again while the dataset is already open must work and leave ReadOnly set. For
// ThinMRSuppliers, rows that are merely loaded must not enter the change log, or the dataset would
// report pending changes that nobody made.
TEST_F(DataRoutines, ReadOnlyDatasetReopensAndLoadingLogsNothing) {
    ASSERT_TRUE(ThinOpen(&dm->ThinWarehouses, {1, QStringLiteral("%")}));
    EXPECT_TRUE(ThinOpen(&dm->ThinWarehouses, {1, QStringLiteral("%")}));
    EXPECT_TRUE(dm->ThinWarehouses.ReadOnly);
    ASSERT_TRUE(ThinOpen(&dm->ThinMRSuppliers, {QStringLiteral("%")}));
    ASSERT_TRUE(ThinOpen(&dm->ThinMRSuppliers, {QStringLiteral("%")}));
    EXPECT_FALSE(dm->ThinMRSuppliers.HasPendingChanges());
}

TEST_F(DataRoutines, UpdateSessionVarsWritesOnlyWhenTheContextChanges) {
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION");
    // The connection is shared with the other tests. Rows left by them would upset the counts, and
    // a cache left by them could suppress the first insert, so both are reset.
    Exec(QStringLiteral("DELETE FROM SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION"));
    ForgetSessionVars();
    QVN_Login().CurrentTicketUniqueNum = 77;
    UpdateSessionVars();
    UpdateSessionVars();
    EXPECT_EQ(Scalar(count).toInt(), 1) << "same context twice: one insert";
    // Read while the connection has a single row, because Scalar returns the value of the first
    // row it gets.
    EXPECT_EQ(Scalar("SELECT TICKET_UNIQUENUM FROM SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION")
                  .toInt(),
              77);
    // The fixture sets this number to 10, so 11 changes the context while the ticket stays at 77.
    QVN_Login().CurrentMudUniqueNum = 11;
    UpdateSessionVars();
    EXPECT_EQ(Scalar(count).toInt(), 2);
    ForgetSessionVars();
    UpdateSessionVars();
    EXPECT_EQ(Scalar(count).toInt(), 3) << "a forgotten cache writes again (new connection)";
}

// Exec is itself a call of ExecSQLAndCommit, so the valid update is committed before the bad one
// runs. The bad one must neither raise nor take that change back.
TEST_F(DataRoutines, ExecSQLAndCommitIgnoresTheServersErrorAndCommits) {
    Exec(QStringLiteral("UPDATE MUDCOMPANIES SET TEL = '555-0100' WHERE MUD_UNIQUENUM = 12"));
    EXPECT_NO_THROW(ExecSQLAndCommit(QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")));
    EXPECT_FALSE(sqlErrors().isEmpty());
    // Another connection sees the committed change.
    TThinClientSocket other;
    bool verified = false;
    LogInSocket(other, *server, QStringLiteral("ADMIN"), &verified);
    ASSERT_TRUE(verified);
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinOther");
    q.SetThinClientSocket(&other);
    q.SetSQLText(QStringLiteral("SELECT TEL FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 12"));
    q.Open();
    EXPECT_EQ(q.FieldByName("TEL")->AsString(), "555-0100");
}

// Stacks up three changes: a posted edit on the first row, a posted edit on the second, and an
// unposted edit over that. CancelAndAbort must drop both layers of the current row, keep the first
// row's edit, and finish by raising EAbort.
TEST_F(DataRoutines, CancelAndAbortUndoesOnlyTheCurrentRow) {
    TThinClientDataSet& ds = dm->ThinMRSuppliers;
    ASSERT_TRUE(ThinOpen(&ds, {QStringLiteral("%")}));
    ASSERT_GE(ds.RecordCount(), 3);
    int postsSeen = 0;
    ds.BeforePost = [&](TDataSet*) { ++postsSeen; };
    ds.First();
    const QString firstTel = ds.FieldByName("TEL")->AsString();
    ds.Edit();
    ds.FieldByName("TEL")->SetAsString(QStringLiteral("111"));
    ds.Post();
    ds.Next();
    const QString secondTel = ds.FieldByName("TEL")->AsString();
    ds.Edit();
    ds.FieldByName("TEL")->SetAsString(QStringLiteral("222"));
    ds.Post();
    ds.Edit();
    ds.FieldByName("TEL")->SetAsString(QStringLiteral("333"));
    // The two posts above have been counted already; from here on only a post made inside
    // CancelAndAbort can show.
    postsSeen = 0;
    EXPECT_THROW(CancelAndAbort(&ds), EAbort);
    EXPECT_EQ(postsSeen, 0) << "before-post stays off meanwhile";
    EXPECT_TRUE(bool(ds.BeforePost)) << "and comes back";
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("TEL")->AsString(), secondTel) << "the row's logged edit is undone too";
    ds.First();
    EXPECT_EQ(ds.FieldByName("TEL")->AsString(), "111") << "another row's edit stays";
    EXPECT_TRUE(ds.HasPendingChanges());
    // An insert in progress disappears.
    const int rows = ds.RecordCount();
    ds.Append();
    ds.FieldByName("MUD_NAME")->SetAsString(QStringLiteral("NEW"));
    EXPECT_THROW(CancelAndAbort(&ds), EAbort);
    EXPECT_EQ(ds.RecordCount(), rows);
    // The dataset belongs to the shared data module and outlives this test, while the handler
    // holds a reference to the local postsSeen. It has to be removed before the test returns.
    ds.BeforePost = nullptr;
    ds.CancelPendingChanges();
    ds.First();
    EXPECT_EQ(ds.FieldByName("TEL")->AsString(), firstTel);
}

}  // namespace

// ---- Reading a field: one rule for every way a value can be absent ----

TEST(FieldReading, AbsentValuesReadAsEmptyAndZero) {
    TThinDataSet closed;
    closed.FastFields = {"NAME,1,20", "NUM,3,0"};
    TThinDataSet empty;
    empty.FastFields = closed.FastFields;
    empty.Open();
    TThinDataSet rows;
    rows.FastFields = closed.FastFields;
    rows.Open();
    // The blanks around Nisku show that FieldText returns the text untrimmed. The second row has
    // NULL in both fields.
    rows.AppendRecord({" Nisku ", 7});
    rows.AppendRecord({QVariant(), QVariant()});
    TThinDataSet inserting;
    inserting.FastFields = closed.FastFields;
    inserting.Open();
    // Left unposted, so that a row still being inserted is covered as well.
    inserting.Append();
    inserting.FieldByName("NAME")->SetAsString("new");
    inserting.FieldByName("NUM")->SetAsInteger(3);

    struct Case {
        const char* name;
        TDataSet* ds;
        // Chooses between the row with values and the row of NULLs; it has no effect on the other
        // datasets.
        bool onFirstRow;
        const char* field;
        bool hasRow;
        QString text;
        int number;  // -1: FieldInt raises, the text is no number
    };
    // HasRow depends on the dataset alone, so a missing field or a NULL still counts as having a
    // row. FieldInt gives 0 for an absent value but raises for text that is no number.
    const Case cases[] = {
        {"no dataset", nullptr, false, "NAME", false, "", 0},
        {"closed", &closed, false, "NAME", false, "", 0},
        {"open without rows", &empty, false, "NAME", false, "", 0},
        {"a value, as stored", &rows, true, "NAME", true, " Nisku ", -1},
        {"an integer", &rows, true, "NUM", true, "7", 7},
        {"a missing field", &rows, true, "NO_SUCH", true, "", 0},
        {"NULL", &rows, false, "NAME", true, "", 0},
        {"NULL integer", &rows, false, "NUM", true, "", 0},
        {"a row being inserted", &inserting, false, "NUM", true, "3", 3},
    };
    for (const Case& c : cases) {
        // Several cases share this dataset, so its position is set for each one and does not
        // depend on the order of the table.
        if (c.ds == &rows) {
            if (c.onFirstRow) rows.First();
            else rows.Last();
        }
        EXPECT_EQ(HasRow(c.ds), c.hasRow) << c.name;
        EXPECT_EQ(FieldText(c.ds, c.field), c.text) << c.name;
        if (c.number < 0)
            EXPECT_THROW(FieldInt(c.ds, c.field), EConvertError) << c.name;
        else
            EXPECT_EQ(FieldInt(c.ds, c.field), c.number) << c.name;
    }
}

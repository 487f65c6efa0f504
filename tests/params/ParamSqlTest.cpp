// Parameter names in SQL text, substitution of literals, and whole-name replacement.

#include "ThinNet/wire/ThinParamList.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using FT = TThinFieldType;

namespace {

// Turns the outcome of f into one string, so a test can compare the error text and the no-error
// case alike. An exception not derived from std::exception is not caught here and ends the test.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Collects what the list shows instead of raising, for the length of one test.
struct ShownMessages {
    QStringList shown;
    // The handler is set on the class, not on one list, so it also hears static calls such as
    // ParamNamesInSQL. It captures this, so the object must stay where it is until its destructor
    // runs.
    ShownMessages()
    {
        TThinParamList::SetMessageHandler([this](const QString& m) { shown << m; });
    }
    // Without an empty handler put back, the next message would be written into a destroyed list.
    ~ShownMessages() { TThinParamList::SetMessageHandler({}); }
};

}  // namespace

// Expected names come without the colon, in order of first appearance. Repeats are matched without
// regard to case: :Mud, :MUD and :mud give the single name Mud.
TEST(ParamSql, NamesFoundInSql)
{
    struct Case {
        const char* label;
        QString sql;
        QStringList names;
    };
    // Some characters end a name and others are merely left out of it. A blank, comma, operator,
    // tab or line break ends it, while brackets and semicolons vanish, so :I)D;X reads as IDX. In
    // 'it''s :NOT' the doubled quote does not close the text, so NOT is no name. A colon followed
    // by a blank yields nothing and raises nothing.
    const Case cases[] = {
        {"no colon", "SELECT * FROM T", {}},
        {"one", "SELECT * FROM T WHERE A = :A", {"A"}},
        {"name at the very end", "WHERE A=:HOUSE_UNIQUENUM", {"HOUSE_UNIQUENUM"}},
        {"each once, first spelling", "WHERE A = :Mud AND B = :MUD OR C = :mud", {"Mud"}},
        {"order of appearance", "(:USER_UNIQUENUM,:MUD_UNIQUENUM,:HOUSE_UNIQUENUM, '')",
         {"USER_UNIQUENUM", "MUD_UNIQUENUM", "HOUSE_UNIQUENUM"}},
        {"terminators", "x :A*:B+:C-:D,:E :F\r\n:G\t:H", {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"dropped characters", "WHERE (A = :ID);", {"ID"}},
        {"dropped inside a name", "WHERE A = :I)D;X", {"IDX"}},
        {"quoted colon is text", "WHERE A = 'at 10:30' AND B = :B", {"B"}},
        {"doubled quote in text", "WHERE A = 'it''s :NOT' AND B = :B", {"B"}},
        {"lone colon", "WHERE A = : AND B = :B", {"B"}},
    };
    for (const Case& c : cases) {
        // The label is printed with a failure, which otherwise would not say which row of the
        // table broke.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TThinParamList::ParamNamesInSQL(c.sql), c.names);
    }
}

TEST(ParamSql, DoubleColonIsASyntaxError)
{
    // The three texts meet the second colon at different points: while a name is being read,
    // straight after a first colon with a name following, and with nothing following at all.
    for (const char* sql : {"WHERE A = :A:B", "WHERE A = x::INTEGER", "WHERE A = ::"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(MessageOf([&] { TThinParamList::ParamNamesInSQL(QString::fromLatin1(sql)); }),
                  "Please check Syntax :param:param must be :param:param");
    }
    // A list whose SQL fails keeps its items.
    TThinParamList list;
    // The item put in beforehand shows whether the scan fails before the list is touched. Were the
    // list cleared first, the count below would be 0.
    list.Add();
    EXPECT_THROW(list.CreateParamsFromSQL({"WHERE A = :A:B"}), EThinParamException);
    EXPECT_EQ(list.Count(), 1);
}

TEST(ParamSql, OpenQuoteIsShownAndTheScanGoesOn)
{
    // Must exist before the first scan, or the message would go to whatever handler was set
    // earlier.
    ShownMessages messages;
    // The quote before open is never closed, yet :B behind it is still found. An unclosed quote
    // therefore does not hide the rest of the text as a closed one would.
    EXPECT_EQ(TThinParamList::ParamNamesInSQL("WHERE A = 'open AND B = :B"), QStringList{"B"});
    EXPECT_EQ(messages.shown, QStringList{"There is an open quote in your SQL String"});
    // Emptied so that the check after the closed quote sees only messages from the second scan.
    messages.shown.clear();
    TThinParamList::ParamNamesInSQL("WHERE A = 'closed' AND B = :B");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(ParamSql, CreateParamsFromSqlLines)
{
    TThinParamList list;
    // This unnamed integer item must be gone afterwards. The count of 2 proves that the list is
    // rebuilt and not added to.
    list.Add()->SetAsInteger(1);
    list.CreateParamsFromSQL({"SELECT * FROM TICKETS", "WHERE HOUSE = :HOUSE", "AND MUD = :MUD"});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Prepared);
    // New items start as input strings of size 50 that are empty but not null. The difference
    // matters on substitution, where an empty string becomes '' and a null one becomes NULL.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i].ParamType(), ptInput);
        EXPECT_EQ(list[i].DataType(), FT::ftString);
        EXPECT_EQ(list[i].Size(), 50);
        EXPECT_FALSE(list[i].IsNull());
        EXPECT_TRUE(list[i].RawValue().isEmpty());
    }
    EXPECT_EQ(list[0].Name(), "HOUSE");
    EXPECT_EQ(list[1].Name(), "MUD");
}

// Each row sets one item, substitutes it into X=:P and compares the whole line. Except for masked,
// which has one mask for dates and one for dates with times, each settings object differs from the
// default in a single switch, so a changed literal points to that switch.
TEST(ParamSql, LiteralsByTypeAndSettings)
{
    TThinParamLiteralSettings plain;
    TThinParamLiteralSettings access;
    access.AccessDates = true;
    TThinParamLiteralSettings bare;
    bare.QuoteDates = false;
    TThinParamLiteralSettings us;
    us.USDates = true;
    TThinParamLiteralSettings dq;
    dq.DoubleQuoteStrings = true;
    TThinParamLiteralSettings masked;
    masked.DateMask = "yyyy-MM-dd";
    masked.DateTimeMask = "yyyy-MM-dd hh:mm:ss";

    // Day and month differ, so 01/02/25 proves that the month comes first.
    const QDate day(2025, 1, 2);
    // The seconds are not zero, so the table shows which formats keep them: the plain form stops
    // at 13:45, the US form gives 13:45:10.
    const QDateTime moment(day, QTime(13, 45, 10));
    struct Case {
        const char* label;
        // Fills the item through its own setters. Some rows call a second one, such as SetDataType
        // after SetAsString, which leaves text under a number type.
        std::function<void(TThinParamItem&)> set;
        TThinParamLiteralSettings settings;
        QString literal;
    };
    // Only the quote character that encloses a string is doubled. O'Brien's becomes 'O''Brien''s',
    // while with double quotes around it 'x' stays as it is and "hi" gets the doubled marks.
    const Case cases[] = {
        {"string", [](auto& p) { p.SetAsString(QStringLiteral("BARITE")); }, plain, "'BARITE'"},
        {"string with quotes", [](auto& p) { p.SetAsString(QStringLiteral("O'Brien's")); }, plain, "'O''Brien''s'"},
        {"double-quoted string", [](auto& p) { p.SetAsString(QStringLiteral("say \"hi\" 'x'")); }, dq, "\"say \"\"hi\"\" 'x'\""},
        {"empty string", [](auto& p) { p.SetAsString(QString()); }, plain, "''"},
        {"memo is quoted", [](auto& p) { p.SetAsMemo(QStringLiteral("a'b")); }, plain, "'a''b'"},
        {"guid", [](auto& p) { p.SetAsGuid(QStringLiteral("{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}")); }, plain, "'{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}'"},
        {"integer", [](auto& p) { p.SetAsInteger(-7); }, plain, "-7"},
        {"float", [](auto& p) { p.SetAsFloat(12.25); }, plain, "12.25"},
        {"boolean", [](auto& p) { p.SetAsBoolean(false); }, plain, "False"},
        {"date", [&](auto& p) { p.SetAsDate(day); }, plain, "'01/02/25'"},
        {"date access", [&](auto& p) { p.SetAsDate(day); }, access, "#01/02/25#"},
        {"date bare", [&](auto& p) { p.SetAsDate(day); }, bare, "01/02/25"},
        {"date US", [&](auto& p) { p.SetAsDate(day); }, us, "'01/02/2025'"},
        {"date mask", [&](auto& p) { p.SetAsDate(day); }, masked, "'2025-01-02'"},
        {"datetime", [&](auto& p) { p.SetAsDateTime(moment); }, plain, "'01/02/25 13:45'"},
        {"datetime US", [&](auto& p) { p.SetAsDateTime(moment); }, us, "'01/02/2025 13:45:10'"},
        {"datetime mask", [&](auto& p) { p.SetAsDateTime(moment); }, masked, "'2025-01-02 13:45:10'"},
        {"time", [](auto& p) { p.SetAsTime(QTime(6, 5)); }, access, "#06:05#"},
        // Null is SQL NULL, whatever the type.
        {"null string", [](auto& p) { p.SetAsString(QStringLiteral("x")); p.Clear(); }, plain, "NULL"},
        {"null integer", [](auto& p) { p.SetAsInteger(5); p.Clear(); }, plain, "NULL"},
        {"null date", [&](auto& p) { p.SetAsDate(day); p.Clear(); }, plain, "NULL"},
        // A number item whose text is not a number never goes in bare.
        {"integer holding text", [](auto& p) { p.SetAsString(QStringLiteral("1; DELETE FROM T")); p.SetDataType(FT::ftInteger); }, plain, "'1; DELETE FROM T'"},
        {"boolean holding text", [](auto& p) { p.SetAsString(QStringLiteral("1 OR 1=1")); p.SetDataType(FT::ftBoolean); }, plain, "'1 OR 1=1'"},
        {"unknown type", [](auto& p) { p.SetRawValue("x'y"); }, plain, "'x''y'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TThinParamList list;
        TThinParamItem* p = list.Add();
        p->SetName("P");
        c.set(*p);
        // The literal has a blank on each side, and each SQL line adds one at its end. For -7 the
        // result is X= -7 followed by two blanks.
        EXPECT_EQ(list.SubstituteParams({"X=:P"}, c.settings), "X= " + c.literal + "  ");
    }
}

TEST(ParamSql, SubstitutionJoinsLinesWithBlanksAndResetsUSDates)
{
    TThinParamList list;
    TThinParamItem* a = list.Add();
    a->SetName("A");
    a->SetAsInteger(7);
    // Two blanks stand before ORDER: one closes the literal 7, the other ends the first line. The
    // second line holds no literal and so ends in a single blank.
    EXPECT_EQ(list.SubstituteParams({"SELECT * FROM T WHERE X = :A", "ORDER BY B DESC"}, {}),
              "SELECT * FROM T WHERE X =  7  ORDER BY B DESC ");

    TThinParamLiteralSettings us;
    us.USDates = true;
    us.AccessDates = true;
    // The text has no parameters, since only what the call leaves in the list's Settings is of
    // interest. AccessDates stays on, while USDates has to be asked for again on the next call.
    list.SubstituteParams({"x"}, us);
    EXPECT_FALSE(list.Settings.USDates);
    EXPECT_TRUE(list.Settings.AccessDates);
}

// Names are replaced as whole names, longest first, never inside quoted text and never
// inside a literal already put in.
TEST(ParamSql, SubstitutionMatchesWholeNamesOnly)
{
    // HOUSE stands before HOUSE_NO on purpose. A plain replacement in list order would turn
    // :HOUSE_NO into 1 followed by _NO.
    TThinParamList list;
    list.Add()->SetName("HOUSE");
    list.Add()->SetName("HOUSE_NO");
    list.Add()->SetName("NOTE");
    list.Add()->SetName("B");
    list[0].SetAsInteger(1);
    list[1].SetAsInteger(22);
    // This value looks like SQL with parameters. If the output were scanned again, its :B would
    // turn into 3.
    list[2].SetAsString(QStringLiteral("see :B and ':HOUSE'"));
    list[3].SetAsInteger(3);

    struct Case {
        const char* label;
        QStringList sql;
        QString out;
    };
    // Unlike the scan for names, substitution is case-sensitive, so :house is left alone. In the
    // row with two lines, the quote opened in the first closes in the second, so the quoted state
    // has to carry over the line break.
    const Case cases[] = {
        {"prefix name first in the list", {"WHERE H = :HOUSE_NO AND I = :HOUSE"}, "WHERE H =  22  AND I =  1  "},
        {"name then bracket", {"IN (:HOUSE,:HOUSE_NO)"}, "IN ( 1 , 22 ) "},
        {"case-sensitive", {"WHERE H = :house"}, "WHERE H = :house "},
        {"unknown name stays", {"WHERE H = :HOUSEX"}, "WHERE H = :HOUSEX "},
        {"quoted text stays", {"WHERE H = ':HOUSE' OR I = :B"}, "WHERE H = ':HOUSE' OR I =  3  "},
        {"quote spanning lines", {"WHERE H = 'a", ":HOUSE' OR I = :B"}, "WHERE H = 'a :HOUSE' OR I =  3  "},
        {"literal not scanned again", {"SET N = :NOTE WHERE B = :B"}, "SET N =  'see :B and '':HOUSE'''  WHERE B =  3  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(list.SubstituteParams(c.sql, {}), c.out);
    }
}

TEST(ParamSql, CustomSyntaxHook)
{
    TThinParamList list;
    list.Add()->SetName("A");
    list.Add()->SetName("B");
    list[0].SetAsInteger(1);
    list[1].SetAsInteger(2);
    QStringList asked;
    // The hook is asked for A too but leaves handled false, so A gets its usual literal. For B its
    // text is used instead.
    const auto hook = [&](TThinParamItem& item, bool& handled, QString& text) {
        asked << item.Name();
        if (item.Name() == "B") {
            handled = true;
            text = "?";
        }
    };
    // The hook's text gets a blank in front but none behind. The single blank after the question
    // mark is the one that ends the line, where a usual literal would leave two.
    EXPECT_EQ(list.SubstituteParams({"X = :A AND Y = :B"}, {}, hook), "X =  1  AND Y =  ? ");
    EXPECT_EQ(asked, (QStringList{"A", "B"}));
}

TEST(ParamSql, SubstituteDefaultParams)
{
    TThinParamList list;
    const FT types[] = {FT::ftString, FT::ftInteger, FT::ftDate, FT::ftLargeint, FT::ftGuid, FT::ftFloat,
                        FT::ftDateTime};
    const char* names[] = {"S", "I", "D", "L", "G", "F", "T"};
    for (int i = 0; i < 7; ++i) {
        TThinParamItem* p = list.Add();
        p->SetName(names[i]);
        p->SetDataType(types[i]);
        // Junk text and the null flag make sure that the values checked below come from the call
        // and not from the items as they were.
        p->SetRawValue("junk");
        p->SetIsNull(true);
    }
    // The blank second line is dropped from the result, so four lines give three. Defaults go in
    // without the surrounding blanks that SubstituteParams adds.
    const QStringList out = list.SubstituteDefaultParams(
        {"SELECT * FROM T WHERE S=:S AND I=:I", "", "AND D=:D AND L=:L", "AND G=:G AND F=:F"});
    const QString today = QDate::currentDate().toString("MM/dd/yy");
    EXPECT_EQ(out, (QStringList{"SELECT * FROM T WHERE S='' AND I=0", "AND D='" + today + "' AND L=0",
                                "AND G='{00000000-0000-0000-0000-000000000000}' AND F=0"}));
    // The loop includes T, which the SQL does not mention: items get their default and lose the
    // null flag whether or not they are used.
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(list[i].IsNull()) << names[i];
    EXPECT_EQ(list[0].DataType(), FT::ftString);
    EXPECT_EQ(list[5].DataType(), FT::ftFloat);
    EXPECT_EQ(list[5].AsFloat(), 0);
    EXPECT_EQ(list[6].AsDate(), QDate::currentDate());
}

TEST(ParamSql, ReplaceParamName)
{
    struct Case {
        const char* label;
        QString text, name, replacement, out;
        int count;
    };
    // A digit, a dollar sign or a letter after the name makes it a longer name, so nothing is
    // replaced and the count is 0. When the replacement itself holds :ID, the search must go on
    // behind the inserted text; otherwise it would find its own output and never end.
    const Case cases[] = {
        {"whole name only", ":ID = :ID2", "ID", " 5 ", " 5  = :ID2", 1},
        {"every occurrence", ":ID+:ID", "ID", "x", "x+x", 2},
        {"end of text", "A=:ID", "ID", "1", "A=1", 1},
        {"quoted stays", "':ID' || :ID", "ID", "1", "':ID' || 1", 1},
        {"digit after the name", ":HOUSE1", "HOUSE", "1", ":HOUSE1", 0},
        {"dollar after the name", ":A$", "A", "1", ":A$", 0},
        {"letter after the name", ":HOUSEÄ", "HOUSE", "1", ":HOUSEÄ", 0},
        {"empty name", ":A", "", "1", ":A", 0},
        {"replacement holding the name", ":ID,:ID", "ID", ":ID", ":ID,:ID", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy, because ReplaceParamName changes its argument in place and returns only the
        // count.
        QString text = c.text;
        EXPECT_EQ(ReplaceParamName(text, c.name, c.replacement), c.count);
        EXPECT_EQ(text, c.out);
        // The byte version must agree with the QString one. In UTF-8 the letter Ä is two bytes
        // above 127, and these must count as part of a name, or :HOUSEÄ would be cut after HOUSE.
        QByteArray bytes = c.text.toUtf8();
        EXPECT_EQ(ReplaceParamName(bytes, c.name.toUtf8(), c.replacement.toUtf8()), c.count);
        EXPECT_EQ(bytes, c.out.toUtf8());
    }
}

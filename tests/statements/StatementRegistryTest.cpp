// The statement registry: the program's files read, values written into holes by kind,
// and registry files that are wrong refused with where they are wrong.

#include "statements/StatementRegistry.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The fixture holds one statement with two texts: the unnamed one, which Get finds by the
// statement's name alone, and the variant LOCKS, asked for by a second argument. A holes line
// lists name=kind:sample entries parted by semicolons. The sample O'NEIL 1 stands there with a
// single quote, which is doubled only when it is written into the text.
const QString kFixture = QStringLiteral(
    "statement TicketDate\n"
    "kinds STAFF MUDCOMPANY\n"
    "where ticket tools\n"
    "text Update Tickets set IssueDate = :ISSUEDATE, TICKET_ID = :TICKET_ID Where Ticket_Uniquenum = :TICKET_UNIQUENUM\n"
    "holes ISSUEDATE=date:11/20/26;TICKET_ID=text:O'NEIL 1;TICKET_UNIQUENUM=number:1\n"
    "variant LOCKS\n"
    "text DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (:KEYS) AND NOTE <> ':NOT_A_HOLE'\n"
    "holes KEYS=keys:1001,1002\n");

TStatementRegistry Fixture() { return TStatementRegistry::Parse({{QStringLiteral("fixture"), kFixture}}); }

}  // namespace

TEST(StatementRegistry, ProgramRegistryIsEmbeddedAndComplete)
{
    const TStatementRegistry& reg = TStatementRegistry::Program();
    // A lower bound rather than an exact count, so new statements do not break the test while a
    // registry that shrinks to 300 or fewer does.
    EXPECT_GT(reg.Statements().size(), 300);
    for (const char* name : {"ThinUserEditRights", "ThinRepInventory", "UpdateCountyInfo", "LockProcessedTickets"})
        EXPECT_NE(reg.Find(QString::fromLatin1(name)), nullptr) << name;
    // Every hole of every text has a kind, and every sample fits the hole it fills.
    for (const TStatementDef& st : reg.Statements())
        for (const TStatementVariant& v : st.Variants)
            for (const auto& sample : v.Samples)
                for (auto it = sample.begin(); it != sample.end(); ++it)
                    EXPECT_NE(v.Hole(it.key()), nullptr) << st.Name.toStdString() << " " << it.key().toStdString();
}

TEST(StatementRegistry, FillsHolesByKind)
{
    const TStatementRegistry reg = Fixture();
    const TStatementVariant& v = reg.Get(QStringLiteral("TicketDate"));
    // The kind of the hole decides the writing: the date becomes a quoted '2026-11-20', the text
    // is quoted with its inner quote doubled, and the number stands bare as 1004.
    EXPECT_EQ(v.Filled({{"ISSUEDATE", QDate(2026, 11, 20)}, {"TICKET_ID", QStringLiteral("O'NEIL 1")},
                        {"TICKET_UNIQUENUM", 1004}}),
              QStringLiteral("Update Tickets set IssueDate = '2026-11-20', TICKET_ID = 'O''NEIL 1' Where "
                             "Ticket_Uniquenum = 1004"));
    // An invalid QVariant is written as a bare NULL. The last name is given in lower case and
    // still fills its hole, so names match whatever their case.
    EXPECT_EQ(v.Filled({{"ISSUEDATE", QVariant()}, {"TICKET_ID", QVariant()}, {"ticket_uniquenum", 7}}),
              QStringLiteral("Update Tickets set IssueDate = NULL, TICKET_ID = NULL Where Ticket_Uniquenum = 7"));
    // A hole's name inside a quoted text is not a hole.
    EXPECT_EQ(reg.Get(QStringLiteral("TicketDate"), QStringLiteral("LOCKS")).Filled({{"KEYS", QVariantList{3, 4, 5}}}),
              QStringLiteral("DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (3,4,5) AND NOTE <> "
                             "':NOT_A_HOLE'"));
    // Sample 0 is written into the text except for the holes named in the list, so
    // :TICKET_UNIQUENUM survives. The sample's date is a string and keeps its form 11/20/26, where
    // a QDate is written year first.
    EXPECT_EQ(v.SampleFilled(0, {QStringLiteral("TICKET_UNIQUENUM")}),
              QStringLiteral("Update Tickets set IssueDate = '11/20/26', TICKET_ID = 'O''NEIL 1' Where "
                             "Ticket_Uniquenum = :TICKET_UNIQUENUM"));
}

// Each text is cut at its holes once, when read; filled from the cut it reads as filled
// from the whole text, for every sample of every variant of the program.
TEST(StatementRegistry, TextsCutAtTheirHolesFillAsTheirWholeTexts)
{
    // Turns a refusal into a text, so that a refused sample does not end the loops and two
    // refusals count as equal only when their messages agree.
    const auto filled = [](const TStatementVariant& v, const QVariantMap& values) {
        try {
            return v.Filled(values);
        } catch (const EStatementError& e) {
            return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
    };
    int compared = 0;
    for (const TStatementDef& st : TStatementRegistry::Program().Statements())
        for (const TStatementVariant& v : st.Variants) {
            ASSERT_FALSE(v.Pieces.isEmpty()) << st.Name.toStdString();
            // The registry is shared and const, so the pieces are cleared on a copy; without them
            // Filled has only the whole text to work from.
            TStatementVariant whole = v;
            whole.Pieces.clear();
            for (const auto& sample : v.Samples) {
                QVariantMap values;
                for (const TStatementHole& h : v.Holes) {
                    const auto it = sample.find(h.Name);
                    if (it == sample.end()) {
                        // A hole the sample leaves out is given as null instead of being dropped,
                        // because a missing value is refused and would leave no text to compare.
                        values.insert(h.Name, QVariant());
                    } else if (h.Kind == TStatementHoleKind::Keys) {
                        // A keys sample is one string such as 1001,1002, but Filled takes a list
                        // of whole numbers, so it is split and converted first.
                        QVariantList keys;
                        for (const QString& k : it->split(u','))
                            keys << k.toInt();
                        values.insert(h.Name, keys);
                    } else {
                        values.insert(h.Name, *it);
                    }
                }
                const QString text = filled(v, values);
                EXPECT_EQ(text, filled(whole, values)) << st.Name.toStdString() << " " << v.Name.toStdString();
                // Refused fills are compared but not counted, so texts that merely fail alike
                // cannot help to reach the bound of 500.
                compared += text.startsWith(QLatin1String("refused: ")) ? 0 : 1;
            }
        }
    EXPECT_GT(compared, 500);
}

TEST(StatementRegistry, RefusesValuesThatDoNotFitTheirHoles)
{
    const TStatementRegistry reg = Fixture();
    const TStatementVariant& v = reg.Get(QStringLiteral("TicketDate"));
    // A full set of values. Each case below replaces or adds just one entry, which is then the one
    // under test.
    const QVariantMap good{{"ISSUEDATE", QStringLiteral("11/20/26")}, {"TICKET_ID", QStringLiteral("A")},
                           {"TICKET_UNIQUENUM", 1}};
    struct Case {
        const char* why;
        const char* hole;
        QVariant value;
    };
    const Case cases[] = {
        {"SQL in a number", "TICKET_UNIQUENUM", QStringLiteral("1 OR 1=1")},
        {"text for a number", "TICKET_UNIQUENUM", QStringLiteral("ABC")},
        {"not a finite number", "TICKET_UNIQUENUM", std::numeric_limits<double>::infinity()},
        {"SQL in a date", "ISSUEDATE", QStringLiteral("11/20/26' OR '1'='1")},
        {"a number for a text", "TICKET_ID", 12},
        {"an invalid date", "ISSUEDATE", QDate(2026, 2, 30)},
        {"a hole the text does not have", "NO_SUCH_HOLE", 1},
    };
    for (const Case& c : cases) {
        QVariantMap values = good;
        values[QString::fromLatin1(c.hole)] = c.value;
        EXPECT_THROW(v.Filled(values), EStatementError) << c.why;
    }
    // Leaving a hole out is refused, while a null given for it is written as NULL: a forgotten
    // value is not taken for a cleared column.
    QVariantMap missing = good;
    missing.remove(QStringLiteral("TICKET_ID"));
    EXPECT_THROW(v.Filled(missing), EStatementError);
    const TStatementVariant& locks = reg.Get(QStringLiteral("TicketDate"), QStringLiteral("LOCKS"));
    QVariantList tooMany;
    // One key past the limit: 501 are refused, and the same list less its last key, 500, is
    // accepted below. An empty list, a key that is text and a fractional key are refused too.
    for (int i = 0; i < 501; ++i)
        tooMany << i + 1;
    for (const QVariant& keys : {QVariant(QVariantList{}), QVariant(tooMany),
                                 QVariant(QVariantList{1, QStringLiteral("2) OR (1=1")}), QVariant(QVariantList{1.5})})
        EXPECT_THROW(locks.Filled({{"KEYS", keys}}), EStatementError);
    tooMany.removeLast();
    EXPECT_NO_THROW(locks.Filled({{"KEYS", tooMany}}));
    EXPECT_THROW(reg.Get(QStringLiteral("TicketDate"), QStringLiteral("NOPE")), EStatementError);
    EXPECT_THROW(reg.Get(QStringLiteral("Nope")), EStatementError);
}

TEST(StatementRegistry, KindsAlwaysIncludeTheSuperuser)
{
    const TStatementDef* st = Fixture().Find(QStringLiteral("TicketDate"));
    ASSERT_NE(st, nullptr);
    // The fixture's kinds line names only STAFF and MUDCOMPANY; the superuser's bit is added when
    // the file is read, and KindsText names it first.
    EXPECT_EQ(st->Kinds, unsigned(skSuper | skStaff | skMudCompany));
    EXPECT_EQ(KindsText(st->Kinds), QStringLiteral("SUPER STAFF MUDCOMPANY"));
}

TEST(StatementRegistry, RefusesFilesItCannotRead)
{
    struct Case {
        const char* why;
        const char* text;
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"a hole without a kind", "statement A\ntext SELECT * FROM T WHERE K = :K\n", "line 2: the hole :K has no kind"},
        {"two kinds of one hole", "statement A\ntext SELECT 1 FROM T WHERE K = :K\nholes K=number:1\nholes K=text:x\n",
         "line 4"},
        {"an unknown kind", "statement A\ntext SELECT 1 FROM T\nholes K=money:1\n", "cannot read the hole"},
        {"an unknown kind of user", "statement A\nkinds CLERKS\ntext SELECT 1 FROM T\n", "unknown kinds"},
        {"a name twice", "statement A\ntext SELECT 1 FROM T\nstatement A\ntext SELECT 2 FROM T\n", "named twice"},
        {"a second text with no variant", "statement A\ntext SELECT 1 FROM T\ntext SELECT 2 FROM T\n", "second text"},
        {"a statement with no text", "statement A\nkinds ALL\n", "has no text"},
        {"an unknown line", "statement A\ntxt SELECT 1 FROM T\n", "unknown line"},
    };
    for (const Case& c : cases) {
        try {
            // The failure after this call is reached only if Parse returns. An exception of
            // another type is not caught here and fails the test by itself.
            TStatementRegistry::Parse({{QStringLiteral("bad"), QString::fromLatin1(c.text)}});
            ADD_FAILURE() << c.why << ": read without an error";
        } catch (const EStatementError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
        }
    }
}

// The key policy of every base form, as a table of control kind and name x key, sent as
// real key events to the focused control.

#include "Support.h"

#include "app/MyMessages.h"
#include "platform/data/DataError.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A changes-pending link whose answer is a plain flag, so a case can switch the guard on without
// editing a record. Cancel and apply both just clear the flag, and the arguments of the apply are
// ignored.
struct TPendingLink final : TCachedDataSetLink {
    TDataSet* Ds;
    bool Pending = false;
    explicit TPendingLink(TDataSet* ds) : Ds(ds) {}
    TDataSet* DataSet() const override { return Ds; }
    bool HasPendingChanges() const override { return Pending; }
    void CancelPendingChanges() override { Pending = false; }
    void ApplyCachedUpdates(int, QString*) override { Pending = false; }
};

// A small form with one control of every kind the policy names.
class TKeyForm : public TFBase {
public:
    // Builds the controls first and calls FormCreate last, so that the controls, the data source
    // and the pending link exist when the base class does its creation work. The object names
    // matter as much as the types: the four grids are of one class, yet the table expects them to
    // answer Enter differently.
    TKeyForm() : TFBase("FKeyTest")
    {
        auto* page = PageControl->AddPage("Page");
        auto* lay = new QVBoxLayout(page);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            lay->addWidget(w);
            return w;
        };
        add(new TEdit, "EName");
        auto* tagged = static_cast<TEdit*>(add(new TEdit, "ECaseKept"));
        // The table types a lower-case a both here and into EName: in this edit it stays a, in
        // EName it becomes A.
        tagged->SetTag(2220);
        Lookup = static_cast<TLookupEdit*>(add(new TLookupEdit, "ELOOKUPNAME"));
        // The handlers count into members of the form, so a case can read how often its key ran a
        // lookup or a double click.
        Lookup->OnChange = [this](TLookupEdit*) { ++LookupRuns; };
        add(new TAdvEdit, "EQTY");
        add(new TwwDBComboBox, "CBType");
        add(new QCheckBox("x"), "CheckOne");
        add(new QCheckBox("y"), "CheckTwo");
        add(new TDBMemo, "DBMemoNote");
        add(new TwwDBDateTimePicker, "DTPicker");
        Rows.FastFields << "ID,3,0" << "NAME,1,20";
        Rows.Open();
        Rows.AppendRecord({1, "ONE"});
        Rows.AppendRecord({2, "TWO"});
        Source.SetDataSet(&Rows);
        for (const char* name : {"DBGridOrders", "DBGridOther", "DBGridTicket", "DBServices"}) {
            auto* grid = static_cast<TwwDBGrid*>(add(new TwwDBGrid, name));
            grid->SetDataSource(&Source);
            grid->OnDblClick = [this](TwwDBGrid*) { ++DblClicks; };
        }
        auto link = std::make_unique<TPendingLink>(&Rows);
        // The plain pointer is taken before the move, because link is empty after it and
        // ClientDataSets then owns the object. The cases set the flag through this pointer.
        Pending = link.get();
        ClientDataSets.Add(std::move(link));
        FormCreate();
    }
    TThinDataSet Rows;
    TDataSource Source;
    TLookupEdit* Lookup;
    TPendingLink* Pending;
    int LookupRuns = 0;
    int DblClicks = 0;
};

// One row is one key press on a fresh form. The first five members set the case up, the others say
// what must hold afterwards. A null FocusAfter or TextAfter skips that check, while a null Message
// demands that no box was shown.
struct TKeyCase {
    const char* Control;
    int Key;
    const char* Typed;        // the character sent (empty: a key without text)
    bool ChangesPending;
    bool ForceLookup;
    // Expected:
    bool ReachesControl;      // the control saw the key
    const char* FocusAfter;   // the focused control afterwards
    int DblClicks;
    int LookupRuns;
    bool Closed;
    const char* TextAfter;    // of a line edit, nullptr: not checked
    const char* Message;      // the message box shown, nullptr: none
};

const char* Pending = "Changes pending. Please Post or Cancel First";

// The rows differ by name as well as by kind. With changes pending, Enter in DBGridOrders still
// runs the double click once, while DBGridOther shows the message and runs none; with nothing
// pending DBGridOther runs it once too. DBGridTicket swallows Enter and does neither. In the
// lookup edit Enter is kept from the control and runs one lookup, but with ForceLookup the key
// reaches the control and no lookup is counted.
const TKeyCase KeyCases[] = {
    // control       key                 typed pend  force reach  focus          dbl lk closed text   message
    {"EName",        Qt::Key_A,          "a",  false, false, true,  "EName",       0, 0, false, "A",   nullptr},
    {"ECaseKept",    Qt::Key_A,          "a",  false, false, true,  "ECaseKept",   0, 0, false, "a",   nullptr},
    {"EName",        Qt::Key_Return,     "\r", false, false, true,  "EName",       0, 0, false, nullptr, nullptr},
    {"ELOOKUPNAME",  Qt::Key_Return,     "\r", false, false, false, "ELOOKUPNAME", 0, 1, false, nullptr, nullptr},
    {"ELOOKUPNAME",  Qt::Key_Return,     "\r", false, true,  true,  "ELOOKUPNAME", 0, 0, false, nullptr, nullptr},
    {"ELOOKUPNAME",  Qt::Key_Escape,     "\x1b", false, false, false, "ELOOKUPNAME", 0, 1, false, "*", nullptr},
    {"EName",        Qt::Key_Escape,     "\x1b", false, false, false, nullptr,     0, 0, true,  nullptr, nullptr},
    {"EQTY",         Qt::Key_Return,     "\r", false, false, true,  "EQTY",        0, 0, false, nullptr, nullptr},
    {"CBType",       Qt::Key_Return,     "\r", false, false, true,  "CBType",      0, 0, false, nullptr, nullptr},
    {"CBType",       Qt::Key_Escape,     "\x1b", false, false, true, "CBType",     0, 0, false, nullptr, nullptr},
    {"CheckOne",     Qt::Key_Return,     "\r", false, false, false, "CheckTwo",    0, 0, false, nullptr, nullptr},
    {"DBMemoNote",   Qt::Key_Return,     "\r", false, false, true,  "DBMemoNote",  0, 0, false, nullptr, nullptr},
    {"DBGridOrders", Qt::Key_Return,     "\r", true,  false, false, "DBGridOrders", 1, 0, false, nullptr, nullptr},
    {"DBGridOther",  Qt::Key_Return,     "\r", true,  false, false, "DBGridOther", 0, 0, false, nullptr, Pending},
    {"DBGridOther",  Qt::Key_Return,     "\r", false, false, false, "DBGridOther", 1, 0, false, nullptr, nullptr},
    {"DBGridTicket", Qt::Key_Return,     "\r", false, false, false, "DBGridTicket", 0, 0, false, nullptr, nullptr},
    {"DBGridOther",  Qt::Key_Escape,     "\x1b", false, false, true, "DBGridOther", 0, 0, false, nullptr, nullptr},
    {"DBGridOther",  Qt::Key_Insert,     "",   false, false, false, "DBGridOther", 0, 0, false, nullptr, nullptr},
    {"EName",        Qt::Key_Insert,     "",   false, false, true,  "EName",       0, 0, false, nullptr, nullptr},
    {"EName",        Qt::Key_F1,         "",   false, false, false, "EName",       0, 0, false, nullptr, nullptr},
    {"DTPicker",     Qt::Key_1,          "1",  false, false, false, "DTPicker",    0, 0, false, nullptr, nullptr},
    {"DTPicker",     Qt::Key_Escape,     "\x1b", false, false, false, "DTPicker",  0, 0, false, nullptr, nullptr},
};

// Labels a failing row in the test output; the DBGridOther row with a pending change reads
// "DBGridOther Return pending".
QString CaseName(const TKeyCase& c)
{
    return QString("%1 %2 %3%4").arg(c.Control, QKeySequence(c.Key).toString(),
                                       c.ChangesPending ? "pending" : "", c.ForceLookup ? "force" : "");
}

// Counts the key presses that reach a control (the form's filter runs before it).
struct TKeyCounter : QObject {
    int Presses = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) ++Presses;
        // Returning false passes the press on, so counting it does not change what the control
        // does with it.
        return false;
    }
};

}  // namespace

class KeyPolicy : public BaseFormTest {};

TEST_F(KeyPolicy, TableOfControlKindAndNameByKey)
{
    for (const TKeyCase& c : KeyCases) {
        SCOPED_TRACE(CaseName(c).toStdString());
        // The session object is shared by all rows, so both values are written again for each one.
        // A ForceLookup left at true would carry over into the next row, and an old
        // LookupRequested could satisfy the last check without a lookup.
        QVN_Login().ForceLookup = c.ForceLookup;
        QVN_Login().LookupRequested = false;
        TKeyForm form;
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Lookup->setText("ABC");
        QCoreApplication::processEvents();
        // Setting the text may itself run OnChange, at once or through the event loop. The counter
        // is cleared after both, so it holds just what the key causes.
        form.LookupRuns = 0;
        form.Pending->Pending = c.ChangesPending;
        QWidget* control = form.findChild<QWidget*>(c.Control);
        ASSERT_TRUE(control);
        control->setFocus();
        QCoreApplication::processEvents();
        // Enter in a grid needs a current cell to act on, and giving the grid the focus is not
        // relied on to choose one.
        if (auto* grid = qobject_cast<TwwDBGrid*>(control)) grid->setCurrentIndex(grid->model()->index(0, 0));
        ASSERT_EQ(QApplication::focusWidget(), control);
        TKeyCounter counter;
        control->installEventFilter(&counter);
        TMessageBoxRecorder boxes;
        // sendEvent delivers the event before it returns and does not take ownership, so the event
        // can live on the stack. The events processed after it let queued work finish before the
        // results are read.
        QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier, QString::fromLatin1(c.Typed));
        QApplication::sendEvent(control, &press);
        QCoreApplication::processEvents();
        control->removeEventFilter(&counter);

        EXPECT_EQ(counter.Presses > 0, c.ReachesControl);
        EXPECT_EQ(form.DblClicks, c.DblClicks);
        EXPECT_EQ(form.LookupRuns, c.LookupRuns);
        EXPECT_EQ(!form.isVisible(), c.Closed);
        // The Escape that closes the form leaves no focus worth checking, so that row has a null
        // name here.
        if (c.FocusAfter) {
            ASSERT_TRUE(QApplication::focusWidget());
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.FocusAfter);
        }
        if (c.TextAfter) EXPECT_EQ(qobject_cast<QLineEdit*>(control)->text(), c.TextAfter);
        if (c.Message) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].Text, c.Message);
        } else {
            EXPECT_TRUE(boxes.Calls().empty());
        }
        // Escape in the lookup edit also counts one run, since it changes the text from ABC to *,
        // but the request flag is demanded for Enter and not for Escape.
        if (c.LookupRuns && c.Key != Qt::Key_Escape) EXPECT_TRUE(QVN_Login().LookupRequested);
    }
}

TEST_F(KeyPolicy, CtrlDeleteIsSwallowedEverywhereAndServicesGridMovesToNextColumn)
{
    TKeyForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* edit = form.findChild<QLineEdit*>("EName");
    edit->setText("AB");
    edit->setFocus();
    // With the cursor before A there is text for the key to remove. Ctrl+Delete must leave AB as
    // it is, and the plain Delete then gives B, which shows that the edit does react to the key
    // without Ctrl.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "AB");
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "B");

    auto* grid = form.findChild<TwwDBGrid*>("DBServices");
    grid->setFocus();
    // Starting in column 0, one Enter must end in column 1. The double click counter stays at 0,
    // so in this grid Enter moves and does not open the row.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_TRUE(grid->property("EnterMovesToNextColumn").toBool());
    EXPECT_EQ(form.DblClicks, 0);
}

// The edit is made through the dataset and left open, as if the user had typed and not left the
// row. Enter must bring the state from dsEdit back to dsBrowse with the new name kept, and still
// run the double click once.
TEST_F(KeyPolicy, EnterInAGridPostsItsEditFirst)
{
    TKeyForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* grid = form.findChild<TwwDBGrid*>("DBGridOrders");
    grid->setFocus();
    form.Rows.First();
    form.Rows.Edit();
    form.Rows.FieldByName("NAME")->SetAsString("CHANGED");
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(form.Rows.State(), dsBrowse);
    EXPECT_EQ(form.Rows.FieldByName("NAME")->AsString(), "CHANGED");
    EXPECT_EQ(form.DblClicks, 1);
}

TEST_F(KeyPolicy, EnterOnARowItsValidatorRefusesKeepsTheRowAndTheProgram)
{
    // Enter in a grid posts its row outside any button: a refusal used to escape the key
    // handler and end the program.
    struct Case {
        const char* what;
        std::function<void()> refuse;
        int messages;
    };
    // Abort() means the validator has already told the user, so no further message may appear. The
    // text of an EDatabaseError has not been shown yet and must reach the error handler exactly
    // once.
    const Case cases[] = {
        {"abort after its own message", [] { Abort(); }, 0},
        {"database error", [] { throw EDatabaseError(QStringLiteral("Carrier Name Missing")); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKeyForm form;
        QStringList shown;
        SetControlErrorHandler([&shown](const QString& m) { shown << m; });
        // The handler writes into the local list. The guard is declared after the list and so runs
        // before the list is destroyed, also when an ASSERT leaves the test early.
        const auto unhook = qScopeGuard([] { SetControlErrorHandler(nullptr); });
        form.Rows.BeforePost = [&c](TDataSet*) { c.refuse(); };
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto* grid = form.findChild<TwwDBGrid*>("DBGridOrders");
        grid->setFocus();
        form.Rows.First();
        form.Rows.Edit();
        form.Rows.FieldByName("NAME")->SetAsString("CHANGED");
        EXPECT_NO_THROW(QTest::keyClick(grid, Qt::Key_Return));
        // A refused post leaves the row in edit with the typed text, so the user can correct it,
        // and the double click must not run on a row that was not stored.
        EXPECT_EQ(form.Rows.State(), dsEdit);
        EXPECT_EQ(form.Rows.FieldByName("NAME")->AsString(), "CHANGED");
        EXPECT_EQ(form.DblClicks, 0);
        EXPECT_EQ(shown.size(), c.messages);
        // The validator still refuses at this point, so the open edit is thrown away before the
        // form is destroyed.
        form.Rows.Cancel();
    }
}

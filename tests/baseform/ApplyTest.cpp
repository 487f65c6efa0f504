// Post, cancel and apply over the data module's and the form's client datasets, the
// changes-pending guard and the delete mode's wording.

#include "Support.h"

#include "app/MyMessages.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"

namespace {

class TTwoSetForm : public TFBase {
public:
    TTwoSetForm() : TFBase("FApplyTest")
    {
        First.OpenEmpty();
        Second.OpenEmpty();
        ClientDataSets.Add(&First);
        ClientDataSets.Add(&Second);
        FormCreate();
    }
    TFakeCachedDataSet First{"ThinFirst"};
    TFakeCachedDataSet Second{"ThinSecond"};
};

}  // namespace

class Apply : public BaseFormTest {};

TEST_F(Apply, SecondOfTwoFailsFirstIsStoredSecondKeepsItsLog)
{
    struct Case {
        const char* ServerText;
        const char* Shown;
    };
    const Case cases[] = {
        {"violation of FOREIGN KEY constraint for field NAME", "violation of FOREIGN KEY constraint "},
        {"!Quantity may not be negative", "!Quantity may not be negative !\r\rCorrect or Cancel Changes to continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ServerText);
        LastShownServerError.clear();
        TTwoSetForm form;
        form.show();
        form.First.AppendRecord({1, "FIRST"});
        form.Second.AppendRecord({2, "SECOND"});
        form.Second.FailText = c.ServerText;
        TMessageBoxRecorder boxes;
        form.BtPostClick();

        EXPECT_EQ(form.First.StoredName(1), "FIRST");
        EXPECT_FALSE(form.First.HasPendingChanges());
        EXPECT_EQ(form.First.LastKind, 2);
        EXPECT_TRUE(form.Second.HasPendingChanges());
        EXPECT_EQ(form.Second.StoredName(2), "<none>");
        EXPECT_TRUE(SQLErrorRaised);
        EXPECT_EQ(LastServerError, c.ServerText);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, c.Shown);
        EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);

        // The user corrects the cause and posts again: only the second is sent.
        form.Second.FailText.clear();
        form.BtPostClick();
        EXPECT_EQ(form.Second.StoredName(2), "SECOND");
        EXPECT_EQ(form.First.ApplyCalls, 1);
        EXPECT_FALSE(SQLErrorRaised);
    }
}

TEST_F(Apply, DataModuleFirstAndAFailureStopsTheRun)
{
    TFakeCachedDataSet dm("ThinTickets");
    dm.OpenEmpty();
    DataModuleDataSets().Add(&dm);
    TTwoSetForm form;
    dm.AppendRecord({7, "DM"});
    form.First.AppendRecord({1, "FIRST"});
    dm.FailText = "lock conflict";
    TMessageBoxRecorder boxes;
    form.DoApplyUpdates();
    EXPECT_EQ(form.First.ApplyCalls, 0);  // after the failing one: not applied
    EXPECT_TRUE(form.First.HasPendingChanges());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // The same refusal on a later Post is a new request: it shows again.
    form.DoApplyUpdates();
    EXPECT_EQ(boxes.Calls().size(), 2u);
    // The socket's handler already showed this text for the request: not again.
    dm.DuringFailedApply = [] { LastShownServerError = "lock conflict"; };
    form.DoApplyUpdates();
    EXPECT_EQ(boxes.Calls().size(), 2u);
}

TEST_F(Apply, PostThatAValidatorRefusesKeepsTheRowAndAppliesNothing)
{
    // The validator shows its own message and aborts: the Post button used to let the
    // abort out of the click and end the program.
    TTwoSetForm form;
    form.show();
    form.First.AppendRecord({1, "FIRST"});
    form.Second.AppendRecord({2, "SECOND"});
    form.Second.BeforePost = [](TDataSet*) { Abort(); };
    form.Second.Edit();
    form.Second.FieldByName("NAME")->SetAsString("TYPED");
    TMessageBoxRecorder boxes;
    EXPECT_NO_THROW(form.BtPostClick());
    EXPECT_EQ(form.Second.State(), dsEdit);
    EXPECT_EQ(form.Second.FieldByName("NAME")->AsString(), "TYPED");
    EXPECT_EQ(form.Second.ApplyCalls, 0);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(Apply, StringFieldsOfTheCurrentRecordAreCleanedAndAnOpenEditIsPosted)
{
    TTwoSetForm form;
    form.First.AppendRecord({1, "X"});
    form.First.Edit();
    form.First.FieldByName("NAME")->SetAsString("A|B   C ");
    form.DoApplyUpdates();
    EXPECT_EQ(form.First.State(), dsBrowse);
    EXPECT_EQ(form.First.StoredName(1), "A-B C");
}

TEST_F(Apply, PendingGuardAndDeleteModeWording)
{
    TTwoSetForm form;
    form.show();
    TMessageBoxRecorder boxes("&No");
    form.First.AppendRecord({1, "X"});

    // Closing with a change: the message, and the form stays.
    form.BtCloseClick();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Changes pending. Please Post or Cancel First");

    // Delete mode: the wording changes everywhere, Post with nothing pending asks nothing.
    form.BtDeleteClick();
    EXPECT_TRUE(form.MsgNeedToPost());
    EXPECT_EQ(boxes.Calls().back().Text, "Deletions pending. Please Post or Cancel First");
    form.BtDelete->SetCaption("Void");
    EXPECT_TRUE(form.MsgNeedToPost());
    EXPECT_EQ(boxes.Calls().back().Text, "Void pending. Please Post or Cancel First");
    form.BtDelete->SetCaption("Delete");

    form.DoCancelUpdates();
    const size_t before = boxes.Calls().size();
    form.BtPostClick();
    EXPECT_EQ(boxes.Calls().size(), before);
    EXPECT_TRUE(DeleteMode);

    // The next Cancel with a change asks " Deletions?"; No applies.
    form.First.AppendRecord({2, "Y"});
    form.BtCancelClick();
    EXPECT_EQ(boxes.Calls().back().Text, "Cancel Deletions?");
    EXPECT_EQ(form.First.StoredName(2), "Y");
    EXPECT_FALSE(DeleteMode);

    // Cancel answered Yes throws the change away.
    boxes.SetAnswer("&Yes");
    form.First.AppendRecord({3, "Z"});
    form.BtCancelClick();
    EXPECT_EQ(boxes.Calls().back().Text, "Cancel Changes?");
    EXPECT_FALSE(form.First.Locate("ID", 3, {}));
    form.BtCloseClick();
    EXPECT_FALSE(form.isVisible());
}

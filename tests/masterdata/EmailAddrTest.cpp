// The e-mail address dialog: the address book's OK in each state of the typed address,
// the remembered recipient, and the comment lines handed over on every close.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/EmailAddr.h"
#include "platform/ui/DBControls.h"
#include "support/LoggedIn.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class EmailAddrTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        Session->CurrentHouseUniqueNum = 1;
        InstallEmailCommentsHook();  // as the master-data layer does at start-up
        WriteRegistryString("Email_Name", "");
        WriteRegistryString("Email_Address", "");
    }
    TFEmailAddr* Open()
    {
        auto* d = new TFEmailAddr(nullptr);
        d->show();
        return d;
    }
    int Rows(const QString& email)
    {
        // read on the owner's connection: a check is no request of the road's user
        if (OwnerSocket() != DM->ThinQuery.ThinClientSocket()) CommitRetain();
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText("SELECT COUNT(*) N FROM MUDENGINEERS WHERE HOUSE_UNIQUENUM = 1 AND EMAIL = :E");
        ThinOpen(&q, {email});
        return FieldInt(q, "N");
    }
};

TEST_F(EmailAddrTest, AddressBookOk)
{
    struct Case {
        const char* typed;
        const char* message;  // the one box shown, or empty
        int stored;           // rows of the trimmed address afterwards
        bool pending;
    } cases[] = {
        {"   ", "", 0, false},
        {"bob.example.com", "Email Address Invalid", 0, true},
        {"  bob@example.com ", "", 1, false},  // last: the pick remembers it
    };
    for (const Case& c : cases) {
        QPointer<TFEmailAddr> d = Open();
        d->BTEmailClick();
        EXPECT_EQ(d->BTOk->text(), "OK");
        d->BTInsertNewClick();
        d->ThinMudEngineers.FieldByName("NAME")->SetAsString("  BOB  ");
        d->ThinMudEngineers.FieldByName("EMAIL")->SetAsString(c.typed);
        TMessageBoxRecorder boxes;
        d->BTOkClick();
        ASSERT_EQ(boxes.Calls().size(), QString(c.message).isEmpty() ? 0u : 1u) << c.typed;
        if (!boxes.Calls().empty()) EXPECT_EQ(boxes.Calls()[0].Text, c.message);
        EXPECT_EQ(Rows(QString(c.typed).trimmed()), c.stored) << c.typed;
        EXPECT_EQ(d->ThinMudEngineers.HasPendingChanges(), c.pending) << c.typed;
        // Back in send mode whatever the address was.
        EXPECT_FALSE(d->AddressMode());
        EXPECT_EQ(d->BTOk->text(), "Send");
        if (c.pending) EXPECT_EQ(d->EMailAddress->text(), c.typed);
        d->BTCancelClick();
    }
    // The stored address is remembered for the next use, trimmed, with its new key.
    QPointer<TFEmailAddr> d = Open();
    EXPECT_EQ(d->EMailAddress->text(), "bob@example.com");
    EXPECT_EQ(d->EmailName->text(), "BOB");
    EXPECT_EQ(FieldText(d->ThinMudEngineers, "EMAIL"), "bob@example.com");
    EXPECT_GT(FieldInt(d->ThinMudEngineers, "ENGINEER_UNIQUENUM"), 0);
    d->BTCancelClick();
}

// A recipient typed rather than picked is the one mailed and remembered: every sender
// reads the remembered one.  Cancel keeps the earlier one.
TEST_F(EmailAddrTest, SendRemembersTheRecipientShownAndCancelDoesNot)
{
    WriteRegistryString("Email_Address", "earlier@site.test");
    QPointer<TFEmailAddr> d = Open();
    d->EMailAddress->setText(" typed@site.test ");
    d->EmailName->setText("TYPED");
    d->BTCancelClick();
    EXPECT_EQ(ReadRegistryString("Email_Address"), "earlier@site.test");
    d = Open();
    EXPECT_EQ(d->EMailAddress->text(), "earlier@site.test");
    d->EMailAddress->setText(" typed@site.test ");
    d->EmailName->setText("TYPED");
    d->BTOkClick();
    EXPECT_EQ(ReadRegistryString("Email_Address"), "typed@site.test");
    EXPECT_EQ(ReadRegistryString("Email_Name"), "TYPED");
}

TEST_F(EmailAddrTest, CommentLinesReachTheMailOnEveryClose)
{
    QPointer<TFEmailAddr> d = Open();
    d->EmailComments->setPlainText("Load on truck 4\nCall on arrival");
    d->reject();  // Escape and the close box end here
    EXPECT_TRUE(d.isNull() || !d->isVisible());
    ASSERT_TRUE(PrintingHooks().EmailComments);
    EXPECT_EQ(PrintingHooks().EmailComments(), (QStringList{"Load on truck 4", "Call on arrival"}));

    d = Open();
    EXPECT_EQ(d->BTOk->text(), "Send");
    d->BTOkClick();
    EXPECT_TRUE(Session->EmailComments.isEmpty());  // a mail without comments starts empty
}

}  // namespace

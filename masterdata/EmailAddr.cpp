/*
 * Asks for a recipient and comment lines before something is emailed, and keeps a list of names
 * and addresses for the current house. One dialog serves as two views: the comment view, where
 * BTOk sends, and the address list, where BTOk accepts a row and PickAddress leads back. Nothing
 * is returned through the dialog itself: the recipient goes to the registry strings Email_Name and
 * Email_Address, the comment lines to the login session. InstallEmailCommentsHook lets the
 * printing code read those lines from there.
 */
#include "masterdata/EmailAddr.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

void InstallEmailCommentsHook()
{
    // The lambda captures no dialog and reads the session at each call, so it yields the comments
    // of the dialog closed last, even though that dialog is gone by then.
    PrintingHooks().EmailComments = [] { return QVN_Login().EmailComments; };
}

TFEmailAddr::TFEmailAddr(QWidget* owner) : QDialog(owner)
{
    setObjectName("FEmailAddr");
    setWindowTitle(QStringLiteral(" Enter Email Address"));
    // The dialog deletes itself on closing, so a caller must take the results from the registry
    // and the session, not from its controls.
    setAttribute(Qt::WA_DeleteOnClose);
    ThinMudEngineers.Name = QStringLiteral("ThinMudEngineers");
    ThinMudEngineers.SetSQLText(StatementText(QStringLiteral("ThinMudEngineers")));
    // Inserts, edits and deletes in the list stay in the cache until BTOkClick applies them;
    // BTCancelClick can still drop them together.
    ThinMudEngineers.SetUpdateMethod(umCached);
    ThinMudEngineers.UpdateTableName = QStringLiteral("MUDENGINEERS");
    ThinMudEngineers.PrimeFields = {QStringLiteral("ENGINEER_UNIQUENUM")};
    if (DM) ThinMudEngineers.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    ThinMudEngineers.BeforePost = [](TDataSet* ds) {
        for (const char* f : {"NAME", "EMAIL"})
            ds->FieldByName(QLatin1String(f))->SetAsString(ds->FieldByName(QLatin1String(f))->AsString().trimmed());
        // A null or zero key marks a new row, which gets its number and house only now, at the
        // post; an insert cancelled earlier uses up no number. Rows that already have a key keep
        // both values.
        TField* key = ds->FieldByName(QStringLiteral("ENGINEER_UNIQUENUM"));
        if (key->IsNull() || key->AsInteger() == 0) {
            key->SetAsInteger(DM ? DM->UniqueNum() : 0);
            ds->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(QVN_Login().CurrentHouseUniqueNum);
        }
    };
    DSThinMudEngineers.SetDataSet(&ThinMudEngineers);

    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EmailName = new TEdit(this);
    EmailName->setObjectName("EmailName");
    EMailAddress = new TEdit(this);
    EMailAddress->setObjectName("EMailAddress");
    form->addRow(QStringLiteral("Name"), EmailName);
    form->addRow(QStringLiteral("Email Address"), EMailAddress);
    top->addLayout(form);
    BTEmail = new QPushButton(QStringLiteral("Lookup Email Addresses"), this);
    BTEmail->setObjectName("BTEmail");
    top->addWidget(BTEmail);
    LEmailComments = new QLabel(QStringLiteral("  Email Comment(s)"), this);
    LEmailComments->setObjectName("LEmailComments");
    top->addWidget(LEmailComments);
    EmailComments = new QPlainTextEdit(this);
    EmailComments->setObjectName("EmailComments");
    top->addWidget(EmailComments, 1);
    DBGridMudEngineers = new TwwDBGrid(this);
    DBGridMudEngineers->setObjectName("DBGridMudEngineers");
    DBGridMudEngineers->SetDataSource(&DSThinMudEngineers);
    DBGridMudEngineers->SetSelected({QStringLiteral("NAME\t30\tName"), QStringLiteral("EMAIL\t40\tEmail Address")});
    top->addWidget(DBGridMudEngineers, 1);
    auto* buttons = new QHBoxLayout;
    BTOk = new QPushButton(QStringLiteral("Send"), this);
    BTOk->setObjectName("BTOk");
    BTCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BTCancel->setObjectName("BTCancel");
    BTInsertNew = new QPushButton(QStringLiteral("Insert New"), this);
    BTInsertNew->setObjectName("BTInsertNew");
    BTDelete = new QPushButton(QStringLiteral("Delete"), this);
    BTDelete->setObjectName("BTDelete");
    // Push buttons in a QDialog are auto-default, so Enter in an edit could press one; these four
    // must be pressed deliberately.
    for (QPushButton* b : {BTOk, BTCancel, BTInsertNew, BTDelete}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    connect(BTEmail, &QPushButton::clicked, this, [this] { BTEmailClick(); });
    connect(BTOk, &QPushButton::clicked, this, [this] { BTOkClick(); });
    connect(BTCancel, &QPushButton::clicked, this, [this] { BTCancelClick(); });
    connect(BTInsertNew, &QPushButton::clicked, this, [this] { BTInsertNewClick(); });
    connect(BTDelete, &QPushButton::clicked, this, [this] { BTDeleteClick(); });
    DBGridMudEngineers->OnDblClick = [this](TwwDBGrid*) { PickAddress(); };

    EmailName->setText(ReadRegistryString(QStringLiteral("Email_Name")));
    EMailAddress->setText(ReadRegistryString(QStringLiteral("Email_Address")));
    // The dialog starts in the comment view. The hidden grid is more than looks: AddressMode
    // derives the current view from it.
    DBGridMudEngineers->hide();
    BTDelete->hide();
    BTInsertNew->hide();
    ThinOpen(&ThinMudEngineers, {QVN_Login().CurrentHouseUniqueNum});
    // Puts the list on the remembered recipient, since PickAddress takes whichever row is current.
    if (!EMailAddress->text().isEmpty()) ThinMudEngineers.Locate(QStringLiteral("Email"), EMailAddress->text(), {});
    resize(420, 320);
    ScaleFormByZoom(this, ScreenZoom);
}

// Tests isHidden rather than isVisible, because isVisible is also false while the dialog itself
// has not been shown yet.
bool TFEmailAddr::AddressMode() const { return !DBGridMudEngineers->isHidden(); }

void TFEmailAddr::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EmailComments->setFocus();
}

// Switches to the address list. The captions and visibilities set here are undone one by one in
// PickAddress, so a control added to one must be added to the other.
void TFEmailAddr::BTEmailClick()
{
    EmailComments->hide();
    LEmailComments->hide();
    DBGridMudEngineers->show();
    BTOk->setText(QStringLiteral("OK"));
    BTDelete->show();
    BTInsertNew->show();
}

// Takes the current row as recipient, remembers it, and returns to the comment view. With an empty
// list the typed recipient stays. The switch back stands outside the try, so a failed read or
// registry write cannot leave the user stuck in the list.
void TFEmailAddr::PickAddress()
{
    try {
        if (HasRow(&ThinMudEngineers)) {
            EmailName->setText(FieldText(ThinMudEngineers, "NAME"));
            EMailAddress->setText(FieldText(ThinMudEngineers, "EMAIL"));
            WriteRegistryString(QStringLiteral("Email_Address"), EMailAddress->text());
            WriteRegistryString(QStringLiteral("Email_Name"), EmailName->text());
        }
    } catch (...) {
        // The recipient stays as typed.
    }
    EmailComments->show();
    LEmailComments->show();
    DBGridMudEngineers->hide();
    BTOk->setText(QStringLiteral("Send"));
    BTDelete->hide();
    BTInsertNew->hide();
    EmailComments->setFocus();
}

void TFEmailAddr::BTOkClick()
{
    if (!AddressMode()) {
        // Send: the recipient shown, typed or picked, is the one remembered; the senders
        // read it from there.
        WriteRegistryString(QStringLiteral("Email_Address"), EMailAddress->text().trimmed());
        WriteRegistryString(QStringLiteral("Email_Name"), EmailName->text().trimmed());
        done(QDialog::Accepted);
        return;
    }
    if (ThinMudEngineers.HasPendingChanges() || ThinMudEngineers.State() != dsBrowse) {
        // Posting first runs BeforePost, so the address checked below is already trimmed and a new
        // row has its key before the cache is applied.
        if (ThinMudEngineers.State() != dsBrowse) ThinMudEngineers.Post();
        const QString email = FieldText(ThinMudEngineers, "EMAIL").trimmed();
        if (email.isEmpty()) {
            // A blank address abandons all cached changes, not just this row: an "Insert New" left
            // empty and confirmed with OK leaves no record behind.
            ThinMudEngineers.CancelPendingChanges();
        } else if (email.contains(QLatin1Char('@'))) {
            QString error;
            ThinMudEngineers.ApplyCachedUpdates(2, &error);
        } else {
            ShowMessageBox(QStringLiteral("Email Address Invalid"), mtError, mbOK);
        }
    }
    PickAddress();
}

void TFEmailAddr::BTCancelClick()
{
    if (!AddressMode()) {
        done(QDialog::Rejected);
        return;
    }
    if (ThinMudEngineers.State() != dsBrowse) ThinMudEngineers.Cancel();
    // Cancel in the list works in steps: with cached changes it drops them and stays in the list,
    // and only a further click leaves it.
    if (ThinMudEngineers.HasPendingChanges()) {
        ThinMudEngineers.CancelPendingChanges();
        return;
    }
    PickAddress();
}

void TFEmailAddr::BTInsertNewClick()
{
    ThinMudEngineers.Append();
    DBGridMudEngineers->setFocus();
}

void TFEmailAddr::BTDeleteClick()
{
    // Removes the row from the cached list only; the deletion reaches the table when BTOkClick
    // applies the cache.
    if (HasRow(&ThinMudEngineers)) ThinMudEngineers.Delete();
}

void TFEmailAddr::done(int result)
{
    // Every close, a cancelled one too, hands the comment lines over.
    QVN_Login().EmailComments = EmailComments->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty string, not an empty list; clearing it keeps "no
    // comment" from counting as one blank line. "a\nb" stays two lines. This must precede
    // QDialog::done, which ends the dialog and lets the caller go on.
    if (QVN_Login().EmailComments == QStringList{QString()}) QVN_Login().EmailComments.clear();
    QDialog::done(result);
}

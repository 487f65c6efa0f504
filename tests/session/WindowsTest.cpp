/*
 * Drives the address chooser and the login dialog without showing them: the tests set the widgets'
 * texts, call the button handlers, accept() or reject(), and read the outcome. The chooser's
 * outcome goes through the settings, which the test fills before the form is made and reads again
 * after it is gone. The login dialog's outcome is the pair of texts from Result().
 */
#include "app/PasswordDlg.h"
#include "app/ThinIPForm.h"

#include "ThinNet/wire/ThinRoutines.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The chooser reads the remembered addresses without IPForTesting, adds that one
// itself and selects it, and writes the list back even after Cancel.
TEST(SessionWindows, AddressChooserKeepsItsList)
{
    QTemporaryDir dir;
    // QSettings applies this path only to objects made later, so it must come before the first
    // ThinServerSettings().
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        auto s = ThinServerSettings();
        s->setValue(QStringLiteral("Misc/IPForTesting"), QStringLiteral("10.0.0.5"));
        // The count covers indices 0 to 3, among them a repeat of IPForTesting and an entry of
        // blanks.
        s->setValue(QStringLiteral("Misc/IP Address Count"), 4);
        s->setValue(QStringLiteral("Misc/IPAddress 0"), QStringLiteral("zeta.example"));
        s->setValue(QStringLiteral("Misc/IPAddress 1"), QStringLiteral("10.0.0.5"));
        s->setValue(QStringLiteral("Misc/IPAddress 2"), QStringLiteral("  "));
        s->setValue(QStringLiteral("Misc/IPAddress 3"), QStringLiteral("alpha.example"));
    }
    {
        TThinIPForm form;
        EXPECT_EQ(Items(form.IPComboBox),
                  (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("alpha.example"), QStringLiteral("zeta.example")}));
        EXPECT_EQ(form.IPComboBox->currentText(), QStringLiteral("10.0.0.5"));
        // The hook answers in place of a prompt, so BitBtn3Click gets its new address without
        // waiting for a user.
        form.PromptHook = [] { return QStringLiteral("beta.example"); };
        form.BitBtn3Click();
        EXPECT_EQ(form.IPComboBox->currentText(), QStringLiteral("beta.example"));
        form.IPComboBox->setCurrentText(QStringLiteral("zeta.example"));
        // Takes the selected address, zeta.example, off the list.
        form.BitBtn4Click();
        // Typed with blanks around it and never added by a button; it must still be saved,
        // trimmed.
        form.IPComboBox->setCurrentText(QStringLiteral(" typed.example "));
        form.reject();
    }
    auto s = ThinServerSettings();
    EXPECT_EQ(s->value(QStringLiteral("Misc/IPForTesting")).toString(), QStringLiteral("typed.example"));
    // Three at the start, plus beta, less zeta, plus the typed one makes four.
    EXPECT_EQ(s->value(QStringLiteral("Misc/IP Address Count")).toInt(), 4);
    QStringList saved;
    for (int i = 0; i < 4; ++i)
        saved << s->value(QStringLiteral("Misc/IPAddress %1").arg(i)).toString();
    EXPECT_EQ(saved, (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("alpha.example"),
                                  QStringLiteral("beta.example"), QStringLiteral("typed.example")}));
    EXPECT_EQ(ReadServerAddress(), QStringLiteral("typed.example"));
}

TEST(SessionWindows, LoginDialogGivesTheTextsOrTheCancelMarker)
{
    TPasswordDlg dlg;
    dlg.eUserName->setText(QStringLiteral("CLERK"));
    dlg.ePassword->setText(QStringLiteral("secret"));
    EXPECT_EQ(dlg.ePassword->echoMode(), QLineEdit::Password);
    dlg.accept();
    EXPECT_EQ(dlg.Result(), (QStringList{QStringLiteral("CLERK"), QStringLiteral("secret")}));
    // The fields still hold CLERK and secret, yet after a cancel neither may come through.
    dlg.reject();
    EXPECT_EQ(dlg.Result(), (QStringList{QStringLiteral("Terminate"), QString()}));
}

}  // namespace

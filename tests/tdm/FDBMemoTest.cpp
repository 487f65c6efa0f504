// The memo dialog on a server dataset: the length limit and counter, upper-casing, Save
// (applied and reopened), Cancel and Clear Text.

#include "Support.h"

#include "app/FDBMemo.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QKeyEvent>

namespace {

/// Types text key by key as the keyboard would.
void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // A letter gets the key code of its capital: 'c' gives Qt::Key_A + 2, which is Qt::Key_C.
        // Other characters go as Key_Space, and the text argument carries the real character. The
        // sum works for A to Z only, so keep accented letters out.
        QKeyEvent press(QEvent::KeyPress, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Binds a cached dataset on mud company 11 to the dialog. Edits stay in the dataset until they are
// applied, and Stored reads the server's own value for comparison.
class MemoDialog : public TdmServer {
protected:
    void SetUp() override {
        TdmServer::SetUp();
        // The save test changes TEL in the shared database, so known values are written back
        // before each test.
        Exec("UPDATE MUDCOMPANIES SET PROVINCE = 'AB', TEL = 'old text' WHERE MUD_UNIQUENUM = 11");
        ds.Name = QStringLiteral("ThinMemoCompany");
        ds.SetThinClientSocket(socket);
        ds.SetUpdateMethod(umCached);
        ds.UpdateTableName = QStringLiteral("MUDCOMPANIES");
        ds.PrimeFields = QStringList{"MUD_UNIQUENUM"};
        // The cast gives PROVINCE the size of 10 that the typing test runs up against.
        ds.SetSQLText(QStringLiteral("SELECT MUD_UNIQUENUM, TEL, CAST(PROVINCE AS VARCHAR(10)) AS PROVINCE FROM "
                                     "MUDCOMPANIES WHERE MUD_UNIQUENUM = 11"));
        ds.Open();
        source.SetDataSet(&ds);
    }
    TFDBMemo* Show(const QString& field) {
        auto* memo = new TFDBMemo();
        memo->DBMemo->SetDataSource(&source);
        memo->DBMemo->SetDataField(field);
        memo->show();
        QApplication::processEvents();
        return memo;
    }
    QString Stored(const char* column) {
        return Scalar(QStringLiteral("SELECT %1 FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 11").arg(column)).toString();
    }

    // Declared before source, so the data source is destroyed first, while the dataset it points
    // to still exists.
    TThinClientDataSet ds;
    TDataSource source;
};

// The counter runs one key behind: ten letters leave it at 9, and the refused eleventh key brings
// it to 10.
TEST_F(MemoDialog, TypingStopsAtTheFieldSizeAndIsUpperCased) {
    QPointer<TFDBMemo> memo = Show(QStringLiteral("PROVINCE"));
    ASSERT_EQ(ds.FieldByName("PROVINCE")->Size, 10);
    memo->Memo->clear();
    Type(memo->Memo, QStringLiteral("abcdefghij"));
    EXPECT_EQ(memo->LUsed->text(), "Used 9 of available 10 chars") << "refreshed before the key takes effect";
    Type(memo->Memo, QStringLiteral("k"));
    EXPECT_EQ(memo->Memo->toPlainText(), "ABCDEFGHIJ") << "no 11th character";
    EXPECT_EQ(memo->LUsed->text(), "Used 10 of available 10 chars");
    memo->close();
}

TEST_F(MemoDialog, SaveAppliesAndReopens) {
    QPointer<TFDBMemo> memo = Show(QStringLiteral("TEL"));
    EXPECT_EQ(memo->Memo->toPlainText(), "old text");
    memo->Memo->clear();
    Type(memo->Memo, QStringLiteral("  new tel "));
    memo->BtSave1->Click();
    QApplication::processEvents();
    EXPECT_EQ(Stored("TEL"), "NEW TEL") << "trimmed and stored on the server";
    EXPECT_FALSE(ds.HasPendingChanges());
    EXPECT_EQ(ds.FieldByName("TEL")->AsString(), "NEW TEL");
    // Without a running event loop, processEvents leaves deferred deletions pending, so they are
    // delivered explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(memo.isNull()) << "the dialog frees itself on close";
}

// Clear sets the field to NULL in the cached row only; the server's value stays.
TEST_F(MemoDialog, CancelRestoresAndClearEmpties) {
    QPointer<TFDBMemo> memo = Show(QStringLiteral("TEL"));
    Type(memo->Memo, QStringLiteral(" more"));
    memo->BTCancel2->Click();
    EXPECT_EQ(memo->Memo->toPlainText(), "old text");
    EXPECT_EQ(ds.FieldByName("TEL")->AsString(), "old text");
    EXPECT_TRUE(memo->isVisible()) << "Cancel leaves the dialog open";
    memo->BTClear2->Click();
    EXPECT_TRUE(memo->Memo->toPlainText().isEmpty());
    EXPECT_TRUE(ds.FieldByName("TEL")->IsNull());
    memo->close();
    EXPECT_TRUE(ds.FieldByName("TEL")->IsNull()) << "closing does not bring it back";
    EXPECT_EQ(Stored("TEL"), "old text") << "nothing applied";
}

}  // namespace

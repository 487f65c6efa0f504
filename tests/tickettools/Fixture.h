#pragma once
// The demo database with scratch tickets made per test, a ticket list as a desk holds
// it, and answers for the dialogs the ticket tools open: message boxes (one answer per
// Yes/No question, in order), the date dialog, the input box and the register pickers.

#include "tdm/Support.h"

#include "app/FormRegistry.h"
#include "app/InputDate.h"
#include "app/MyMessages.h"
#include "app/Session.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <functional>

/// Records every message box; Yes/No questions take the queued answers in order
/// ("&Yes" when the queue is empty).
struct TBoxes {
    QStringList Texts;
    QList<int> Types;
    QStringList Answers;
    TMessageBoxHook Previous;
    TBoxes()
    {
        Previous = SetMessageBoxHook([this](TMessageDialog& d) {
            Texts << d.Text();
            Types << d.DialogType();
            if (!(d.Buttons() & mbYes))
                return d.DefaultResult();
            const QString answer = Answers.isEmpty() ? QStringLiteral("&Yes") : Answers.takeFirst();
            return d.ResultOf(answer);
        });
    }
    ~TBoxes() { SetMessageBoxHook(std::move(Previous)); }
};

/// Answers the date dialog (with Date; an invalid date cancels it) and the input box
/// (with Text) as a user would, and remembers what they showed.
struct TModalAnswers {
    QDate Date;
    QString Text;
    QString DateTicket, DateTitle, InputCaption, InputPrompt, InputDefault;
    bool DateAsked = false, InputAsked = false;
    QTimer Timer;
    TModalAnswers()
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<TFInputDate*>(modal)) {
                DateAsked = true;
                DateTicket = d->TitleTicket_ID->text();
                DateTitle = d->TitleDate->text();
                if (Date.isValid()) {
                    d->MyMonthCalendar->setSelectedDate(Date);
                    d->SpeedButton2Click();
                } else {
                    d->reject();
                }
            } else if (modal && modal->objectName() == QLatin1String("InputBox")) {
                auto* d = static_cast<QDialog*>(modal);
                InputAsked = true;
                InputCaption = d->windowTitle();
                InputPrompt = d->findChild<QLabel*>()->text();
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("InputBoxEdit"));
                InputDefault = edit->text();
                edit->setText(Text);
                d->accept();
            }
        });
        Timer.start();
    }
};

/// A register picker: "shown modally", it runs Pick and closes.
class TTestPicker : public QDialog {
public:
    TTestPicker(QWidget* parent, std::function<void(TTestPicker*)> pick) : QDialog(parent), FPick(std::move(pick)) {}
    int exec() override
    {
        if (FPick)
            FPick(this);
        return Accepted;
    }

private:
    std::function<void(TTestPicker*)> FPick;
};

class ToolsServer : public TdmServer {
protected:
    void SetUp() override
    {
        TdmServer::SetUp();
        ArchiveReadOnly = false;
        PrintMode = 0;
        TQVN_Session& s = QVN_Login();
        s.ReprintFromTransactions = false;
        s.UseUSACounties = false;
        s.PickedCarrierName.clear();
        s.PickedCarrierUniqueNum = 0;
        s.SessionCountyUniqueNum = 0;
        s.SessionCountyName.clear();
        List.Name = QStringLiteral("ThinTicketList");
        List.SetThinClientSocket(socket);
        List.SetSQLText(QStringLiteral(
            "SELECT TICKET_UNIQUENUM, TICKET_ID, TICKET_TYPE, VOID, REF_TICKET_ID, DATETIMECOMPLETED, ISSUEDATE, "
            "PURCHASEORDER, COUNTY_UNIQUENUM, COUNTY_NAME FROM TICKETS WHERE TICKET_UNIQUENUM = :TICKET_UNIQUENUM"));
        List.SetUpdateMethod(umCached);
        List.UpdateTableName = QStringLiteral("TICKETS");
        List.PrimeFields = {QStringLiteral("TICKET_UNIQUENUM")};
    }
    void TearDown() override
    {
        ArchiveReadOnly = false;
        if (List.Active())
            List.CancelPendingChanges();
        List.Close();
        ClearFormRegistries();
        TdmServer::TearDown();
    }

public:
    enum Kind { Posted, Void, Secondary, Open };

protected:
    /// A new ticket of Nisku / Northern Mud: posted 11/03/26 10:15, received 11/01/26,
    /// order "PO-7", carrier 401, county 0; a secondary ticket refers to `parent`.
    static int MakeTicket(Kind kind, const QString& type = QStringLiteral("DT"), int parent = 0)
    {
        static std::atomic<int> next{7710000};
        const int id = next++;
        const QString ref = kind == Secondary ? QStringLiteral("'DT0000%1', %2").arg(parent % 100).arg(parent)
                                              : QStringLiteral("NULL, NULL");
        Exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, "
                            "HOUSE_UNIQUENUM, MUD_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED, PURCHASEORDER, "
                            "REF_TICKET_ID, REF_TICKET_UNIQUENUM, CARRIER_UNIQUENUM, CARRIER_NAME, COUNTY_UNIQUENUM, "
                            "COUNTY_NAME) VALUES (%1, '%2', 'TK%1', '%3', '%4', 1, 10, '2026-11-01', %5, 'PO-7', %6, "
                            "401, 'ROADRUNNER TRANSPORT', 0, NULL)")
                 .arg(id)
                 .arg(type)
                 .arg(kind == Open ? "F" : "T")
                 .arg(kind == Void ? "T" : "F")
                 .arg(kind == Open ? QStringLiteral("NULL") : QStringLiteral("'2026-11-03 10:15:00'"))
                 .arg(ref));
        return id;
    }
    /// One column of the ticket as text ("" for null).
    static QString Column(int id, const QString& expression)
    {
        return Scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(100)) FROM TICKETS WHERE TICKET_UNIQUENUM = %2")
                          .arg(expression)
                          .arg(id))
            .toString();
    }
    void OpenList(int id) { ASSERT_TRUE(ThinOpen(&List, {id})) << "ticket " << id; }

    TThinClientDataSet List;
};

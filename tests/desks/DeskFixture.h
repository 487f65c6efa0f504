#pragma once
// What the desk tests share: ADMIN logged in at the demo's Nisku warehouse with the desks
// registered and the printing wired as the program wires it, a desk made through the
// registry and shown, the preview's Print pressed as a user would, and reads straight
// from the database.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/Registration.h"
#include "desks/delivery/OrderDesk.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "support/LoggedIn.h"
#include "support/StockMoveDays.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

/// Whether `w` still paints when asked to: a window whose repaints were lost stays as it
/// was drawn last while it goes on taking keys.
inline bool PaintsWhenAsked(QWidget* w)
{
    struct TPaintCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++Paints;
            return false;
        }
    } counter;
    w->installEventFilter(&counter);
    w->update();
    QElapsedTimer waited;
    waited.start();
    while (!counter.Paints && waited.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    w->removeEventFilter(&counter);
    return counter.Paints > 0;
}

/// The mail settings that send through a local SMTP sink on `port`, to `to` as the
/// remembered recipient.
inline void MailThroughSink(quint16 port, const QString& to)
{
    WriteRegistryString("ZandorSMTP", "127.0.0.1");
    WriteRegistryString("ZandorSMTPPort", QString::number(port));
    WriteRegistryString("ZandorSMTPAuth", "3");
    WriteRegistryString("Email_Address", to);
    WriteRegistryString("ZandorUserId", "clerk");
    WriteRegistryString("ZandorAuthPassword", "secret");
    WriteRegistryString("ZandorSenderAddress", "tickets@qvn.test");
}

class DeskTest : public LoggedInTest {
protected:
    /// The least kind of user let into this fixture's desks at its warehouse, and why the
    /// kinds below are kept out.  A fixture that derives its SetUp returns when IsSkipped().
    virtual std::pair<TRoadKind, const char*> LeastKind() const
    {
        return {TRoadKind::Staff, "only warehouse staff make these tickets, at a read/write warehouse"};
    }
    void SetUp() override
    {
        LoggedInTest::SetUp();
        const auto [least, why] = LeastKind();
        REQUIRE_KIND(least, why);
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        // No box ever waits for a user: each is answered with its default button and kept.
        Boxes = std::make_unique<TMessageBoxRecorder>();
        ClearFormRegistries();
        RegisterDeskLayer();
        InstallReportWindows();
        InstallPrintingHooks();
        TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };
        WriteRegistryString("ZandorTicketsPath", Dir.path());
        PrintMode = 0;
        Session->CurrentHouseUniqueNum = 1;
        Session->CurrentHouseName = "NISKU WAREHOUSE";
        Session->CurrentHouseCountry = "CANADA";
        Session->ReprintMudFilter = "%%";
        Session->ReprintPostedFilter = "%%";
        Session->ProductYearText = "2026";
        UpdateSessionVars();
        ChooseWarehouseRights();
    }
    /// Links the road's user to `house` read/write and to mud company `mud`, for a road
    /// on the stock of a warehouse or company the demo links to the owner only: the link is
    /// the set-up's work, not the road's.
    void LinkRoadUser(int house, const QString& houseName, int mud)
    {
        AsOwner(QString("UPDATE OR INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, "
                        "W_IS_WAREHOUSE) VALUES (%1, %2, '%3', '%4', 'T') MATCHING (USER_UNIQUENUM, HOUSE_UNIQUENUM)")
                    .arg(Session->UserUniqueNum).arg(house).arg(Session->UserName, houseName));
        AsOwner(QString("UPDATE OR INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM, USER_NAME, MUD_NAME) "
                        "VALUES (%1, %3, '%2', (SELECT MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %3)) "
                        "MATCHING (USER_UNIQUENUM, MUD_UNIQUENUM)")
                    .arg(Session->UserUniqueNum).arg(Session->UserName).arg(mud));
    }
    /// LinkRoadUser, then `house` made current with the rights choosing it gives.
    void WorkAt(int house, const QString& houseName, int mud)
    {
        LinkRoadUser(house, houseName, mud);
        Session->CurrentHouseUniqueNum = house;
        Session->CurrentHouseName = houseName;
        UpdateSessionVars();
        ChooseWarehouseRights();
    }
    void LogOff() override
    {
        Poll.stop();
        TppPrintDialog::SetExecuteHook(nullptr);
        Desk.reset();
        Other.reset();
        Boxes.reset();
        ClearFormRegistries();
        LoggedInTest::LogOff();
    }

    /// The desk of a mode code, made through the registry as the menu makes it, shown.
    TFOrderDesk* OpenDesk(const QString& code)
    {
        Desk.reset();
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        Desk.reset(dynamic_cast<TFOrderDesk*>(made));
        if (!Desk) {
            delete made;
            return nullptr;
        }
        Desk->show();
        QCoreApplication::processEvents();
        return Desk.get();
    }

    /// The day and month sums, the sites' month sums, the tickets' weights, the lines'
    /// copies and the tickets' heads the triggers keep agree with what they are kept from
    /// after a road.
    void ExpectStockSumsAsTheLines(const char* road)
    {
        EXPECT_EQ(Rows(QString::fromLatin1(kStockSumsDisagreeing)), QStringList{}) << road;
        EXPECT_EQ(Rows(QString::fromLatin1(kSiteSumsDisagreeing)), QStringList{}) << road;
        EXPECT_EQ(Rows(QString::fromLatin1(kTicketWeightsDisagreeing)), QStringList{}) << road;
        EXPECT_EQ(Rows(QString::fromLatin1(kMoveLinesDisagreeing)), QStringList{}) << road;
        EXPECT_EQ(Rows(QString::fromLatin1(kTicketHeadsDisagreeing)), QStringList{}) << road;
    }

    /// The rows of a SELECT, each row's columns joined by "|".  Read on the owner's
    /// connection, a check being no request of the road's user, unless `on` names
    /// another (the road's own, for what belongs to its connection: SESSION_VARS).
    QStringList Rows(const QString& sql, TThinClientSocket* on = nullptr)
    {
        if (!on) on = OwnerSocket();
        // what the road wrote stands before another connection reads it
        if (on != Socket.get()) CommitRetain();
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinScratch");
        q.SetThinClientSocket(on);
        q.SetSQLText(sql);
        QStringList rows;
        if (!ThinOpen(&q, {})) return rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cols;
            for (TField* f : q.Fields()) cols << f->AsString().trimmed();
            rows << cols.join(u'|');
        }
        CommitRetain();
        return rows;
    }
    QString Scalar(const QString& sql, TThinClientSocket* on = nullptr)
    {
        const QStringList r = Rows(sql, on);
        return r.isEmpty() ? QString() : r.first();
    }
    /// On hand | allocated | sold of one stock row.
    QString Stock(int prod)
    {
        return Scalar(QString("SELECT CAST(QTY_ONHAND AS NUMERIC(18,3)), CAST(QTY_ALLOCATED AS NUMERIC(18,3)), "
                              "CAST(QTY_SOLD AS NUMERIC(18,3)) FROM INVENTORY WHERE PROD_UNIQUENUM = %1")
                          .arg(prod));
    }
    /// A second client of the server, logged in as user: a clerk where it sends the program's
    /// own statements beside the road, the owner (ADMIN) where it plants another user's work.
    std::unique_ptr<TThinClientSocket> SecondClient(const QString& user)
    {
        auto s = std::make_unique<TThinClientSocket>();
        bool verified = false;
        LogInSocket(*s, Server(), user, &verified);
        EXPECT_TRUE(verified);
        return s;
    }

    /// Runs one statement on a client's connection; the server's error text, empty when it ran.
    static QString ExecOn(TThinClientSocket* socket, const QString& sql)
    {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinScratchExec");
        q.SetThinClientSocket(socket);
        QString error;
        try {
            q.ExecuteSQLText(sql, &error);
        } catch (const std::exception& e) {
            if (error.isEmpty()) error = QString::fromUtf8(e.what());
        }
        return error;
    }

    /// The user's part in the next preview of the report, once its pages are there.
    void WhenPreviewShows(qvn::report::TppReport& report, std::function<void(TppPreview*)> act)
    {
        Poll.disconnect();
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [this, &report, act] {
            TppPreview* p = TppPreview::ForReport(&report);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            Poll.stop();
            act(p);
        });
        Poll.start();
    }
    /// The print dialog prints to the file path, or is cancelled when path is empty.
    void Dialog(const QString& path)
    {
        TppPrintDialog::SetExecuteHook([this, path](TppPrintDialog& d) {
            ++DialogsShown;
            if (path.isEmpty()) {
                d.btnCancelClick();
                return;
            }
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(path);
            d.btnOKClick();
        });
    }

    QStringList BoxTexts() const
    {
        QStringList t;
        for (const auto& c : Boxes->Calls()) t << c.Text;
        return t;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TMessageBoxRecorder> Boxes;
    std::unique_ptr<TFOrderDesk> Desk;
    std::unique_ptr<TThinClientSocket> Other;
    QTimer Poll;
    int DialogsShown = 0;
};

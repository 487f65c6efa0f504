/*
 * Lets a test press the menu's buttons and see what each launch did, with no desk waiting for a
 * user. A launch builds a TTestDesk, whose constructor copies the session into a TDeskSeen; once
 * shown, it closes itself from a timer, and the click returns. The records are statics that
 * outlive a test, so SetUp empties them. Menu has to come first, as it logs in and builds the
 * form; Answer or AnswerYes goes before a click that may ask.
 */
#pragma once
// The warehouse menu's hub against a real thinserver on the demo database: a test desk
// registered under every mode code, which notes what the menu handed it and prints a
// queued ticket through the order desk's print path of tests/postprint; message boxes
// answered by their text and recorded.

#include "OrderDeskPrint.h"

#include "ThinNet/ThinClientSocket.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/PrintingWiring.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"
#include "statements/StatementRegistry.h"
#include "support/LoggedIn.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

/// What a desk found when it was created.
struct TDeskSeen {
    QString ModeCode, Code, MudFilter, PostedFilter, Left, Top;
    // The first default is the opposite of what a credit desk must see, so a value never copied
    // fails the check.
    bool EmptyDangerousGoodsCTRequest = true, TtForExisting = false, VtForExisting = false;
    // -1 means not filled in, since 0 is what the session holds when no company is current.
    int MudUniqueNum = -1;
};

/// The desk the tests register under every mode code.
class TTestDesk : public TFBase {
public:
    TTestDesk(const QString& code, QWidget* owner) : TFBase(QStringLiteral("FTestDesk"), owner)
    {
        const TQVN_Session& s = QVN_Login();
        TDeskSeen seen;
        seen.ModeCode = s.DeskModeCode;
        seen.Code = code;
        seen.MudFilter = s.ReprintMudFilter;
        seen.PostedFilter = s.ReprintPostedFilter;
        seen.Left = ReadRegistryString(PositionLeftName);
        seen.Top = ReadRegistryString(PositionTopName);
        seen.EmptyDangerousGoodsCTRequest = s.EmptyDangerousGoodsCTRequest;
        seen.MudUniqueNum = s.CurrentMudUniqueNum;
        // Recorded before FormCreate runs, so the entry shows the session as the menu left it and
        // not as the form may change it.
        Created().push_back(seen);
        // Counted down in the destructor; 0 after a click means that the launched desks were
        // freed.
        ++Alive();
        FormCreate();
    }
    ~TTestDesk() override { --Alive(); }

    static std::vector<TDeskSeen>& Created()
    {
        static std::vector<TDeskSeen> created;
        return created;
    }
    static int& Alive()
    {
        static int alive = 0;
        return alive;
    }
    /// Tickets printed through PrintQueue, by key, counted.
    static QMap<int, int>& Printed()
    {
        static QMap<int, int> printed;
        return printed;
    }
    /// Runs while the desk is shown modally, before it closes itself.
    static std::function<void()>& WhileShown()
    {
        static std::function<void()> f;
        return f;
    }

    // The ticket's key comes through the session and not as an argument. A ticket that cannot be
    // opened or has no row gives false and is not counted.
    bool PrintQueue(QWidget*) override
    {
        TQVN_Session& s = QVN_Login();
        const int key = s.PrintQueueTicketUniqueNum;
        // The ticket as a desk reads it, on the user's own connection.
        TThinClientDataSet ticket;
        ticket.Name = QStringLiteral("ThinTickets");
        ticket.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
        ticket.SetSQLText(StatementText(QStringLiteral("ThinTickets")));
        if (!ThinOpen(&ticket, {key}) || ticket.IsEmpty()) return false;
        // The printing desk is handed only the socket, so the ticket and its company have to stand
        // in the session before it prints.
        s.CurrentTicketUniqueNum = key;
        s.CurrentMudUniqueNum = ticket.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->AsInteger();
        TPostPrintDesk print(DM->ThinQuery.ThinClientSocket());
        print.PrintDeliveryTicket();
        ++Printed()[key];
        return true;
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        TFBase::showEvent(e);
        // The two flags are read at show time into the newest record, so the desk being shown must
        // be the one created last.
        Created().back().TtForExisting = QVN_Login().TtForExistingTicket;
        Created().back().VtForExisting = QVN_Login().VtForExistingTicket;
        // The timer fires once the event loop of the shown desk runs. With the desk as its
        // context, it is dropped if the desk is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (WhileShown()) WhileShown()();
            done(0);
        });
    }
};

class MenuHubTest : public LoggedInTest {
protected:
    // A code missing here has no desk, and its button then shows the "not yet available" box in
    // place of a launch.
    static constexpr const char* AllCodes[] = {"DP", "DL", "DT", "SP", "SL", "ST", "CP", "CL", "CT", "MP", "ML", "MR",
                                               "AP", "AT", "FP", "FT", "PP", "PR", "TP", "TT", "TL", "VP", "VT", "VL"};
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ClearFormRegistries();
        for (const char* code : AllCodes) {
            const QString c = QLatin1String(code);
            // The code is captured by value because the factory is called long after this loop has
            // ended.
            RegisterDesk(c, [c](QWidget* owner) { return new TTestDesk(c, owner); });
        }
        TTestDesk::Created().clear();
        TTestDesk::Printed().clear();
        TTestDesk::WhileShown() = nullptr;
        InstallPrintingHooks();
        // Printed files go to the temporary directory, which is removed together with the fixture.
        WriteRegistryString(QStringLiteral("ZandorTicketsPath"), Pdfs.path());
        WriteRegistryString(QStringLiteral("ZandorReportsPath"), Pdfs.path());
        qvn::report::TppReport::PreviewFactory() = [this](qvn::report::TppReport* r) {
            // Numbered by the texts gathered so far: 0.pdf, 1.pdf and so on. Each preview must add
            // one text, or the next would write over its file.
            const QString path = Pdfs.filePath(QStringLiteral("%1.pdf").arg(PdfTexts.size()));
            r->PrintToPdf(path);
            PdfNames << r->PrinterSetup.DocumentName;
            PdfTexts << qvn::pdf::PdfPageTexts(path).join(u'\n');
        };
        // These are globals, so a value left by an earlier test would change how this one prints.
        PrintMode = 0;
        ReprintBatchActive = 0;
        ArchiveReadOnly = false;
    }
    void TearDown() override
    {
        LoggedInTest::TearDown();
        // The factory and the message box hook hold a pointer to this fixture, so both are taken
        // out before it is destroyed.
        qvn::report::TppReport::PreviewFactory() = nullptr;
        PrintingHooks() = TPrintingHooks{};
        ClearFormRegistries();
        SetMessageBoxHook(nullptr);
        PrintMode = 0;
        ReprintBatchActive = 0;
        ReportInProgress = false;
    }
    void LogOff() override
    {
        // The form goes first, as its datasets still use the login that the base class ends.
        menu.reset();
        LoggedInTest::LogOff();
    }

    /// The user's menu with NISKU WAREHOUSE current; beforeMenu runs once logged in.
    TFWarehousesMenu& Menu(const char* user, const std::function<void()>& beforeMenu = {})
    {
        Login(QString::fromLatin1(user));
        if (beforeMenu) beforeMenu();
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 720);
        menu->show();
        QCoreApplication::processEvents();
        // Moving the dataset is not enough for the menu to take over the warehouse, so its row
        // handler is called as well.
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) menu->GridWarehousesRowChanged();
        return *menu;
    }

    /// Answers every message box by its text ("&Yes", "&No", ...; the default when empty)
    /// and records the texts.
    void Answer(std::function<QString(const QString& text)> answer)
    {
        // Each call starts a new record, so a count of Boxes covers what was asked since the last
        // Answer.
        Boxes.clear();
        SetMessageBoxHook([this, answer](TMessageDialog& d) {
            Boxes << d.Text();
            const QString caption = answer ? answer(d.Text()) : QString();
            // No caption, or a caption for which the box gives mrNone, falls back to the default
            // button, so an unexpected box is recorded and never waits.
            const int r = caption.isEmpty() ? mrNone : d.ResultOf(caption);
            return r != mrNone ? r : d.DefaultResult();
        });
    }
    void AnswerYes()
    {
        Answer([](const QString&) { return QStringLiteral("&Yes"); });
    }

    QList<QVariantList> Rows(const QString& sql) { return ScratchRows(OwnerSocket(), sql); }
    QVariant Scalar(const QString& sql)
    {
        const auto rows = Rows(sql);
        // No row gives an invalid QVariant, which reads as 0 or as empty text.
        return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0][0];
    }
    void Exec(const QString& sql) { AsOwner(sql); }

    std::unique_ptr<TFWarehousesMenu> menu;
    QStringList Boxes;
    QTemporaryDir Pdfs;
    QStringList PdfNames, PdfTexts;
};

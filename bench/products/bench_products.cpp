// bench_products: the products register and the safety data sheets on a volume database
// (thinserver --volume 20000:100000, made once and kept in the temporary folder, plus
// 5 000 products of NISKU WAREHOUSE and NORTHERN MUD LTD that the bench adds), ADMIN, in
// one run.
//
//   products register open:    the menu's "Mud Products" tab up to the register's first
//       painted grid with rows (the first showing of a register made anew each round, which
//       fetches the list; the median of later showings, which keep their rows, is printed
//       beside), vs ThinOpen of the same ThinProducts statement with the same values without
//       a window, the two taking turns on a server that has run the statement as often
//       before either
//   product lookup keystroke:  ThinOpen of ThinProducts (16 rows) by name, by code and by
//       bought-as name, vs the same SELECT with its first 16 rows fetched in-process
//       through libfbclient (on a copy of the file)
//   msds store+show 5 MB PDF:  the register's import (deflate, cached post), Post (the
//       blob applied), the sheet read again, inflated and page 1 drawn at 80 %, vs zlib and
//       poppler doing the same to the same bytes in-process
//
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.
// "--only register" times the register's open alone (for a profiler); "--timeline" after it
// also prints the first showing's wall clock step by step (the menu's repaints, the
// register's show and activation, each wait for the server, its first paint).  Under
// valgrind --tool=callgrind --collect-atstart=no only the register's first showing and the
// sheet rounds are counted.

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "bench/Profiled.h"
#include "masterdata/MSDS.h"
#include "masterdata/MudProducts.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <zlib.h>

#include <optional>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;

void Settle(int loops = 5)
{
    for (int i = 0; i < loops; ++i) QApplication::processEvents();
}

// 5 000 active products: BENCH PRODUCT <i>, code BP<i>, bought as BENCH BOUGHT <i>.
const char* kProducts =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
    "INSERT INTO INVENTORY (PROD_UNIQUENUM, PROD_TYPE, HOUSE_UNIQUENUM, HOUSE_NAME, MUD_UNIQUENUM, MUD_NAME, "
    "PROD_NAME, PROD_NAME_PURCHASED, VENDOR_UNIQUENUM, PROD_CODE, UNITWEIGHT, PROD_STATUS, DANGEROUSGOODS, "
    "BULKPRODUCT, QTY_INITIAL, QTY_ONHAND, QTY_ALLOCATED, QTY_ONRETURN, QTY_SOLD, QTY_RETURNED) VALUES "
    "(900000 + :I, 'I', 1, 'NISKU WAREHOUSE', 10, 'NORTHERN MUD LTD', 'BENCH PRODUCT ' || :I, "
    "'BENCH BOUGHT ' || :I, 10, 'BP' || :I, 25, 'T', 'F', 'F', 0, 0, 0, 0, 0, 0); I = I + 1; END END";

/// A PDF of at least 5 MB: pages of noise pictures, which no compression shrinks much.
QByteArray FiveMegabytePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(150);
    QPainter painter(&writer);
    QImage noise(1200, 1500, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int page = 0; page < 40; ++page) {
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
        painter.drawImage(QRect(0, 0, writer.width(), writer.height() * 3 / 4), noise);
        painter.drawText(QPointF(40, writer.height() - 80), QStringLiteral("BENCH SHEET page %1").arg(page + 1));
        if (buffer.size() >= 5 * 1024 * 1024) break;
        writer.newPage();
    }
    painter.end();
    return bytes;
}

/// The first 16 rows of the register's statement with the values written in.
std::string ProductsSelect(const QString& sql, const QString& name, const QString& code, const QString& bought,
                           const QString& order)
{
    QString text = sql;
    text.replace(QStringLiteral(":HOUSE_UNIQUENUM"), QStringLiteral("1"))
        .replace(QStringLiteral(":MUD_UNIQUENUM"), QStringLiteral("10"))
        .replace(QStringLiteral(":PROD_TYPE"), QStringLiteral("'I'"))
        .replace(QStringLiteral(":PROD_NAME"), u'\'' + name + u'\'')
        .replace(QStringLiteral(":PROD_CODE"), u'\'' + code + u'\'')
        .replace(QStringLiteral(":PROD_PURCHASED"), u'\'' + bought + u'\'')
        .replace(QStringLiteral(":STATUS"), QStringLiteral("'T'"));
    return (text + QStringLiteral(" ORDER BY ") + order).toStdString();
}

struct TSortState {
    const char* Order;
    QString Name, Code, Bought;
};

/// The wall clock of one showing: the steps that windows and the socket's wait report, in
/// milliseconds from the start.
class TTimeline : public QObject {
public:
    explicit TTimeline(TThinClientSocket& socket) : FWait(socket.Wait())
    {
        FWait.OnStartOfWait = [this](TThinSmartWait&) { FWaitStart = Now(); };
        FWait.OnEndOfWait = [this](TThinSmartWait&) {
            FWaited += Now() - FWaitStart;
            ++FWaits;
            Note(FWaitStart, QStringLiteral("server wait %1 ms").arg(Now() - FWaitStart, 0, 'f', 2));
        };
    }
    ~TTimeline() override
    {
        FWait.OnStartOfWait = nullptr;
        FWait.OnEndOfWait = nullptr;
    }
    TTimeline(const TTimeline&) = delete;
    TTimeline& operator=(const TTimeline&) = delete;

    void Start() { FClock.start(); }
    void Watch(QWidget* window, const QString& name) { FNames.insert(window, name); window->installEventFilter(this); }
    void Note(const QString& step) { Note(Now(), step); }

    void Print() const
    {
        for (const auto& [at, step] : FSteps) std::printf("  %8.2f ms  %s\n", at, qPrintable(step));
        std::printf("  server waits: %d, %.2f ms; the rest of %.2f ms is the client's\n", FWaits, FWaited,
                    FSteps.empty() ? 0.0 : FSteps.back().first - FWaited);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QString name = FNames.value(watched);
        if (e->type() == QEvent::Show) Note(name + QStringLiteral(" shown (its show handler)"));
        else if (e->type() == QEvent::WindowActivate) Note(name + QStringLiteral(" activated"));
        else if (e->type() == QEvent::Paint) Note(name + QStringLiteral(" paint"));
        return false;
    }

private:
    double Now() const { return FClock.isValid() ? double(FClock.nsecsElapsed()) / 1e6 : 0.0; }
    void Note(double at, const QString& step)
    {
        if (FClock.isValid()) FSteps.emplace_back(at, step);
    }

    TThinSmartWait& FWait;
    QElapsedTimer FClock;
    QHash<QObject*, QString> FNames;
    std::vector<std::pair<double, QString>> FSteps;
    double FWaitStart = 0, FWaited = 0;
    int FWaits = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 7;
    const bool registerOnly = argc > 2 && QByteArray(argv[1]) == "--only" && QByteArray(argv[2]) == "register";
    const bool timeline = registerOnly && argc > 3 && QByteArray(argv[3]) == "--timeline";

    const QString volumeFile = bench::KeptVolumeDatabase("20000:100000");
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
    if (!volume->IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(volume->Error()));
        return 1;
    }
    TestServer& server = *volume;
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(server);
    if (!admin.Ok) return 1;
    admin.Execute({kProducts});
    SetMessageBoxHook([](TMessageDialog& d) {
        const int yes = d.ResultOf(QStringLiteral("&Yes"));
        return yes != mrNone ? yes : d.DefaultResult();
    });

    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    FMudProducts = new TFMudProducts();
    m.resize(1100, 700);
    m.show();
    Settle();
    // At NISKU WAREHOUSE with NORTHERN MUD LTD, as the menu's warehouse and mud company
    // lists leave the session after their double clicks.  The menu takes its own warehouse
    // back when the register closes, so each round starts here again.
    auto atBenchWarehouse = [&] {
        admin.AtFirstWarehouse();
        admin.Session.CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
        admin.Session.MudBuySellUniqueNum = 10;
        admin.Session.CurrentProductType = QStringLiteral("I");
        UpdateSessionVars();
        Settle();
    };
    atBenchWarehouse();

    // ---- products register open: the tab up to the painted grid ----
    // The baseline below is the median of opens on a server that has run the statement many
    // times, and the server's time for it falls over the first few; as many opens first, so
    // that the register's first showing meets the server as warm.
    const QString productsSQL = admin.Dm->ThinProducts.SQL().join(u'\n');
    TThinClientDataSet products;
    products.Name = QStringLiteral("ThinProducts");
    products.SetThinClientSocket(admin.Socket.get());
    products.SetSQLText(productsSQL);
    products.RowsToReturn = 16;
    products.SetOrderBy(QStringLiteral("PROD_NAME,UNITWEIGHT"));
    const QString all = QStringLiteral("%%");
    // The window, the session and the server end before the in-process baselines.
    auto closeSession = [&] {
        products.Close();
        delete FMudProducts;
        FMudProducts = nullptr;
        menu.reset();
        admin.End();
        server.Stop();
    };
    // The register's opening lookup ("#") asks for every name as '%%', like the other two.
    const QVariantList allActive = {1, 10, QStringLiteral("I"), all, all, all, QStringLiteral("T")};
    for (int i = 0; i < rounds; ++i) {
        ThinOpen(&products, allActive);
        products.Close();
    }
    int openedRows = 0;
    std::optional<TTimeline> steps;
    if (timeline) {
        steps.emplace(*admin.Socket);
        steps->Watch(&m, QStringLiteral("menu"));
        steps->Watch(FMudProducts, QStringLiteral("register"));
    }
    // One showing of the tab up to the grid painted with rows; the register is closed after it.
    auto showRegister = [&](bool profile) {
        std::optional<bench::TProfiledStep> profiled;
        if (profile) profiled.emplace();
        bench::TPaintWatch watch;
        FMudProducts->DBGrid->viewport()->installEventFilter(&watch);
        double ms = -1;
        QElapsedTimer t;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!watch.Painted || !FMudProducts->isVisible()) return;
            // A paint of the empty grid while the rows are on their way does not count.
            if (admin.Dm->ThinProducts.RecordCount() == 0) {
                watch.Painted = false;
                return;
            }
            poll.stop();
            ms = double(t.nsecsElapsed()) / 1e6;
            if (steps) {
                steps->Note(QStringLiteral("painted with rows"));
                std::printf("first showing, step by step:\n");
                steps->Print();
                steps.reset();
            }
            profiled.reset();
            openedRows = admin.Dm->ThinProducts.RecordCount();
            FMudProducts->BtCloseClick();
        });
        poll.start();
        t.start();
        if (steps) steps->Start();
        m.PageControl->SetActivePage(m.Tab_MudProducts);
        m.PageControlChange();
        FMudProducts->DBGrid->viewport()->removeEventFilter(&watch);
        Settle();
        return ms;
    };
    // Each round closes what the last one left open, times the baseline, then shows a
    // register made anew, whose first showing fetches the list.  The server's time for the
    // statement drifts within a run, and it runs markedly faster while another cursor of it
    // is open: taking turns this way lets both sides meet the same server.
    std::vector<double> opens, bases;
    for (int i = 0; i < rounds; ++i) {
        if (i > 0) {
            delete FMudProducts;
            FMudProducts = new TFMudProducts();
            admin.Dm->ThinProducts.Close();
            atBenchWarehouse();
        }
        QElapsedTimer t;
        t.start();
        ThinOpen(&products, allActive);
        products.Close();
        bases.push_back(double(t.nsecsElapsed()) / 1e6);
        opens.push_back(showRegister(i == 0));
    }
    if (std::count(opens.begin(), opens.end(), -1.0) > 0) {
        std::fprintf(stderr, "the register was not painted in every round\n");
        return 1;
    }
    // A later showing keeps the rows it fetched.
    std::vector<double> again;
    for (int i = 0; i < rounds; ++i) {
        atBenchWarehouse();
        again.push_back(showRegister(false));
    }
    std::sort(again.begin(), again.end());
    std::printf("products register shown again: %.2fms (median)\n", again[again.size() / 2]);
    std::sort(opens.begin(), opens.end());
    std::sort(bases.begin(), bases.end());
    const double registerOpen = opens[opens.size() / 2];
    const double registerBase = bases[bases.size() / 2];

    if (admin.Dm->ThinProducts.SQL().join(u'\n') != productsSQL ||
        admin.Dm->ThinProducts.ParamByName(QStringLiteral("PROD_NAME")).AsString() != all)
        std::fprintf(stderr, "the register opened with another statement or name than the baseline\n");
    std::printf("register rows on its first packet: %d\n", openedRows);
    Line("products register open", registerOpen, registerBase, 1.3);
    if (registerOnly) {
        closeSession();
        return 0;
    }

    // ---- product lookup keystroke, in each sort state ----
    const std::vector<TSortState> states = {
        {"PROD_NAME,UNITWEIGHT", QStringLiteral("BENCH PRODUCT 12%"), all, all},
        {"PROD_CODE,PROD_NAME,UNITWEIGHT", all, QStringLiteral("BP12%"), all},
        {"PROD_NAME_PURCHASED,UNITWEIGHT,PROD_NAME", all, all, QStringLiteral("BENCH BOUGHT 12%")}};
    int keystrokeRows = 0;
    const double lookupOurs = Median(rounds, [&] {
        for (const TSortState& state : states) {
            products.SetOrderBy(QLatin1String(state.Order));
            ThinOpen(&products, {1, 10, QStringLiteral("I"), state.Name, state.Code, state.Bought, QStringLiteral("T")});
            keystrokeRows = products.RecordCount();
            products.Close();
        }
    });
    std::printf("keystroke rows per sort state: %d\n", keystrokeRows);

    // ---- msds store+show: import, Post, read again, inflate, page 1 at 80 % ----
    const QByteArray pdf = FiveMegabytePdf();
    std::vector<double> stores;
    int storedSize = 0;
    {
        TFMSDS msds;
        msds.show();
        Settle();
        for (int i = 0; i < rounds; ++i) {
            // A new sheet name each round, so that no round meets the sheet of the one before.
            const QString pdfFile = work.filePath(QStringLiteral("Bench Sheet %1.pdf").arg(i));
            {
                QFile f(pdfFile);
                f.open(QIODevice::WriteOnly);
                f.write(pdf);
            }
            std::optional<bench::TProfiledStep> profiled(std::in_place);
            QElapsedTimer t;
            t.start();
            msds.ImportFiles({pdfFile});
            const double imported = double(t.nsecsElapsed()) / 1e6;
            msds.BtPostClick();
            const double posted = double(t.nsecsElapsed()) / 1e6;
            msds.BtCancelClick();  // reads the sheet again from the server
            stores.push_back(double(t.nsecsElapsed()) / 1e6);
            profiled.reset();
            std::printf("msds round: import %.0fms, post %.0fms, read and show %.0fms\n", imported, posted - imported,
                        stores.back() - posted);
            if (msds.LPDFPage->text().isEmpty() || msds.CurrentPage() != 1) {
                std::fprintf(stderr, "the stored sheet was not shown\n");
                return 1;
            }
            storedSize = FieldInt(msds.ThinMSDS_by_Uniquenum, "MSDS_SIZE");
            admin.Execute({"DELETE FROM MSDS WHERE MSDS_PROD_NAME STARTING WITH 'BENCH SHEET'"});
            msds.ThinMSDS.ReopenKeepPosition();
        }
        msds.close();
    }
    std::sort(stores.begin(), stores.end());
    const double storeOurs = stores[stores.size() / 2];

    closeSession();

    // ---- in-process, on a copy of the file ----
    QTemporaryDir dir;
    auto att = bench::AttachCopy(server, dir.path());
    const double lookupBase = Median(rounds, [&] {
        for (const TSortState& state : states)
            Fetch(*att, ProductsSelect(productsSQL, state.Name, state.Code, state.Bought, QLatin1String(state.Order)), 16);
    });
    Line("product lookup keystroke", lookupOurs, lookupBase, 2.0);

    const double storeBase = Median(rounds, [&] {
        auto first = qvn::pdf::PdfDocument::LoadData(pdf);
        if (first) first->RenderPage(0, 80 * 96 / 100);
        uLongf packedSize = compressBound(uLong(pdf.size()));
        QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(pdf.constData()), uLong(pdf.size()), 9);
        packed.resize(qsizetype(packedSize));
        uLongf plainSize = uLongf(pdf.size());
        QByteArray plain(pdf.size(), Qt::Uninitialized);
        uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize, reinterpret_cast<const Bytef*>(packed.constData()),
                   uLong(packed.size()));
        auto second = qvn::pdf::PdfDocument::LoadData(plain);
        if (second) second->RenderPage(0, 80 * 96 / 100);
    });
    std::printf("sheet: %lld bytes, stored %d\n", qlonglong(pdf.size()), storedSize);
    Line("msds store+show 5 MB PDF", storeOurs, storeBase, 2.0);
    return 0;
}

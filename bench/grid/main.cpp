// Grid over 100 000 rows: our grid on a TThinDataSet against a bare QTableView on a plain
// model over a std::vector holding the same values.  Runs offscreen.
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ThinNet/ThinDataSet.h"
#include "platform/ui/DBGrid.h"

namespace {

constexpr int kRows = 100000;

struct Row {
    QString name;
    double qty;
    int house;
    QString active;
    QDateTime issued;
    QString lsd;
};

// Values follow from the index alone, so every run sees the same data. Row 2001 becomes "PRODUCT
// 002001", qty 2001 * 0.25 - 500 = 0.25, house 61, active "F" (2001 divides by 3), 601 days after
// the base date, lsd "21-9-W4".
std::vector<Row> makeRows() {
    std::vector<Row> rows;
    rows.reserve(kRows);
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < kRows; ++i)
        rows.push_back({QString("PRODUCT %1").arg(i, 6, 10, QChar('0')), i * 0.25 - 500, i % 97,
                        (i % 3) ? "T" : "F", base.addDays(i % 700), QString("%1-%2-W4").arg(i % 36).arg(i % 12)});
    return rows;
}

class BareModel : public QAbstractTableModel {
public:
    explicit BareModel(const std::vector<Row>& rows) : rows_(rows) {}
    // A valid parent means a cell is asked for children; a flat table has none, hence 0.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& i, int role) const override {
        // Other roles get an invalid QVariant, which leaves font, colour and alignment to the
        // view's defaults.
        if (role != Qt::DisplayRole) return {};
        const Row& r = rows_[size_t(i.row())];
        switch (i.column()) {
        case 0: return r.name;
        case 1: return r.qty;
        case 2: return r.house;
        case 3: return r.active;
        case 4: return r.issued;
        default: return r.lsd;
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        static const char* names[] = {"Product", "Qty", "House", "Active", "Issued", "LSD"};
        return names[s];
    }

private:
    // Held by reference, not copied: the vector must outlive the model and must not change while a
    // view shows it.
    const std::vector<Row>& rows_;
};

struct ScrollResult {
    double totalMs = 0;
    double maxStepMs = 0;
};

// Steps the vertical scroll bar to the last row and back, painting after every step.
ScrollResult scroll(QTableView& view) {
    QScrollBar* bar = view.verticalScrollBar();
    const int steps = 200;
    ScrollResult r;
    QElapsedTimer total;
    total.start();
    auto step = [&](int value) {
        QElapsedTimer t;
        t.start();
        bar->setValue(value);
        // grab() renders synchronously, so the paint falls inside this step's time without the
        // event loop running.
        view.viewport()->grab();  // paints every visible cell now
        r.maxStepMs = std::max(r.maxStepMs, t.nsecsElapsed() / 1e6);
    };
    // Multiplying before dividing, in 64 bits, keeps the steps even and ends exactly on the
    // maximum: with 99970, step 1 goes to 499 and step 200 to 99970.
    for (int i = 1; i <= steps; ++i) step(int(qint64(bar->maximum()) * i / steps));
    // Starts one below the top because the bar already stands at the maximum; with the way down
    // that makes 400 timed paints.
    for (int i = steps - 1; i >= 0; --i) step(int(qint64(bar->maximum()) * i / steps));
    r.totalMs = total.nsecsElapsed() / 1e6;
    return r;
}

void line(const char* measure, double ours, double base, double goal) {
    // A zero base prints a ratio of 0.00 instead of dividing by it.
    std::printf("%s: %.2f vs %.2f = %.2fx (goal <= %.1fx)\n", measure, ours, base, base > 0 ? ours / base : 0.0, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<Row> rows = makeRows();

    TThinDataSet ds;
    ds.FastFields = {"PROD_NAME,1,40", "QTY,6,0", "HOUSE_UNIQUENUM,3,0", "ACTIVE,1,1",
                     "ISSUEDATE,11,0", "LSD,1,25"};
    ds.Open();
    // The values go in the order of FastFields above; a column added there needs its value here
    // too.
    for (const Row& r : rows) ds.AppendRecord({r.name, r.qty, r.house, r.active, r.issued, r.lsd});
    ds.First();
    ds.FieldByName("QTY")->DisplayFormat = "#,0.00";
    TDataSource src(&ds);

    const QStringList columns = {"PROD_NAME\t24\tProduct", "QTY\t10\tQty", "HOUSE_UNIQUENUM\t6\tHouse",
                                 "ACTIVE\t6\tActive", "ISSUEDATE\t14\tIssued", "LSD\t16\tLSD"};

    // Fill and first paint, each measured several times; the best run counts.
    double oursFill = 1e9, baseFill = 1e9;
    for (int run = 0; run < 5; ++run) {
        {
            QElapsedTimer t;
            t.start();
            // Declared before the view so that the view is destroyed first and never outlives its
            // model.
            BareModel model(rows);
            QTableView view;
            view.resize(900, 700);
            view.setModel(&model);
            view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view.show();
            view.grab();
            baseFill = std::min(baseFill, t.nsecsElapsed() / 1e6);
        }
        {
            QElapsedTimer t;
            t.start();
            TwwDBGrid grid;
            grid.resize(900, 700);
            grid.SetSelected(columns);
            grid.SetCheckBoxColumn("ACTIVE");
            grid.SetDataSource(&src);
            grid.show();
            grid.grab();
            // Read before the grid is detached and destroyed, so teardown is not counted.
            oursFill = std::min(oursFill, t.nsecsElapsed() / 1e6);
            // src is shared by all the runs, so this grid lets go of it before it is destroyed.
            grid.SetDataSource(nullptr);
        }
    }

    // Both views are filled and painted once here, which keeps first-paint costs out of the scroll
    // figures.
    BareModel model(rows);
    QTableView view;
    view.resize(900, 700);
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.show();
    view.grab();
    TwwDBGrid grid;
    grid.resize(900, 700);
    grid.SetSelected(columns);
    grid.SetCheckBoxColumn("ACTIVE");
    grid.SetDataSource(&src);
    grid.show();
    grid.grab();
    const ScrollResult base = scroll(view);
    const ScrollResult ours = scroll(grid);

    line("grid_fill_and_first_paint_ms", oursFill, baseFill, 1.5);
    line("grid_scroll_last_and_back_ms", ours.totalMs, base.totalMs, 1.5);
    // The base here is one frame at 60 Hz, 16.67 ms, not the bare view: a slowest step of 12.5 ms
    // prints 0.75x.
    line("grid_scroll_slowest_step_ms", ours.maxStepMs, 1000.0 / 60.0, 1.0);
    return 0;
}

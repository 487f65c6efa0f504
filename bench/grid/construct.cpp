// Building grids as a desk builds them: each one made on a hidden tab, given its dataset
// (open, a few rows), its column list and read-only set, then the tab shown once.  The
// baseline is a bare QTableView on a plain model with as many columns, made and shown
// the same way.  Under callgrind (--collect-atstart=no) only the building is counted.
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ThinNet/ThinDataSet.h"
#include "bench/Profiled.h"
#include "platform/ui/DBGrid.h"

namespace {

const QStringList kColumns{"PROD_NAME\t40\tSold As", "QTY_ONHAND\t8\tOn~Hand", "QTY_ALLOCATED\t8\tQty~Alloc",
                           "UNITWEIGHT\t8\tWeight", "QTYPALLET\t6\tQty~Pal", "WHOLE_NAME\t20\tWholesaler"};

class BareModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 20; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(i.row() * 10 + i.column()) : QVariant();
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 20;
    bool bare = false, show = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bare")) bare = true;
        else if (!std::strcmp(argv[i], "--hidden")) show = false;
        else if (!std::strcmp(argv[i], "--count") && i + 1 < argc) count = std::atoi(argv[++i]);
    }

    TThinDataSet ds;
    ds.FastFields = {"PROD_NAME,1,40", "QTY_ONHAND,6,0", "QTY_ALLOCATED,6,0", "UNITWEIGHT,6,0",
                     "QTYPALLET,3,0", "WHOLE_NAME,1,20"};
    ds.Open();
    for (int i = 0; i < 20; ++i)
        ds.AppendRecord({QString("PRODUCT %1").arg(i), i * 1.5, i * 0.5, 25.0, i % 40, QString("WHOLESALER %1").arg(i % 3)});
    ds.First();
    TDataSource src(&ds);
    BareModel model;

    QWidget host;
    host.resize(900, 600);
    auto* layout = new QVBoxLayout(&host);
    // The first grid builds Qt's shared state (style, fonts): it is not counted.
    {
        TwwDBGrid warm(&host);
        QTableView warmView(&host);
        warmView.setModel(&model);
    }
    QElapsedTimer t;
    t.start();
    {
        bench::TProfiledStep step;
        for (int i = 0; i < count; ++i) {
            if (bare) {
                auto* v = new QTableView(&host);
                v->setModel(&model);
                layout->addWidget(v);
            } else {
                auto* g = new TwwDBGrid(&host);
                g->setObjectName(QString("DBGrid%1").arg(i));
                g->SetDataSource(&src);
                g->SetSelected(kColumns);
                g->SetReadOnly(true);
                layout->addWidget(g);
            }
        }
        if (show) {
            host.show();
            host.grab();
        }
    }
    std::printf("%s %d grids%s: %.2f ms\n", bare ? "bare" : "ours", count, show ? " shown" : "", t.nsecsElapsed() / 1e6);
    return 0;
}

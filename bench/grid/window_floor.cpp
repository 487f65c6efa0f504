// What a window costs before any of our code runs: a plain dialog with a tab widget whose
// every page holds one plain QTableView on a 16 x 8 item model (the first page three push
// buttons under it, the second thirty labelled line edits as an edit page has), made, shown
// and painted once, timed up to its first table's first paint.  The desks' "open to first
// list" lines are ours against their list's server call alone: this is the floor under them.
//
//   bench_window_floor [tabs ...]   (default: 1, 3 and 7 pages)
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchCommon.h"

namespace {

double WindowToFirstPaint(int tabs, QStandardItemModel& model)
{
    QElapsedTimer t;
    t.start();
    QDialog d;
    d.resize(1000, 700);
    auto* lay = new QVBoxLayout(&d);
    auto* pages = new QTabWidget(&d);
    lay->addWidget(pages);
    bench::TPaintWatch painted;
    for (int i = 0; i < tabs; ++i) {
        auto* page = new QWidget;
        auto* pl = new QVBoxLayout(page);
        auto* view = new QTableView(page);
        view->setModel(&model);
        pl->addWidget(view);
        if (i == 0) {
            view->viewport()->installEventFilter(&painted);
            for (int b = 0; b < 3; ++b) pl->addWidget(new QPushButton(QStringLiteral("Button"), page));
        } else if (i == 1) {
            auto* grid = new QGridLayout;
            for (int e = 0; e < 30; ++e) {
                grid->addWidget(new QLabel(QStringLiteral("Label"), page), e % 10, (e / 10) * 2);
                grid->addWidget(new QLineEdit(page), e % 10, (e / 10) * 2 + 1);
            }
            pl->addLayout(grid);
        }
        pages->addTab(page, QStringLiteral("Page %1").arg(i + 1));
    }
    d.show();
    while (!painted.Painted) QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty()) counts = {1, 3, 7};
    QStandardItemModel model(16, 8);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) model.setItem(r, c, new QStandardItem(QStringLiteral("cell %1 %2").arg(r).arg(c)));
    WindowToFirstPaint(1, model);  // the style, fonts and first window of the process
    for (int tabs : counts) {
        std::vector<double> ms;
        for (int r = 0; r < 15; ++r) ms.push_back(WindowToFirstPaint(tabs, model));
        std::sort(ms.begin(), ms.end());
        std::printf("plain Qt window, %d page(s) with a table view each, made to first paint: %.2f ms (fastest %.2f)\n",
                    tabs, ms[ms.size() / 2], ms.front());
    }
    return 0;
}

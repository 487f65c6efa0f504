/*
 * Watches a grid's viewport for mouse releases and calls the given function on each one.
 */
#include "masterdata/GridClick.h"

#include "platform/ui/DBGrid.h"

#include <QEvent>

namespace {
class TClickFilter : public QObject {
public:
    TClickFilter(QObject* parent, std::function<void()> work) : QObject(parent), FWork(std::move(work)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) FWork();
        // False lets the release travel on, so the grid still handles the click itself.
        return false;
    }

private:
    std::function<void()> FWork;
};
}  // namespace

void OnGridClick(TwwDBGrid* grid, std::function<void()> work)
{
    grid->viewport()->installEventFilter(new TClickFilter(grid, std::move(work)));
}

// The menu's lookup row lays itself out only when an item answers differently: each change
// leaves every control where a plain row puts it, and a new text of the same width asks no
// layout above the row.

#include "menu/SteadyRowLayout.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

/// A window holding a lookup row under a list, as the menu's reports tab does.
struct TRowWindow {
    // Held by value and parent of every widget below, directly or through Row, so Qt deletes them
    // with it and the pointers own nothing.
    QWidget Window;
    QWidget* Row;
    QLabel* Caption;
    QLineEdit* Edit;
    QPushButton* Button;
    QLabel* Status;

    // The flag picks the row's layout and nothing else, so a difference in Places() between two
    // windows comes from that layout.
    explicit TRowWindow(bool steady)
    {
        auto* outer = new QVBoxLayout(&Window);
        outer->addWidget(new QLineEdit(&Window), 1);
        Row = new QWidget(&Window);
        QHBoxLayout* row = steady ? new TSteadyRowLayout(Row) : new QHBoxLayout(Row);
        row->setContentsMargins(0, 0, 0, 0);
        Caption = new QLabel(QStringLiteral("LookUp"), Row);
        Edit = new QLineEdit(Row);
        Button = new QPushButton(QStringLiteral("Show All"), Row);
        Status = new QLabel(Row);
        row->addWidget(Caption);
        // The only stretch in the row: the edit takes the spare width. A wider status text
        // therefore narrows the edit and moves the button, which is why one label's change can
        // concern every control.
        row->addWidget(Edit, 1);
        row->addWidget(Button);
        row->addWidget(Status);
        outer->addWidget(Row);
        Window.resize(520, 300);
        Window.show();
        Settle();
    }
    static void Settle()
    {
        // Layout requests are posted events, and handling one may post another to the parent, so a
        // single pass might stop halfway up.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Row's rectangle is in the window's coordinates and the other four are in Row's, so a row
    // that moves as a whole shows in the first entry only.
    QList<QRect> Places() const { return {Row->geometry(), Caption->geometry(), Edit->geometry(), Button->geometry(), Status->geometry()}; }
};

/// Counts the layout requests a widget receives.
class TLayoutRequests : public QObject {
public:
    int Count = 0;
    // Returning false lets the event go on to the widget; true would swallow the request and stop
    // the layout being watched. One counter serves all the objects it is installed on.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest) ++Count;
        return false;
    }
};

}  // namespace

// Applies the same change to a plain and a steady window and compares the places after each. The
// windows live through the whole table, so changes add up: "the button back" undoes "a button
// hidden", and the last resize meets the added control, the larger font and the wider margins
// together. Reordering the cases changes what they test.
TEST(SteadyRowLayout, EveryChangePlacesTheControlsAsAPlainRowDoes)
{
    TRowWindow plain(false), steady(true);
    // If the windows differed from the start, no later comparison would mean anything, so the test
    // stops here.
    ASSERT_EQ(steady.Places(), plain.Places());
    const struct {
        const char* what;
        std::function<void(TRowWindow&)> change;
    } cases[] = {
        {"a count", [](TRowWindow& w) { w.Status->setText(QStringLiteral("3 Products found")); }},
        {"a wider count", [](TRowWindow& w) { w.Status->setText(QStringLiteral("1234 Products found")); }},
        {"a narrower count", [](TRowWindow& w) { w.Status->setText(QStringLiteral("7 Wellsites found")); }},
        {"emptied", [](TRowWindow& w) { w.Status->clear(); }},
        {"a long caption", [](TRowWindow& w) { w.Caption->setText(QStringLiteral("Look up a product by name")); }},
        {"a button hidden", [](TRowWindow& w) { w.Button->hide(); }},
        {"the button back", [](TRowWindow& w) { w.Button->show(); }},
        {"a fixed button", [](TRowWindow& w) { w.Button->setFixedSize(120, 23); }},
        {"wider margins", [](TRowWindow& w) { w.Row->layout()->setContentsMargins(6, 2, 6, 2); }},
        {"more spacing", [](TRowWindow& w) { w.Row->layout()->setSpacing(12); }},
        {"a bigger font", [](TRowWindow& w) {
             QFont f = w.Status->font();
             f.setPointSize(f.pointSize() + 6);
             w.Status->setFont(f);
         }},
        {"an added control", [](TRowWindow& w) { w.Row->layout()->addWidget(new QPushButton(QStringLiteral("Rebalance"), w.Row)); }},
        {"the window narrowed", [](TRowWindow& w) { w.Window.resize(430, 300); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(plain);
        c.change(steady);
        // One call settles both windows, as events are processed for the whole application.
        TRowWindow::Settle();
        EXPECT_EQ(steady.Places(), plain.Places());
    }
}

// Counts layout requests while "12" gives way to "47" in the status text, having first checked
// that the two are equally wide in the label's font.
TEST(SteadyRowLayout, ATextOfTheSameWidthAsksNoLayoutAboveTheRow)
{
    TRowWindow w(true);
    // Digits are as wide as each other in the fonts the menu uses.
    if (w.Status->fontMetrics().horizontalAdvance(QStringLiteral("12")) != w.Status->fontMetrics().horizontalAdvance(QStringLiteral("47")))
        GTEST_SKIP() << "digits of unequal widths";
    w.Status->setText(QStringLiteral("12 Products found"));
    // The first text may well need a layout. Its requests must be delivered before the filters go
    // in, or they would be counted against the second text.
    TRowWindow::Settle();
    const QList<QRect> before = w.Places();
    TLayoutRequests requests;
    w.Window.installEventFilter(&requests);
    // The label's parent is Row, so a request from the label would arrive here first, and one
    // passed further up would reach Window.
    w.Row->installEventFilter(&requests);
    w.Status->setText(QStringLiteral("47 Products found"));
    TRowWindow::Settle();
    EXPECT_EQ(requests.Count, 0);
    EXPECT_EQ(w.Places(), before);
    // Shows that the count is zero although the new text was taken.
    EXPECT_EQ(w.Status->text(), QStringLiteral("47 Products found"));
}

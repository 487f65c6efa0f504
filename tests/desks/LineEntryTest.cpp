// Lines as a clerk enters them on every desk with lines, against a real thinserver on
// the demo database: the goods flag each line stores, quantities a line cannot hold,
// and what becomes of a quantity typed after a refusal.

#include "DeskFixture.h"

#include "desks/delivery/CreditDesk.h"
#include "desks/stock/AdjustmentDesk.h"
#include "desks/stock/ReceiveDesk.h"
#include "desks/stock/TransferDesk.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        t->stop();
        act(*w);
    });
    t->start();
    return timer;
}

/// One desk with lines and the demo's open ticket of its first stage at Nisku (0: a new one).
struct TLineDesk {
    const char* Code;
    int Ticket;
    const char* QuantityColumn;
    bool PalletFollows;  // the desk keeps its lines in entry order: a pallet carries the line before it
};

const TLineDesk LineDesks[] = {
    {"DP", 1004, "CREDITALLOCATED", true},   // order
    {"CP", 1007, "DEBITALLOCATED", false},   // credit
    {"SP", 0, "CREDITALLOCATED", true},      // stock transfer (a new one)
    {"MP", 0, "DEBITQUANTITY", false},       // receipt (a new one)
    {"AP", 0, "DEBITALLOCATED", false},      // adjustment (a new one)
};

class LineEntry : public DeskTest {
protected:
    void LogOff() override
    {
        Held.reset();
        DeskTest::LogOff();
    }

    /// The desk of the stage code, made through the registry and shown, with its ticket
    /// opened on "Edit Products" as the clerk opens it from the list.
    template <class D>
    D* OpenOnProducts(const TLineDesk& d)
    {
        Held.reset();
        Ticket = d.Ticket;
        Session->DeskModeCode = d.Code;
        TFBase* made = CreateDesk(d.Code, nullptr);
        auto* desk = dynamic_cast<D*>(made);
        if (!desk) {
            delete made;
            return nullptr;
        }
        Held.reset(made);
        desk->show();
        QCoreApplication::processEvents();
        desk->GoToTab(desk->Tab_Orders);
        if (d.Ticket > 0) {
            if (!desk->ThinOrders.Locate("TICKET_UNIQUENUM", d.Ticket, {})) {
                ADD_FAILURE() << d.Code << " lists no ticket " << d.Ticket;
                return nullptr;
            }
            desk->DBGridOrdersDblClick();
        } else {
            // A new ticket typed on the list and opened for NORTHERN MUD LTD, as a clerk makes it.
            const QString id = QString("LINES %1").arg(d.Code);
            Boxes->SetAnswer("Yes");
            desk->BtInsertClick();
            Boxes->SetAnswer(QString());
            desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
            desk->BtPostClick();
            if (!desk->ThinOrders.Locate("TICKET_ID", id, {})) {
                ADD_FAILURE() << d.Code << " made no ticket: " << BoxTexts().join(" / ").toStdString();
                return nullptr;
            }
            Ticket = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
            auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
                if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
                else p.close();
            });
            auto sales = WhenModal<TFSalesType>([&d](TFSalesType& t) {
                t.CheckListBoxClickCheck(QString(d.Code) == "MP" ? 1 : 0);
                t.BtAcceptClick();
            });
            desk->DBGridOrdersDblClick();
        }
        desk->GoToTab(desk->Tab_Products);
        if (desk->PageControl->ActivePage() != desk->Tab_Products) {
            ADD_FAILURE() << d.Code << " stands on " << desk->PageControl->ActivePage()->objectName().toStdString();
            return nullptr;
        }
        return desk;
    }

    /// Lookup, double click on the mud company's own row of the product, quantity, Enter.
    template <class D>
    void AddLine(D* desk, const QString& product, const QString& qty)
    {
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(product);
        TDataSet* list = desk->DBGridInventory->DataSet();
        ASSERT_TRUE(list && list->Active()) << product.toStdString();
        bool found = false;
        for (list->First(); !list->Eof() && !found; list->Next()) {
            const TField* owner = list->FindField("WHOLE_NAME");
            found = FieldText(*list, "PROD_NAME") == product &&
                    (!owner || FieldText(*list, "WHOLE_NAME") == QLatin1String("NORTHERN MUD LTD"));
            if (found) break;
        }
        ASSERT_TRUE(found) << product.toStdString();
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    }

    int LastEntry(int ticket)
    {
        return Scalar(QString("SELECT COALESCE(MAX(TICKET_ENTRYNO), 0) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket))
            .toInt();
    }
    /// The flag each line entered after entry `after` stores, "PRODUCT:flag", in entry order.
    QStringList StoredFlags(int ticket, int after)
    {
        return Rows(QString("SELECT PROD_NAME || ':' || COALESCE(DANGEROUSGOODS, '') FROM TICKETITEMS WHERE "
                            "TICKET_UNIQUENUM = %1 AND TICKET_ENTRYNO > %2 ORDER BY TICKET_ENTRYNO")
                        .arg(ticket)
                        .arg(after));
    }
    int LineCount(int ticket)
    {
        return Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).toInt();
    }

    /// Runs act on the desk of d, typed by its code.
    void OnDesk(const TLineDesk& d, const std::function<void(TDeskFrame*)>& act)
    {
        const QString code = d.Code;
        TDeskFrame* desk = nullptr;
        if (code == "DP") desk = OpenOnProducts<TFOrderDesk>(d);
        else if (code == "CP") desk = OpenOnProducts<TFCreditDesk>(d);
        else if (code == "SP") desk = OpenOnProducts<TFTransferDesk>(d);
        else if (code == "MP") desk = OpenOnProducts<TFReceiveDesk>(d);
        else if (code == "AP") desk = OpenOnProducts<TFAdjustmentDesk>(d);
        ASSERT_TRUE(desk) << "no desk on Edit Products: " << BoxTexts().join(" / ").toStdString();
        act(desk);
    }
    template <class F>
    void WithLineDesk(TDeskFrame* desk, F&& f)
    {
        if (auto* o = dynamic_cast<TFOrderDesk*>(desk)) f(o);
        else if (auto* c = dynamic_cast<TFCreditDesk*>(desk)) f(c);
        else if (auto* s = dynamic_cast<TFStockDeskFrame*>(desk)) f(s);
        else FAIL() << "no line desk";
    }

    std::unique_ptr<TFBase> Held;
    int Ticket = 0;  // the ticket the desk was opened on
};

// Dangerous and plain products in every order of succession, and a pallet after a
// dangerous line: each line stores its own product's flag (CAUSTIC SODA after BARITE was
// once stored as not dangerous); a pallet line follows the line it carries where the desk
// keeps the entry order, else it is what its product is.
TEST_F(LineEntry, EveryLineStoresItsOwnProductsDangerousGoodsFlag)
{
    const QStringList products = {"BARITE", "CAUSTIC SODA", "SODA ASH", "POTASSIUM HYDROXIDE", "PALLET", "LIME"};
    for (const TLineDesk& d : LineDesks) {
        SCOPED_TRACE(d.Code);
        OnDesk(d, [&](TDeskFrame* desk) {
            const int before = LastEntry(Ticket);
            WithLineDesk(desk, [&](auto* lines) {
                for (const QString& p : products) AddLine(lines, p, "2");
            });
            const QString pallet = d.PalletFollows ? "PALLET:T" : "PALLET:F";
            EXPECT_EQ(StoredFlags(Ticket, before).join(' '),
                      "BARITE:F CAUSTIC SODA:T SODA ASH:F POTASSIUM HYDROXIDE:T " + pallet + " LIME:F")
                << BoxTexts().join(" / ").toStdString();
        });
    }
}

// A quantity typed that a line cannot hold (its weight in ten-thousandths beyond what a
// stored number keeps exactly) is refused before any statement, naming what was typed;
// the box keeps it selected with the focus, so the figure typed next replaces it and
// makes the line.  Keys go through the event loop, the refusal is a real box closed
// with Enter.
TEST_F(LineEntry, AQuantityALineCannotHoldIsRefusedNamingItAndTheNextFigureMakesTheLine)
{
    for (const TLineDesk& d : LineDesks) {
        SCOPED_TRACE(d.Code);
        OnDesk(d, [&](TDeskFrame* desk) {
            WithLineDesk(desk, [&](auto* lines) {
                // The refusal is a real box, closed by a key as the clerk closes it.
                struct TRealBoxes {
                    std::unique_ptr<TMessageBoxRecorder>& Boxes;
                    ~TRealBoxes() { Boxes = std::make_unique<TMessageBoxRecorder>(); }
                } real{Boxes};
                Boxes.reset();
                desk->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
                const int had = LineCount(Ticket);
                Session->LookupRequested = true;
                lines->ELookUpInventory->SetLookupText("BARITE");
                TDataSet* list = lines->DBGridInventory->DataSet();
                ASSERT_TRUE(list && list->Locate("PROD_NAME", "BARITE", {}));
                lines->DBGridInventoryDblClick();
                ASSERT_EQ(QApplication::focusWidget(), lines->Eqty);
                const QString typed = "99999999999999";
                QTest::keyClicks(lines->Eqty, typed);
                QString shown;
                QTimer closer;
                closer.setInterval(10);
                QObject::connect(&closer, &QTimer::timeout, [&] {
                    auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
                    if (!box || !box->isVisible()) return;
                    closer.stop();
                    for (QLabel* l : box->findChildren<QLabel*>()) shown += l->text();
                    QTest::keyClick(box, Qt::Key_Return);
                });
                closer.start();
                QTest::keyClick(lines->Eqty, Qt::Key_Return);
                closer.stop();
                EXPECT_EQ(shown, typed + " is out of range for a fixed-point quantity");
                EXPECT_EQ(LineCount(Ticket), had) << "no line";
                // The desk is active again once the box is gone, as the desktop makes it for the
                // clerk (the offscreen platform leaves that to the test).
                desk->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
                QTest::qWait(20);
                ASSERT_EQ(QApplication::focusWidget(), lines->Eqty) << "the focus stays on the quantity";
                EXPECT_EQ(lines->Eqty->text(), typed);
                QTest::keyClicks(QApplication::focusWidget(), "5");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                EXPECT_EQ(LineCount(Ticket), had + 1);
                EXPECT_EQ(Scalar(QString("SELECT CAST(%1 AS NUMERIC(18,3)) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %2 "
                                         "AND PROD_NAME = 'BARITE' ORDER BY TICKET_ENTRYNO DESC ROWS 1")
                                     .arg(d.QuantityColumn)
                                     .arg(Ticket))
                              .toDouble(),
                          5.0);
            });
        });
    }
}

// A line's quantity typed into its grid cell, keys through the event loop: what is no
// part of a figure (letters, a second point) is refused at the keystroke, where the clerk
// sees it, instead of being taken into the cell and lost when the row is left.
TEST_F(LineEntry, AQuantityCellTakesOnlyWhatAFigureIsWrittenWith)
{
    const TLineDesk receipt = LineDesks[3];
    ASSERT_STREQ(receipt.Code, "MP");
    OnDesk(receipt, [&](TDeskFrame* desk) {
        auto* lines = dynamic_cast<TFStockDeskFrame*>(desk);
        ASSERT_TRUE(lines);
        AddLine(lines, "BARITE", "2");
        desk->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
        TwwDBGrid* grid = lines->DBGridTicket;
        const int column = grid->ColumnIndex("DEBITQUANTITY");
        ASSERT_GE(column, 0);
        struct Case {
            const char* Keys;
            const char* Shown;  // what the cell's editor holds afterwards (the figure 2 selected before)
        };
        const Case cases[] = {{"x7y", "7"}, {"1.5.2", "1.52"}, {"abc", "2"}, {"12e3", "123"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Keys);
            grid->setFocus();
            ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "BARITE", {}));
            grid->setCurrentIndex(grid->model()->index(grid->CurrentRow(), column));
            QTest::keyClick(grid, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor) << "the cell opens its editor";
            editor->selectAll();
            QTest::keyClicks(editor, c.Keys);
            EXPECT_EQ(editor->text(), QString::fromLatin1(c.Shown));
            QTest::keyClick(editor, Qt::Key_Escape);
        }
    });
}


// A figure typed into a line's quantity cell and Enter, keys through the event loop: the
// cell is posted there and then (the server holds it), as Enter in a grid posts, not when
// the row is left; what is no figure is refused there with a word and kept in the cell.
TEST_F(LineEntry, EnterInAQuantityCellPostsTheFigure)
{
    for (const TLineDesk& d : LineDesks) {
        SCOPED_TRACE(d.Code);
        OnDesk(d, [&](TDeskFrame* desk) {
            WithLineDesk(desk, [&](auto* lines) {
                AddLine(lines, "BARITE", "2");
                desk->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
                TwwDBGrid* grid = lines->DBGridTicket;
                const int column = grid->ColumnIndex(d.QuantityColumn);
                ASSERT_GE(column, 0);
                WidgetInput::Focus(grid);
                ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "BARITE", {}));
                grid->setCurrentIndex(grid->model()->index(grid->CurrentRow(), column));
                auto Quantity = [&] {
                    return Scalar(QString("SELECT CAST(%1 AS NUMERIC(18,3)) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %2 "
                                          "AND PROD_NAME = 'BARITE' ORDER BY TICKET_ENTRYNO DESC ROWS 1")
                                      .arg(d.QuantityColumn)
                                      .arg(Ticket))
                        .toDouble();
                };
                WidgetInput::TypeIntoFocus("7");
                WidgetInput::PressKey(Qt::Key_Return);
                EXPECT_EQ(Quantity(), 7.0) << BoxTexts().join(" / ").toStdString();
                EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "the cell's editor is closed";
                // A sign or a point alone is no figure: refused with a word, never stored as
                // nothing nor sent; the text stays selected for the figure typed next.
                // The refusal's box is answered by Enter held a moment: what is left of that key
                // is the box's, and does not post the cell again for another refusal.
                for (const char* lone : {"-", ".", "-."}) {
                    SCOPED_TRACE(lone);
                    WidgetInput::Focus(grid);
                    WidgetInput::TypeIntoFocus(QString::fromLatin1(lone));
                    {
                        WidgetInput::TModalAnswerer answer(Qt::Key_Return, 3);
                        answer.Repeats = 2;
                        WidgetInput::PressKey(Qt::Key_Return);
                        for (int i = 0; i < 10; ++i) QTest::qWait(5);
                        EXPECT_EQ(answer.Texts(), QStringList{QString("'%1' is not a valid floating point value").arg(lone)});
                    }
                    desk->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
                    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                    ASSERT_TRUE(editor) << "the cell keeps what was typed";
                    EXPECT_EQ(editor->text(), QString::fromLatin1(lone));
                    EXPECT_EQ(editor->selectedText(), QString::fromLatin1(lone));
                    EXPECT_EQ(Quantity(), 7.0);
                    QTest::keyClick(editor, Qt::Key_Escape);
                }
                WidgetInput::TypeIntoFocus("4");
                WidgetInput::PressKey(Qt::Key_Return);
                EXPECT_EQ(Quantity(), 4.0);
            });
        });
    }
}


// A sign or a point alone typed into the quantity box, keys through the event loop, and
// Enter: where the box takes no sign the "-" is refused at the keystroke; whatever the box
// took that is no figure is refused with a word naming it and makes no line (it once made
// a line of nothing or vanished), and the figure typed next over it makes the line.
TEST_F(LineEntry, ASignOrPointAloneInTheQuantityBoxIsRefusedSayingWhy)
{
    for (const TLineDesk& d : LineDesks) {
        SCOPED_TRACE(d.Code);
        OnDesk(d, [&](TDeskFrame* desk) {
            WithLineDesk(desk, [&](auto* lines) {
                desk->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
                const bool signedBox = lines->Eqty->Signed();
                for (const char* lone : {"-", ".", "-."}) {
                    SCOPED_TRACE(lone);
                    const int had = LineCount(Ticket);
                    const int boxes = BoxTexts().size();
                    Session->LookupRequested = true;
                    lines->ELookUpInventory->SetLookupText("BARITE");
                    TDataSet* list = lines->DBGridInventory->DataSet();
                    ASSERT_TRUE(list && list->Locate("PROD_NAME", "BARITE", {}));
                    lines->DBGridInventoryDblClick();
                    ASSERT_EQ(QApplication::focusWidget(), lines->Eqty);
                    lines->Eqty->selectAll();
                    const QString shown = lines->Eqty->text();
                    QTest::keyClicks(lines->Eqty, QString::fromLatin1(lone));
                    const QString took = signedBox ? QString::fromLatin1(lone) : QString::fromLatin1(lone).remove(u'-');
                    // A keystroke refused leaves the box as it was.
                    EXPECT_EQ(lines->Eqty->text(), took.isEmpty() ? shown : took);
                    if (took.isEmpty()) continue;  // refused at the keystroke
                    QTest::keyClick(lines->Eqty, Qt::Key_Return);
                    EXPECT_EQ(LineCount(Ticket), had) << "no line";
                    EXPECT_EQ(BoxTexts().mid(boxes), QStringList{QString("'%1' is not a valid floating point value").arg(took)});
                    desk->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
                    ASSERT_EQ(QApplication::focusWidget(), lines->Eqty) << "the focus stays on the quantity";
                    EXPECT_EQ(lines->Eqty->selectedText(), took);
                    QTest::keyClicks(lines->Eqty, "3");
                    QTest::keyClick(lines->Eqty, Qt::Key_Return);
                    EXPECT_EQ(LineCount(Ticket), had + 1);
                    // The duplicate guard of the desks that keep one line a product takes the
                    // next BARITE away again: the line is removed here for the next case.
                    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "BARITE", {}));
                    Boxes->SetAnswer("Yes");
                    lines->BtDeleteClick();
                    Boxes->SetAnswer(QString());
                    lines->BtPostClick();
                }
            });
        });
    }
}

}  // namespace

#pragma once
// A clerk's keys on a check tab that takes products: a lookup, a quantity, Enter.

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

/// A prefix typed into the lookup and searched with Enter, Tab to the quantity, a figure
/// and Enter: nothing is added.  Then a row of `owner`'s stock not yet on the ticket chosen
/// in the grid by arrow keys and Enter, its quantity and Enter: exactly that product is
/// added.  `lines` gives the ticket's lines as "product key|owner key".
inline void TypeOnCheckTab(QWidget* desk, QLineEdit* lookup, QWidget* qty, TwwDBGrid* grid, const QString& owner,
                           const std::function<QStringList()>& lines)
{
    using namespace WidgetInput;
    desk->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
    ASSERT_TRUE(grid->isVisible()) << "the check tab shows its products";
    ASSERT_TRUE(lookup->isVisible()) << "the lookup is on the check tab";
    const QStringList had = lines();

    lookup->clear();
    Type(lookup, "B");
    PressKey(Qt::Key_Return);
    TDataSet* inv = grid->DataSet();
    ASSERT_TRUE(inv && inv->Active() && !inv->Eof()) << "the lookup lists products";
    EXPECT_TRUE(FieldText(*inv, "PROD_NAME").startsWith("B")) << FieldText(*inv, "PROD_NAME").toStdString();
    PressKey(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), qty) << "a quantity can only follow a chosen product";
    TypeIntoFocus("5");
    PressKey(Qt::Key_Return);
    EXPECT_EQ(lines(), had) << "a quantity without a chosen product adds nothing";

    lookup->clear();
    Type(lookup, "*");
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(inv->Active());
    QStringList on;
    for (const QString& l : had) on << l.section('|', 0, 0);
    Focus(grid);
    inv->First();
    // Not the first row: the one the fault would take whatever was typed.
    PressKey(Qt::Key_Down);
    for (int n = 0; n < 200 && (FieldText(*inv, "WHOLE_NAME") != owner ||
                                on.contains(QString::number(FieldInt(*inv, "PROD_UNIQUENUM"))));
         ++n)
        PressKey(Qt::Key_Down);
    ASSERT_EQ(FieldText(*inv, "WHOLE_NAME"), owner) << "a row of the company's own stock";
    const QString chosen = QString("%1|%2").arg(FieldInt(*inv, "PROD_UNIQUENUM")).arg(FieldInt(*inv, "WHOLE_UNIQUENUM"));
    PressKey(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), qty) << "the chosen product takes its quantity";
    TypeIntoFocus("2");
    PressKey(Qt::Key_Return);
    EXPECT_EQ(lines(), QStringList(had) << chosen) << "exactly the chosen product";
}

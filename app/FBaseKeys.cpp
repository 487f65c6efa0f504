// The keyboard conventions of every base form: the form sees each key before the focused
// control (TFormHooks) and may swallow or change it.

#include "app/FBase.h"
#include "app/Session.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QLineEdit>

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isLookupEdit(QWidget* w)
{
    return w && ControlIs(w, "TEdit") && w->objectName().startsWith("ELOOK", Qt::CaseInsensitive);
}

// The Enter option of the services grid: Enter moves to the next column, wrapping to the
// first column of the next row.
void moveToNextColumn(TwwDBGrid* grid)
{
    const QModelIndex at = grid->currentIndex();
    if (!at.isValid() || !grid->model()) return;
    const int columns = grid->model()->columnCount();
    int row = at.row();
    int column = at.column() + 1;
    if (column >= columns) {
        column = 0;
        if (row + 1 < grid->model()->rowCount()) ++row;
    }
    grid->setCurrentIndex(grid->model()->index(row, column));
}

}  // namespace

void TFBase::FormKeyPress(TKeyInfo& key)
{
    QWidget* control = key.Control;
    TQVN_Session& s = QVN_Login();
    if (control) {
        // Every entry of the program is upper case, except in controls tagged 2220.
        if (key.Tag != 2220) key.Char = key.Char.toUpper();
        if (key.Name == "DBServices") {
            control->setProperty("EnterMovesToNextColumn", true);
            if (isEnter(key.Key)) {
                if (auto* grid = qobject_cast<TwwDBGrid*>(control)) moveToNextColumn(grid);
                key.Handled = true;
            }
            return;
        }
    }

    if (isEnter(key.Key)) {
        if (!control) return;
        if (auto* grid = qobject_cast<TwwDBGrid*>(control)) {
            key.Handled = true;
            TDataSet* ds = grid->DataSet();
            // A refused row (a validator's abort, a server error) keeps the grid where it is:
            // the reason is shown, the double-click does not run on a row that was not stored.
            if (ds && ds->Active() && ds->State() != dsBrowse && !GuardedDataCall([ds] { ds->Post(); })) return;
            if (key.Name == "DBGridTicket" || key.Name == "DBGridDTCheck" || key.Name == "DBGridProducts")
                return;
            if (!grid->OnDblClick) return;
            if (key.Name == "DBGridOrders" || !MsgNeedToPost()) grid->OnDblClick(grid);
            return;
        }
        if (ControlIs(control, "TAdvEdit") || ControlIs(control, "TwwDBComboBox")) return;
        if (isLookupEdit(control)) {
            if (s.ForceLookup) return;
            key.Handled = true;
            auto* lookup = qobject_cast<TLookupEdit*>(control);
            auto* edit = qobject_cast<QLineEdit*>(control);
            if (lookup && lookup->OnChange && edit && !edit->text().isEmpty()) {
                s.LookupRequested = true;
                lookup->OnChange(lookup);
            }
            return;
        }
        if (ControlIs(control, "TEdit")) return;
        if (ControlIs(control, "TDBMemo")) return;
        key.Handled = true;
        focusNextChild();
        return;
    }

    if (key.Key == Qt::Key_Escape) {
        if (control && (ControlIs(control, "TwwDBGrid") || ControlIs(control, "TwwDBComboBox") ||
                        ControlIs(control, "TwwDBDateTimePicker")))
            return;
        key.Handled = true;
        if (isLookupEdit(control)) {
            if (auto* lookup = qobject_cast<TLookupEdit*>(control)) lookup->SetLookupText("*");
            else if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText("*");
            return;
        }
        close();
    }
}

void TFBase::FormKeyDown(TKeyInfo& key)
{
    if (key.Key == Qt::Key_F1) {
        key.Handled = true;
        return;
    }
    if (key.Shift & Qt::ControlModifier) {
        if (key.Key == Qt::Key_Delete) key.Handled = true;
        return;
    }
    if (key.Key == Qt::Key_Insert && key.Control && ControlIs(key.Control, "TwwDBGrid")) key.Handled = true;
    else if (key.Control && ControlIs(key.Control, "TwwDBDateTimePicker")) key.Handled = true;
}

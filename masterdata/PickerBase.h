#pragma once
// TFPickerBase: the one pattern of the master-data pickers (mud companies, customers,
// carriers, counties, and the pickers built on them later).  A picker is a base form with
// one list tab: a lookup edit over a grid on the picker's list.
//
// The caller's side: it puts its start value into the session's picker fields, creates
// the picker (or takes the long-lived one), calls Execute(itself), and reads the session
// fields afterwards; a non-empty name there is a pick.  Execute writes the caller's place
// to the settings values named by PositionLeftName / PositionTopName ("FLeft" / "FTop"),
// where the picker shows itself, modally.
//
// Every way out that is not a pick (Close, Escape, the window's close box) runs NoPick(),
// so the caller never mistakes its own start value for a choice.

#include "app/FBase.h"
#include "platform/data/DataSource.h"

#include <QString>
#include <QStringList>
#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TColorSpeedButton;
class TDBEdit;
struct TCellColors;
struct TGridCell;
class TLookupEdit;
class TwwCheckBox;
class TTabSheet;
class TwwDBGrid;

class TFPickerBase : public TFBase {
    Q_OBJECT
public:
    /// tabName, gridName and lookupName are the object names the descendant's Part gives
    /// its list tab, grid and lookup edit (the lookup edit's name starts with "ELookUp").
    /// screenFontsAtCreation as the base form's.
    TFPickerBase(const QString& formName, const QString& tabCaption, const QString& tabName,
                 const QString& gridName, const QString& lookupName, QWidget* owner,
                 bool screenFontsAtCreation = false);

    TTabSheet* TabPick;
    /// The tab's layout: the lookup row on top, the grid below; descendants add panels.
    QVBoxLayout* TabLayout;
    QHBoxLayout* LookupRow;
    QLabel* LLookUp;
    TLookupEdit* ELookUp;
    TwwDBGrid* DBGrid;
    /// The grid's source; the descendant sets its list on it.
    TDataSource DSPick;
    /// The panel right of the grid with the current row's fields (hidden until a
    /// descendant adds one).
    QWidget* PDetails;
    QFormLayout* DetailsLayout;
    /// Right of the grid and the details panel: a register's own panels, top to bottom.
    QVBoxLayout* SideColumn;

    /// A captioned edit of the current row's field in the details panel; maxChars limits
    /// typing to the register's width (0: the field's size).
    TDBEdit* AddDetailEdit(const QString& name, const QString& caption, const QString& field, int maxChars = 0);
    /// A button in the row below the grid, running `click`.
    TColorSpeedButton* AddTabButton(const QString& name, const QString& caption, int width,
                                    std::function<void()> click);
    /// A check box of a "T" / "F" field in the details panel.
    TwwCheckBox* AddDetailCheck(const QString& name, const QString& caption, const QString& field);

    /// The caller's protocol: the caller's place into "FLeft" / "FTop", then the modal
    /// show.  Returns whether the user picked a row (the session fields hold the choice).
    bool Execute(QWidget* caller);
    /// Whether the last show ended in a pick.
    bool Picked() const { return FPicked; }

    /// Runs the lookup once with `start` under the session's ForceLookup; a start that is
    /// empty or one of the placeholders, or one that finds nothing, lists everything ("#").
    void ForceLookup(const QString& start, const QStringList& placeholders = {});
    /// Runs the lookup again with the text now in the edit (a filter changed).
    void LookupAgain();
    /// The lookup edit's change handler: only when the edit can take the focus and
    /// nothing is pending; opens the list when PrepareLookupText says the text is due.
    void ELookUpChange();
    /// The pick (double click, Enter on the grid): PickRow with its errors swallowed, then
    /// the window closes as a pick.
    void DBGridDblClick();

    void FormShow() override;
    /// A close that is not a pick runs NoPick.
    void FormClose() override;
    /// Refused while changes are pending (the close query says so).
    void BtCloseClick() override;

    /// The pickers' row colours: the selected cell highlighted, a row with a non-null
    /// HAS_STOCK on the has-stock brush, an inactive row in the theme's text colour.
    static void RowColors(const TGridCell& cell, TCellColors& colors, bool active);

protected:
    /// Opens the list for the prepared lookup text (LastLookup: "%" for everything).
    virtual void OpenPickList() = 0;
    /// Writes the current row into the session's picker fields.
    virtual void PickRow() = 0;
    /// What a close without a pick leaves in the session's picker fields.
    virtual void NoPick() = 0;
    /// Whether the list holds a row (ForceLookup falls back to "#" when not).
    bool ListHasRows() const;

    /// The lookup text as PrepareLookupText left it.
    QString LastLookup;

private:
    QHBoxLayout* FButtonRow = nullptr;
    bool FPicked = false;
    bool FPicking = false;
};

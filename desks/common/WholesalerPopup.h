#pragma once
// The "Others" button of a stock lookup and its wholesaler pop-up: whose stock the lookup
// shows.  The wholesaler last chosen for a mud company is remembered per desk (the setting
// prefix) and comes back checked the next time the menu is filled.

#include <QString>
#include <functional>

class QWidget;
class TColorSpeedButton;
class TPopupMenu;

namespace WholesalerPopup {

/// The user setting "Other Suppliers PopUp" (on unless turned off).
bool Enabled();

/// Refills `menu` with the wholesalers of the current warehouse and mud company, one item
/// each (the tag its key); the item named by the setting `prefix` + the mud company's name
/// is checked.  Choosing an item hands its key to `chosen` and remembers it.  The button
/// reads "Others" and shows only when the menu has items.
void Fill(TPopupMenu* menu, TColorSpeedButton* button, const QString& prefix, std::function<void(int wholesaler)> chosen);

/// The button's click.  With the pop-up on and more than one wholesaler: back to the home
/// owner, or from home the pop-up at the form's top right.  Otherwise a toggle between the
/// home owner and every owner ("%%"), shown in the button's colours.  `owner` is the lookup's
/// owner text; `lookup` runs the lookup again when it changed.
void OthersClick(QWidget* form, TPopupMenu* menu, TColorSpeedButton* button, QString& owner,
                 const std::function<void()>& lookup);

}  // namespace WholesalerPopup

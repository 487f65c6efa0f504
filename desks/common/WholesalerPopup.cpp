/*
 * Fill rebuilds the menu from the query of other wholesalers, and OthersClick decides what a press
 * of the button means. The two meet in the menu itself, whose item count settles both whether the
 * button shows and whether a press can open the pop-up. The owner text belongs to the caller and
 * is changed in place before the lookup runs, so the lookup already reads the new owner.
 */
#include "desks/common/WholesalerPopup.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/PopupMenu.h"

#include <QPalette>
#include <QWidget>

namespace WholesalerPopup {

bool Enabled() { return ReadRegistryString(QStringLiteral("SuppliersPopUp")) != QLatin1String("F"); }

void Fill(TPopupMenu* menu, TColorSpeedButton* button, const QString& prefix, std::function<void(int wholesaler)> chosen)
{
    TQVN_Session& s = QVN_Login();
    button->SetCaption(QStringLiteral("Others"));
    menu->Clear();
    // A missing DM or a failed open leaves the menu empty, and the last line then hides the
    // button.
    if (DM && ThinOpen(&DM->ThinOtherWholeSalers, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum})) {
        const QString remembered = ReadRegistryString(prefix + s.CurrentMudName);
        TThinClientDataSet& rows = DM->ThinOtherWholeSalers;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString name = FieldText(rows, "WHOLE_NAME");
            TMenuItem* item = menu->AddItem(name, FieldInt(rows, "WHOLE_UNIQUENUM"), name == remembered);
            item->OnClick = [menu, prefix, chosen](TMenuItem* it) {
                // Choosing the item already checked skips the setting and the marks, but its key
                // still goes to chosen.
                if (!it->Checked()) {
                    WriteRegistryString(prefix + QVN_Login().CurrentMudName, it->Caption());
                    for (int i = 0; i < menu->Count(); ++i)
                        if (TMenuItem* other = menu->Items(i)) other->SetChecked(other == it);
                }
                if (chosen) chosen(it->Tag);
            };
        }
    }
    button->setVisible(menu->Count() > 0);
}

void OthersClick(QWidget* form, TPopupMenu* menu, TColorSpeedButton* button, QString& owner,
                 const std::function<void()>& lookup)
{
    const QString home = QString::number(QVN_Login().MudBuySellUniqueNum);
    // One item is enough to show the button but not to open the menu: with a single wholesaler a
    // press toggles between home and "%%".
    if (Enabled() && menu->Count() > 1) {
        if (owner != home) {
            owner = home;
            if (lookup) lookup();
        } else {
            menu->Popup(form->x() + form->width() - 8, form->y() + 24);
        }
        return;
    }
    const bool all = owner != QLatin1String("%%");
    owner = all ? QStringLiteral("%%") : home;
    // Every owner's stock shows in the selected colours: blue, white text.
    button->SetColor(all ? TColor(0xFF0000) : TColor(clBtnFace));
    button->SetColorEnd(all ? TColor(0xFF0000) : TColor(clBtnFace));
    // The normal text colour is kept once, before the first change to white; read later, the
    // palette could already hold white and the way back would be lost.
    if (!button->property("NormalText").isValid())
        button->setProperty("NormalText", button->palette().color(QPalette::WindowText));
    QPalette pal = button->palette();
    pal.setColor(QPalette::WindowText, all ? QColor(Qt::white) : button->property("NormalText").value<QColor>());
    button->setPalette(pal);
    if (lookup) lookup();
}

}  // namespace WholesalerPopup

/*
 * Colours the cells of a ticket line grid and keeps a ticket row in step with the registers and
 * with the carrier or county picked for it. The pickers hand their result over through the login
 * session: a function sets the session fields, runs the dialog, then compares what came back
 * before it touches DM->ThinTickets. A pick is posted to the ticket first and shown on the
 * button's caption afterwards. RefreshShipToData works instead on whichever dataset it is handed.
 */
#include "desks/delivery/OrderDeskShared.h"

#include "app/DM.h"
#include "app/FormStyling.h"
#include "app/Session.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "platform/ui/ColorSpeedButton.h"

#include <utility>

namespace OrderDeskShared {

// The rules run from top to bottom and a later one overwrites an earlier colour, so their order
// matters. A highlighted cell takes the highlight alone and skips the rest.
void LineCellColors(TGridCell& c, TCellColors& colors, const TLineColours& rule)
{
    if (!c.Field) return;
    if (c.Highlight) {
        GridCellHighlight(colors);
        AutoFitGridWidth(c.Grid, c.Field);
        return;
    }
    if (!dynamic_cast<const TStringField*>(c.Field)) colors.Font.setBold(true);
    const QString name = c.Field->FieldName.toUpper();
    if (rule.HidePrimaryClass && name == QLatin1String("PRIMARYCLASS") && c.AsString("DANGEROUSGOODS") != QLatin1String("T"))
        colors.FontColor = Qt::white;
    if (QVN_Login().WarehouseOptionFlags.TankFarm && c.AsString("BULKPRODUCT") == QLatin1String("T") &&
        (name.startsWith(QLatin1String("TANK_")) || name.startsWith(QLatin1String("INVER")))) {
        colors.Brush = rule.ScrollBar;
        const bool invertO = c.Value("INVERT_O").toInt() != 0, invertW = c.Value("INVERT_W").toInt() != 0;
        // A split that means nothing for the tank is written in its background colour.
        if ((name == QLatin1String("INVERT_W") && (!invertO || !invertW)) || (name == QLatin1String("INVERT_O") && !invertO))
            colors.FontColor = rule.ScrollBar;
    }
    if ((name == QLatin1String("PROD_NAME") || name == QLatin1String("PROD_NAME_PURCHASED")) &&
        (!c.AsString("NOTE").trimmed().isEmpty() || !c.AsString("LOTS").trimmed().isEmpty()))
        colors.Brush = rule.Note;
    // The colour follows SignField, not the cell itself: a line whose SignField is -2 has all its
    // listed quantity cells red, while 0 still counts as cyan.
    if (rule.Quantities.contains(name))
        colors.Brush = c.Value(rule.SignField).toDouble() < 0 ? QColor(0xDD, 0, 0) : QColor(Qt::cyan);
    if (name == QLatin1String("WEIGHT")) {
        colors.Brush = rule.Total;
        if (c.AsString("DANGEROUSGOODS") == QLatin1String("T")) colors.FontColor = QColor(0xDD, 0, 0);
    }
    if (name == QLatin1String("MUD_NAME")) {
        if (c.AsString("MUD_NAME").trimmed() != QVN_Login().CurrentMudName.trimmed()) colors.FontColor = Qt::blue;
        else colors.Font.setBold(true);
    }
    if (name == QLatin1String("QTYPALLET") && c.Value("QTYPALLET").toDouble() == 0) colors.FontColor = Qt::white;
    AutoFitGridWidth(c.Grid, c.Field);
}

// Collects target and source field pairs, then copies those whose text differs. With customer 12
// and no destination house, a DEST_MUD_UNIQUENUM of 12 takes the customer's address, while 15
// takes the DEST_MUD one. A destination house above zero leaves the address alone.
void RefreshShipToData(TDataSet& t)
{
    if (!t.Active() || t.Eof()) return;
    std::vector<std::pair<const char*, const char*>> copies;
    const int customer = FieldInt(t, "CUST_UNIQUENUM");
    const int destMud = FieldInt(t, "DEST_MUD_UNIQUENUM");
    if (customer > 0 && FieldInt(t, "DEST_HOUSE_UNIQUENUM") <= 0 && destMud > 0) {
        if (destMud == customer) copies = {{"DEST_HOUSE_ADDRESS", "CUST_ADDRESS"}, {"DEST_HOUSE_CITY", "CUST_CITY"}};
        else copies = {{"DEST_HOUSE_ADDRESS", "DEST_MUD_ADDRESS"}, {"DEST_HOUSE_CITY", "DEST_MUD_CITY"}};
    }
    if (FieldInt(t, "SHIPTOSITE_UNIQUENUM") > 0)
        for (auto c : {std::pair{"RIG", "SHIPRIG"}, std::pair{"WELLNAME", "SHIPWELLNAME"},
                       std::pair{"WELLCOMPLETED", "SHIPWELLCOMPLETED"}})
            copies.push_back(c);
    bool editing = false;
    for (const auto& [to, from] : copies) {
        TField* target = t.FindField(QLatin1String(to));
        TField* source = t.FindField(QLatin1String(from));
        if (!target || !source || target->AsString() == source->AsString()) continue;
        // An unset well-completed mark already says "not completed".
        if (QLatin1String(to) == QLatin1String("WELLCOMPLETED") && target->IsNull() && source->AsString() == "F") continue;
        // Edit waits for the first real difference, so an up-to-date ticket is neither edited nor
        // posted.
        if (!editing && t.State() != dsEdit && t.State() != dsInsert) t.Edit();
        editing = true;
        SetField(t, to, source->IsNull() ? QVariant() : source->Value());
    }
    if (editing) t.Post();
}

void PickTicketCarrier(QWidget* owner, TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    s.PickedCarrierName = button->Caption();
    {
        TFCarriers picker(owner);
        // Cleared after the picker is built but before it runs, so that an empty name afterwards
        // can only mean that nothing was picked.
        s.PickedCarrierName.clear();
        picker.Execute(owner);
    }
    if (s.PickedCarrierName.isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "CARRIER_UNIQUENUM", s.PickedCarrierUniqueNum);
    SetField(t, "CARRIER_NAME", s.PickedCarrierName);
    t.Post();
    button->SetCaption(s.PickedCarrierName);
}

void PickTicketCounty(QWidget* owner, TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    s.SessionCountyName = button->Caption();
    s.SessionCountyUniqueNum = FieldInt(t, "COUNTY_UNIQUENUM");
    {
        TFCounties picker(owner);
        picker.Execute(owner);
    }
    // The session was loaded with the ticket's own county, so an equal number means a closed
    // picker or the same county picked again; neither edits the ticket.
    if (s.SessionCountyUniqueNum == FieldInt(t, "COUNTY_UNIQUENUM")) return;
    t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", s.SessionCountyUniqueNum);
    SetField(t, "COUNTY_NAME", s.SessionCountyName);
    t.Post();
    button->SetCaption(s.SessionCountyName.isEmpty() ? QStringLiteral("County") : s.SessionCountyName);
}

void ClearTicketCounty(TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    s.SessionCountyUniqueNum = 0;
    s.SessionCountyName.clear();
    // Without a ticket row the session's county is still cleared, but the button keeps its
    // caption.
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    if (t.State() != dsEdit) t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", 0);
    SetField(t, "COUNTY_NAME", QString());
    t.Post();
    button->SetCaption("County");
}

}  // namespace OrderDeskShared

#pragma once
// TFVanTicket: the van desk.  A van or hi-boy rental ticket (VP) is made for a posted
// stock ticket or stands alone, edited in memory with its damages and rental services
// (whose taxes compound), saved in one unit, printed as a rental ticket, and on the
// user's Yes after a completed print becomes a VT with the warehouse's van number.  It
// is the truck desk with the van family's words and rules; what differs is here.

#include "desks/delivery/TruckTicket.h"

class TFVanTicket : public TFTruckTicket {
    Q_OBJECT
public:
    explicit TFVanTicket(QWidget* owner = nullptr);

    /// The van number the report showed last (set while the report is laid out).
    int& VanTicketNumber = TruckTicketNo;
    /// The damages memo of "Edit Ticket" (the ticket's DESCRIPTION).
    TDBMemo* DBDamages = nullptr;

    int DestinationRule(int soldTo, int shipTo, int destHouse, int house) const override;
    void ShowDestinationGroup(int index) override;
    void ComboDestinationChange() override;
    void DBComboSalesTypeCloseUp() override;
    void GetVehicles() override;
    void DBDamagesClick();
    void BTNoteClick();
    /// "Dup Ticket as a New Ticket": asks with No and OK, then duplicates the row.
    void DuplicateTicketClick(const TDupEntry& entry);
    /// "Show LSD Info" for any listed row, with or without a ship-to LSD.
    void BtShowLSDInfoClick();

    /// The disclaimer as the report prints it: one paragraph, control characters out, a
    /// line feed a blank.
    static QString DisclaimerText(const QString& stored);
    /// A tax line of the printed ticket, by its name.
    static bool IsPrintedTaxLine(const QString& servName);

protected:
    bool VehicleChecks(TThinClientDataSet& warehouse, TThinClientDataSet& items) override;
    void ReprintMenuBuilt() override;
    void EditTabsStyled() override;
    void ReprintTabMade() override;
    void ReprintTabStyled() override;

private:
    void BuildVanReport();
};

/// The van desk of the mode codes VP, VT and VL; the registry's factory.
TFBase* CreateVanTicket(QWidget* owner);

#pragma once
// The shared footer of the ticket reports: the manufacture-prepaid check row, the
// dangerous-goods statements, the emergency memo and the dangerous-goods columns.
// The templates live in the desks; these routines move, size, show and fill the
// template's items, found by Tag number (footer) or by name (dangerous goods).
//
// Footer Tags: 0 untagged (moved down under the check row), 1 check-row items, 2 the
// check box, 3 its label, 4 centred check-row text, 5 a further check-row item,
// 10 statement anchor, 11/12 US DOT statement items (12 receives the text), 13 top of
// the lower block, 14 box from 13 to 15, 15 end of that box, 16-18 just below 13,
// 19 box from 10 to 13, 20 plain-layout item, 21 box beside 19, 22 hidden in DOT layout.
//
// A band that has been laid out keeps a mark in its Tag (1: check row placed, 2: the
// statement block moved down), so that a preview followed by a print of the same
// pages moves nothing twice.  RestoreFooterLayout puts the mark back with the layout.

#include <QString>
#include <functional>

#include "platform/report/Report.h"

/// Where the footer reads the data module's current warehouse and mud company rows
/// (ThinWarehouses CANUTEC / ADD_USA_DOT_STATEMENT, ThinMudCompanies TEL).  The data
/// module fills it at start-up; unset reads are empty.
struct TFooterData {
    std::function<QString(const QString& column)> WarehouseColumn;
    std::function<QString(const QString& column)> MudCompanyColumn;
};
TFooterData& FooterData();

/// Band marks kept in the band's Tag.
inline constexpr int FooterCheckRowPlaced = 1;
inline constexpr int FooterStatementsMoved = 2;

/// The check row's items as the ticket templates carry them: the release text (tag 1),
/// the "Prepaid" box (tag 2) and its caption (tag 3), hidden until LayoutFooterCheckRow
/// shows them at a manufacture plant.  Names end in `suffix`.
void AddFooterCheckRow(qvn::report::TppBand* band, const QString& suffix, std::function<QString()> releaseText);
/// The statement block: its anchor (tag 10), the US DOT check box (tag 11) and the
/// statement memo beside it (tag 12), which LayoutFooterStatements shows and fills only
/// in the US DOT layout.  Names end in `suffix`.
void AddFooterStatements(qvn::report::TppBand* band, const QString& suffix, double left, double top, double width,
                         double height);

/// Remembers the tops and heights of every footer band's items, the band's height and
/// its layout mark, band by band.  Called before a ticket prints.
void SaveFooterLayout(qvn::report::TppCustomReport& report);
/// Puts each saved band back when it still has the item count it was saved with; other
/// bands are left alone.  Called after a ticket printed.
void RestoreFooterLayout(qvn::report::TppCustomReport& report);
/// Shows and places the check row (manufacture plants) or hides every tagged item.
/// Called at each report start; a band already laid out is not moved again.
void LayoutFooterCheckRow(qvn::report::TppBand* band, bool checked);
/// Shows and places the statement block (plain, Canutec or US DOT layout).  Called at
/// each report start after LayoutFooterCheckRow.
void LayoutFooterStatements(qvn::report::TppBand* band);
/// The emergency text: "Drive Safely", the two Canutec statements or the mud company's
/// 24-hour telephone, later rules replacing earlier ones.
void FillEmergencyFooterMemo(qvn::report::TppMemo* memo);
/// Outside the USA, moves the UN-number column into the unit-weight column's place on
/// the report's dangerous-goods items named prefix + name ("PP" ticket, "PL" pick list);
/// each value not found is reported with "Missing Object: pp<name>".  Called once per
/// report, in its first-pass event.
void PrepareDangerousGoodsBands(qvn::report::TppCustomReport& report, const QString& prefix);

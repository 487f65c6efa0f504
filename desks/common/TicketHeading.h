#pragma once
// What the heading of every printed ticket shares, whichever desk prints it: the logo,
// the heading company (the warehouse's own when it heads every ticket), the "C/O :" text,
// "BOL :", the page number, the void mark with its date, the loaded stamp, the
// dangerous-goods caption box that prints red where the warehouse wants it, the columns
// the dangerous-goods rearrangement moves, and the product names that print the
// customer's product report when clicked in a preview.

#include "platform/report/Report.h"

#include <QString>
#include <functional>
#include <initializer_list>

class TThinClientDataSet;
class QWidget;

namespace TicketHeading {

/// A column of the printed ticket header, trimmed; empty when the header is closed or
/// has no such column.
QString HeaderText(const TThinClientDataSet& header, const char* field);

/// The heading company's item: the current warehouse's `warehouseField` with the option
/// USE_WHOUSE_LOGO_FOR_ALL_TICKETS, else the heading wholesaler's `wholesalerField`.
QString CompanyText(const char* wholesalerField, const char* warehouseField);
/// "C/O : " + the house name; empty with USE_WHOUSE_LOGO_FOR_ALL_TICKETS or
/// NO_CO_ON_TICKETS, or without a house name.
QString CareOfText(const QString& houseName);

/// The logo item of a ticket heading (names the desks use: DTLogo, DTVLogo, PLLogo,
/// CTLogo); FillTicketLogos puts the picture in.
qvn::report::TppImage* AddLogo(qvn::report::TppBand* band, const QString& name, double left, double top, double width,
                               double height);
/// Loads the logo heading the tickets (the current warehouse's with
/// USE_WHOUSE_LOGO_FOR_ALL_TICKETS, else the alternate wholesaler's) and puts it in every
/// image of the reports whose name ends in "Logo".  A logo that cannot be read leaves the
/// items empty: the ticket prints without it rather than not at all.
void FillTicketLogos(std::initializer_list<qvn::report::TppCustomReport*> reports);

/// The company block: name, address, city and province, postal code and country, one
/// row each from `top`, 0.2 inch apart.  Returns the top of the row below it.
double AddCompanyBlock(qvn::report::TppBand* band, double left, double top, double width);

/// "Page " and the page number.
qvn::report::TppSystemVariable* AddPageNumber(qvn::report::TppBand* band, double left, double top, double width);
/// "BOL : " and the header's BOL, printed only with a BOL.
qvn::report::TppVariable* AddBol(qvn::report::TppBand* band, const TThinClientDataSet& header, double left, double top,
                                 double width);
/// The void mark in one row from (left, top), 3.5 inch wide: "VOID      VOID" (`labelName`)
/// on a void ticket, and the frame (ppShape19) with DATETIMEVOIDED ("MMM DD, YYYY HH:MM")
/// when the void ticket has its void date.
void AddVoidMark(qvn::report::TppBand* band, const TThinClientDataSet& header, double left, double top,
                 const QString& labelName = QStringLiteral("ppVOID"));
/// The stamp the loader fills in, printed only with the header's LOADED_STAMP "T".
qvn::report::TppMemo* AddLoadedStamp(qvn::report::TppBand* band, const TThinClientDataSet& header, double left,
                                     double top, double width);

/// A column caption over a ticket's lines: 7 pt bold, wrapped in its width.
qvn::report::TppLabel* AddColumnCaption(qvn::report::TppBand* band, const QString& name, double left, double width,
                                        const QString& text);

/// The box behind the dangerous-goods column captions, to be added before them: red
/// (brush and pen) with the captions after it white when the warehouse's DANGEROUSINRED
/// is on and the session prints in colour, else in the theme's header colour.
qvn::report::TppShape* AddDangerHeadingShape(qvn::report::TppBand* band, double left, double top, double width,
                                             double height);

/// Makes a product name of a ticket preview print the customer's history of that product
/// (the customer product report, without its window) on a click: the drawn name keeps the
/// line's PROD_UNIQUENUM, and a small mark (`markName`) just left of it shows, on the screen
/// only, that it can be clicked.  Nothing happens while a product report or the
/// transaction window's reprint runs; `owner` owns the report's form while it prints.
void AddProductReportLink(QWidget* owner, qvn::report::TppBand* band, qvn::report::TppComponent* name,
                          qvn::report::TppDataPipeline* lines, const TThinClientDataSet& header, const QString& markName);

/// Where a ticket's dangerous-goods columns stand, worked out so that the UN column
/// taking the unit weight's place outside the USA (PrepareDangerousGoodsBands) leaves the
/// package group and unit weight side by side after the sub class, on the captions and on
/// the lines alike.  The UN column starts at its line `UnLine`, `UnColumn` wide; the
/// package group follows it to `Right()`.
struct TDangerColumns {
    double UnitLeft = 0, UnitWidth = 0;  // unit weight value and caption
    double UnWidth = 0;                  // UN value and caption
    double UnLine = 0, UnColumn = 0;
    double Shift() const { return UnitWidth - UnWidth; }
    double Un() const { return UnLine + 0.02; }
    double PgLine() const { return UnLine + UnColumn; }
    double Pg() const { return PgLine() + 0.02; }
    double Right() const { return UnLine + 2 * UnColumn + 0.02 - Shift() / 2; }
    /// Left of the sub class caption.
    double SubCaption() const { return UnLine - UnColumn; }
};
/// The column lines the rearrangement reads and moves, named prefix + DangerSubClass2Line,
/// DangerUNLine, DangerPackageGroupLine (with "Header" on the captions' band).
void AddDangerColumnLines(qvn::report::TppBand* captions, qvn::report::TppBand* row, const QString& prefix,
                          const TDangerColumns& at, double captionTop, double captionHeight);

}  // namespace TicketHeading
